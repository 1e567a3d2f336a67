#pragma once
// Cabinets and modules an engineer names on the command line, to leave out
// of a calibration or to take alone: "5,7-9,12:3" is cabinets 5, 7, 8 and 9
// whole and module 3 of cabinet 12.

#include <optional>
#include <string>
#include <vector>

#include "calibration/Solver.h"

namespace calibration {

struct ModuleSelection {
  std::vector<int> cabinets;      // whole cabinets, ascending, unique
  std::vector<ModuleId> modules;  // single modules, ascending, unique
  bool Holds(ModuleId id) const;  // the module, or its whole cabinet
  bool HoldsCabinet(int cabinet) const;  // the whole cabinet
  bool empty() const;
};

// Empty text gives an empty selection. `cabinetsOnly` refuses "C:M". The
// error names the offending item and the allowed range (cabinets
// 0..maxCabinet, modules 0..23).
std::optional<ModuleSelection> ParseModuleSelection(const std::string& text, int maxCabinet, bool cabinetsOnly,
                                                    std::string* error);

}  // namespace calibration
