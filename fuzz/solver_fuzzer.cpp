// The gain solver over arbitrary readings, gains and options. Besides the
// sanitizers' checks: what it solves has every gain in 0..127, a valid
// target, and every predicted white and figure finite (Δu'v' infinite only
// for a module predicted dark); what it cannot solve it refuses.
#include <cmath>
#include <cstdint>

#include "calibration/Colour.h"
#include "calibration/Solver.h"
#include "fuzz/Require.h"
#include "fuzz/SolverInput.h"

namespace {

bool InRange(int gain) { return gain >= 0 && gain <= calibration::kMaxGain; }

void CheckSolved(const solverinput::Case& input, const calibration::Solution& s) {
  const calibration::Target& t = s.target;
  Require(calibration::IsValidChromaticity(t.white));
  Require(std::isfinite(t.luminance) && t.luminance > 0);
  Require(calibration::IsValidXyz(t.xyz));
  Require(std::isfinite(t.reachableLuminance) && t.reachableLuminance >= 0);
  Require(s.modules.size() == input.modules.size());
  for (const calibration::ModuleResult& r : s.modules) {
    Require(InRange(r.gains.red) && InRange(r.gains.green) && InRange(r.gains.blue));
    Require(calibration::IsValidXyz(r.predicted));
    Require(std::isfinite(r.figures.luminanceErrorPercent) && std::isfinite(r.figures.deltaE00));
    Require(std::isfinite(r.figures.deltaUv) || !calibration::HasChromaticity(r.predicted));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const solverinput::Case input = solverinput::Decode(data, size);
  const calibration::Solution s = calibration::Solve(input.modules, input.options);
  if (s.ok()) {
    CheckSolved(input, s);
  } else {
    Require(!s.error.empty());
  }
  return 0;
}
