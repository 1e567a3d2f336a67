#pragma once
// Measurement files: every module's XYZ (cd/m²) for the patterns white, red,
// green and blue at full drive, whatever instrument took them.
//
//  - CSV (`.csv`): the header `cabinet,module,pattern,X,Y,Z`, optionally
//    followed by `gainRed,gainGreen,gainBlue`, then one row per module and
//    pattern, in any order; pattern is white, red, green or blue.
//  - CGATS text (any other name): fields SAMPLE_NAME, XYZ_X, XYZ_Y, XYZ_Z,
//    optionally GAIN_RED, GAIN_GREEN, GAIN_BLUE, the sample name
//    "CABINET-MODULE-PATTERN" quoted (e.g. "12-5-white").
//
// The gains are those the module held while it was read, the same on every
// row of a module: the solver divides by them, so readings without them are
// only as good as the caller's guess of them.
//
// A file must hold exactly one reading of every pattern of every module of
// the wall but those of the cabinets left out, each value a finite
// non-negative number; anything else is refused with "FILE:LINE: reason".

#include <optional>
#include <string>
#include <vector>

#include "calibration/Solver.h"

namespace measurements {

using formats::kModulesPerCabinet;

// The wall the file must cover: cabinets 0 .. cabinetCount - 1, modules 0..23.
struct Wall {
  int cabinetCount = 0;
  std::vector<int> leftOut{};  // cabinets whose readings are not needed (rows of them are ignored)
  bool LeavesOut(int cabinet) const;
};

struct ModuleMeasurement {
  calibration::ModuleId id;
  calibration::Readings readings;
  std::optional<calibration::Gains> takenAt;  // the gains the readings were taken at, when the file says
};

struct Measurements {
  Wall wall;
  // Cabinet by cabinet, module by module, none of the cabinets left out.
  std::vector<ModuleMeasurement> modules;
};

struct MeasurementRead {
  std::string error;  // empty when the file was read whole
  Measurements measurements;
  bool ok() const { return error.empty(); }
};

// By the file's name: CSV for `.csv` (any case), CGATS otherwise.
MeasurementRead ReadMeasurementFile(const std::string& path, const Wall& wall);
MeasurementRead ReadMeasurementCsv(const std::string& path, const Wall& wall);
MeasurementRead ReadMeasurementCgats(const std::string& path, const Wall& wall);

// Writes the CSV form, every module of the wall in order, with the gain
// columns when every module has `takenAt`; an earlier file at `path` stays
// whole unless the new one is written completely. Returns the reason it
// cannot, empty when written.
std::string WriteMeasurementCsv(const std::string& path, const Measurements& measurements);

// The SHA-256 of the file's bytes in lower-case hex: tells a measurement file
// apart from every other, whatever its name or date. Empty with `error` set
// when the file cannot be read.
std::string FileDigest(const std::string& path, std::string* error);

}  // namespace measurements
