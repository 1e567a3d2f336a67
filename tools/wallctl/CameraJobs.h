#pragma once
// A wall measured through an imaging colorimeter: the simulated wall's
// pictures taken (`measure --pictures`), every module's readings extracted
// from a picture folder (`extract`, `calibrate --pictures`) and the grid that
// was found drawn over the white picture (`picture registration`).
//
// A picture folder holds white, red, green, blue, black and flat as TIFF or
// OpenEXR (calibration/pictures/Extraction.h) and gains.txt, the gains the
// pictures were taken at in the wall flash backup format. The wall is
// cabinets 0 .. N - 1, N the highest cabinet whose block in gains.txt is not
// all zero, plus one; cabinets with all-zero blocks did not answer and are
// left out.

#include <string>
#include <vector>

#include "calibration/files/MeasurementFile.h"
#include "tools/wallctl/TypedJob.h"
#include "tools/wallctl/WallLayout.h"

namespace wallctl {

constexpr char kPictureGainsFile[] = "gains.txt";

// `measure --pictures FOLDER [--picture-format tiff|exr]`.
struct PictureOptions {
  std::string folder;
  std::string format = "tiff";
};
void AddPictureOptions(CLI::App& job, PictureOptions& options);

struct PicturesTaken {
  std::string folder;
  std::vector<std::string> files;
  int cabinets = 0;
  int columns = 0;
};
// The simulated wall's cabinets 0 .. cabinets - 1, in rows of the default
// width, through the simulated camera, with the gains the wall holds.
PicturesTaken TakeWallPictures(Session& session, const PictureOptions& options, int cabinets);
nlohmann::json PicturesJson(const PicturesTaken& taken);
Lines PicturesTold(const PicturesTaken& taken);

// A module the pictures do not show well enough to read.
struct DamagedModule {
  calibration::ModuleId id;
  std::string reason;
};

// The folder's readings with the gains they were taken at; cabinets that
// did not answer and those of damaged modules are left out (a measurement
// file holds whole cabinets).
struct PictureMeasurements {
  measurements::Measurements measurements;
  std::vector<DamagedModule> damaged;
};
PictureMeasurements MeasurementsFromPictures(const std::string& folder, int columns);

// extract FOLDER -o FILE
struct ExtractJob {
  struct Options {
    std::string folder;
    std::string file = "measurements.csv";
    int columns = 0;  // cabinets per row; 0: the kept layout
  };
  using Plan = NoPlan;
  struct Result {
    Options taken;
    int cabinets = 0;
    int modules = 0;
    std::vector<int> leftOut;
    std::vector<DamagedModule> damaged;
  };
  static void Arguments(CLI::App& job, Options& options);
  static Result Run(Session& session, const Options& options, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

// picture registration FOLDER
struct PictureRegistrationJob {
  struct Options {
    std::string folder;
    std::string file = "registration.png";
    int columns = 0;  // cabinets per row; 0: the kept layout
  };
  using Plan = NoPlan;
  struct Result {
    Options taken;
    int width = 0;
    int height = 0;
    int modules = 0;
    double pixelsPerModule = 0;
    double rollDegrees = 0;
  };
  static void Arguments(CLI::App& job, Options& options);
  static Result Run(Session& session, const Options& options, const Plan&);
  static nlohmann::json Json(const Result& result);
  static Lines Told(const Result& result);
};

}  // namespace wallctl
