// Writes the solver fuzzer's seed corpus into the folder given: a cabinet of
// typical modules at full gains, the same read at lower gains with a target
// white and luminance, and one with a dim share clipped.
#include <fstream>
#include <string>

#include "calibration/Colour.h"
#include "fuzz/SeedMain.h"
#include "fuzz/SolverInput.h"

namespace {

using calibration::Xyz;

Xyz Plus(const Xyz& a, const Xyz& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }

// Typical LED primaries with a small spread from module to module, read at
// the given gains.
solverinput::Case Cabinet(const calibration::Gains& gains) {
  solverinput::Case c;
  for (int module = 0; module < solverinput::kModulesPerCabinet; ++module) {
    const double spread = 1 + 0.01 * (module % 7) - 0.03;
    calibration::ModuleInput m;
    m.id = {0, module};
    m.gains = gains;
    m.readings.red = calibration::FromChromaticity({0.690, 0.305}, 250 * spread * gains.red / calibration::kMaxGain);
    m.readings.green = calibration::FromChromaticity({0.170, 0.700}, 680 / spread * gains.green / calibration::kMaxGain);
    m.readings.blue = calibration::FromChromaticity({0.135, 0.055}, 70 * spread * gains.blue / calibration::kMaxGain);
    m.readings.white = Plus(Plus(m.readings.red, m.readings.green), m.readings.blue);
    c.modules.push_back(m);
  }
  return c;
}

bool WriteSeed(const std::string& folder, const std::string& name, const solverinput::Case& c) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out << solverinput::Encode(c);
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  return SeedMain(argc, argv, [](const std::string& folder) {
    bool ok = WriteSeed(folder, "full-gains", Cabinet({127, 127, 127}));
    solverinput::Case aimed = Cabinet({100, 90, 120});
    aimed.options.white = calibration::Chromaticity{0.3127, 0.3290};
    aimed.options.luminance = 400;
    ok = WriteSeed(folder, "aimed", aimed) && ok;
    solverinput::Case clipped = Cabinet({127, 127, 127});
    clipped.options.clipPercent = 10;
    ok = WriteSeed(folder, "clipped", clipped) && ok;
    return ok;
  });
}
