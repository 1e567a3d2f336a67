#pragma once
// Every module's readings from an imaging colorimeter's pictures of the wall.
//
// A picture folder holds, each as NAME.tiff (or .tif) or NAME.exr (see
// PictureFile.h): white, red, green and blue (the patterns of
// calibration/Patterns.h at full drive), black (the dark frame: the wall
// showing nothing) and flat (the instrument's flat field: its response to a
// uniform field, 1 where it reads true), all of one size.
//
// The procedure:
//  1. Each pattern's picture less the dark frame, divided by the flat field.
//  2. The wall found in the white picture: its lit outline (the wall's four
//     corners), then the seams between its modules on the picture seen
//     straight on, counted against the layout (cabinets per row, 4 x 6
//     modules each); the perspective fitted over every crossing of seams.
//  3. Each module's interior (kMargin of a pitch inside its seams) mapped
//     through that perspective; per pattern a robust mean over its pixels:
//     those further from the median Y than kRejectSigmas robust deviations
//     (hot pixels, dead clusters) left out.
//
// Refused, with the reason: a missing or unreadable picture, pictures of
// different sizes, a flat field that is not above 0, the wall not found, part
// of it outside the frame, a wall rolled beyond kMaxRollDegrees or whose
// opposite edges differ by more than kMaxKeystone (the camera must face the
// wall), modules under kMinModulePixels pixels across, a grid of seams that
// does not match the layout. A module too damaged to read is named and left
// out; the rest are read.

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "calibration/Solver.h"
#include "calibration/pictures/XyzPicture.h"

namespace pictures {

constexpr std::string_view kDarkFrame = "black";
constexpr std::string_view kFlatField = "flat";

constexpr double kMargin = 0.2;           // of a module's pitch, inside each seam
constexpr double kRejectSigmas = 4;       // robust deviations from the median
constexpr double kMaxRollDegrees = 7;
constexpr double kMaxKeystone = 1.12;     // longer over shorter of opposite edges
constexpr double kMinModulePixels = 8;
// A module keeping fewer of its interior pixels, or darker in white than this
// share of the wall's median, is too damaged to read.
constexpr double kMinUsedShare = 0.5;
constexpr double kMinWhiteShare = 0.2;

// The wall the pictures must show: cabinets 0 .. cabinets - 1 in rows of
// `columns`, every row whole.
struct PictureLayout {
  int cabinets = 0;
  int columns = 12;
};

struct Point {
  double x = 0;
  double y = 0;
};

struct FoundWall {
  std::array<Point, 4> corners{};    // the lit outline: top left, top right, bottom right, bottom left
  std::array<double, 9> toPicture{};  // wall (module pitches from its top left) to pixels, row by row
  int moduleColumns = 0;
  int moduleRows = 0;
  double rollDegrees = 0;
  double keystone = 1;
  double pixelsPerModule = 0;
  Point at(double u, double v) const;  // a wall point in the picture
};

struct ModuleQuality {
  int pixels = 0;     // in the module's interior
  int used = 0;       // kept by the robust mean of white
  double spread = 0;  // standard deviation over mean of the kept pixels' Y, white
};

struct ModuleReading {
  calibration::ModuleId id;
  calibration::Readings readings;
  ModuleQuality quality;
  std::string damage;  // why it cannot be read; empty when read
};

struct WallSearch {
  std::string error;
  FoundWall wall;
  bool ok() const { return error.empty(); }
};

struct Extraction {
  std::string error;  // why nothing was read; empty otherwise
  FoundWall wall;
  std::vector<ModuleReading> modules;  // cabinet by cabinet, module by module
  bool ok() const { return error.empty(); }
};

// The picture's file in the folder (NAME.tiff, .tif or .exr); empty and
// `error` set when there is none.
std::string PicturePath(const std::string& folder, std::string_view name, std::string* error);

// The folder's dark frame and flat field, of one size, the flat field above 0
// everywhere; `error` set otherwise.
struct CorrectionFrames {
  XyzPicture dark;
  XyzPicture flat;
};
CorrectionFrames ReadCorrectionFrames(const std::string& folder, std::string* error);

// A pattern's picture less the dark frame, over the flat field; `error` set
// when it cannot be read or its size differs.
XyzPicture ReadCorrected(const std::string& folder, std::string_view name, const CorrectionFrames& frames,
                         std::string* error);

// The wall in a corrected white picture; `name` is what errors call the picture.
WallSearch FindWall(const XyzPicture& white, const PictureLayout& layout, const std::string& name);

// Reads every pattern of the folder's pictures.
Extraction ExtractFolder(const std::string& folder, const PictureLayout& layout);

}  // namespace pictures
