#pragma once
// Measurement files: every module's XYZ (cd/m²) for the patterns white, red,
// green and blue at full drive, whatever instrument took them.
//
//  - CSV (`.csv`): the header `cabinet,module,pattern,X,Y,Z`, then one row per
//    module and pattern, in any order; pattern is white, red, green or blue.
//  - CGATS text (any other name): fields SAMPLE_NAME, XYZ_X, XYZ_Y, XYZ_Z, the
//    sample name "CABINET-MODULE-PATTERN" quoted (e.g. "12-5-white").
//
// A file must hold exactly one reading of every pattern of every module of
// the wall, each value a finite non-negative number; anything else is
// refused with "FILE:LINE: reason".

#include <string>
#include <vector>

#include "calibration/Solver.h"

namespace measurements {

using formats::kModulesPerCabinet;

// The wall the file must cover: cabinets 0 .. cabinetCount - 1, modules 0..23.
struct Wall {
  int cabinetCount = 0;
};

struct ModuleMeasurement {
  calibration::ModuleId id;
  calibration::Readings readings;
};

struct Measurements {
  Wall wall;
  std::vector<ModuleMeasurement> modules;  // cabinet by cabinet, module by module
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

// Writes the CSV form, every module of the wall in order; an earlier file at
// `path` stays whole unless the new one is written completely. Returns the
// reason it cannot, empty when written.
std::string WriteMeasurementCsv(const std::string& path, const Measurements& measurements);

}  // namespace measurements
