#pragma once
// Readings no real module gives: a swapped row or column, a unit slip, a
// reading of the wrong patch. Solved, they would be written to the wall as
// gains that make it worse, so they are named before anything is solved.

#include <span>
#include <string>
#include <vector>

#include "calibration/Solver.h"

namespace calibration {

struct Refusal {
  ModuleId id;
  std::string reason;  // in plain words, with the numbers
};

// Modules whose readings no real module gives (white not the sum of its primaries within 3 % in
// X, Y and Z; primaries in the wrong order of x/y; a primary's chromaticity more than 0.05 in x or
// y from the wall's median of that primary; non-finite or absurd values), in input order, one
// refusal a module with every reason it has.
std::vector<Refusal> ImplausibleModules(std::span<const ModuleInput> modules);

}  // namespace calibration
