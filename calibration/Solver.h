#pragma once
// The gain solver: from colorimeter readings of every module (full white,
// red, green and blue, taken at known gains) to the integer gains that bring
// each module to one target white, with the result each set of gains will
// give.
//
// The light model of a module: showing drive d = (dr, dg, db) in 0..1 it emits
// XYZ = sum over c of dc * (gc / 127) * Pc, where gc are its gains and Pc its
// native primaries (XYZ at full drive and gain 127).

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "calibration/Colour.h"
#include "calibration/Patterns.h"
#include "calibration/Tolerances.h"
#include "formats/PackedValues.h"

namespace calibration {

using formats::kMaxGain;
// A module's red, green and blue gains as the controller holds them.
using Gains = formats::ModuleGains;

struct ModuleId {
  int cabinet = 0;
  int module = 0;
  friend bool operator==(const ModuleId&, const ModuleId&) = default;
  friend auto operator<=>(const ModuleId&, const ModuleId&) = default;
};

struct ModuleInput {
  ModuleId id;
  Readings readings;
  Gains gains{kMaxGain, kMaxGain, kMaxGain};  // the gains the readings were taken at
  std::optional<Gains> present{};             // the gains the module holds now; default: `gains`
};

struct SolverOptions {
  std::optional<Chromaticity> white;  // target chromaticity; default: the median module white
  std::optional<double> luminance;    // cd/m²; default: the highest every module reaches
  double clipPercent = 0;             // let the dimmest share of the modules fall short
  Tolerances tolerances;
  // A module keeps its present gains when its predicted figures at them lie within
  // deadband × each tolerance (luminance and Δu'v') of the target; 0: every module solved anew.
  // Below the instrument's noise a new solution only moves the error about.
  double deadband = 0.5;
};

struct Target {
  Chromaticity white;
  double luminance = 0;
  Xyz xyz;
  // The highest luminance at the target chromaticity that every module able
  // to show that chromaticity reaches with gains up to 127.
  double reachableLuminance = 0;
};

// How far a module's white lies from the target white.
struct ModuleFigures {
  double luminanceErrorPercent = 0;
  double deltaUv = 0;  // infinite for a module that shows no light
  double deltaE00 = 0;
};

ModuleFigures FiguresOf(const Xyz& white, const Target& target);

struct ModuleResult {
  ModuleId id;
  Gains gains;
  Xyz predicted;  // the module's white with these gains
  ModuleFigures figures;  // of the predicted white
  bool clipped = false;      // too dim for the target: held at the most it gives
  bool unreachable = false;  // cannot show the target chromaticity: the nearest it can
  bool withinTolerance = false;
  bool kept = false;  // the present gains kept (deadband)
};

// Every gain of a solution is in 0..kMaxGain and every XYZ and figure
// finite (but Δu'v' of a module predicted dark); a wall the arithmetic
// cannot carry is refused.
struct Solution {
  std::string error;  // empty when solved
  Target target;
  std::vector<ModuleResult> modules;  // in the order of the input
  std::vector<ModuleId> shortfall;    // clipped or unreachable modules, in input order
  bool ok() const { return error.empty(); }
};

Solution Solve(std::span<const ModuleInput> modules, const SolverOptions& options = {});

}  // namespace calibration
