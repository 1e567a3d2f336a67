#pragma once
// Modules with known native primaries, and what a perfect colorimeter reads
// from them at given gains.

#include <vector>

#include "calibration/Solver.h"

namespace calibrationtest {

using calibration::Chromaticity;
using calibration::Gains;
using calibration::ModuleId;
using calibration::ModuleInput;
using calibration::Xyz;

// XYZ at full drive and gain 127.
struct NativePrimaries {
  Xyz red;
  Xyz green;
  Xyz blue;
};

inline Xyz Scaled(const Xyz& xyz, double factor) { return {xyz.X * factor, xyz.Y * factor, xyz.Z * factor}; }
inline Xyz Sum(const Xyz& a, const Xyz& b, const Xyz& c) {
  return {a.X + b.X + c.X, a.Y + b.Y + c.Y, a.Z + b.Z + c.Z};
}

// Typical LED primaries that add up to a white of about 1,000 cd/m².
inline NativePrimaries TypicalPrimaries(double luminanceFactor = 1.0) {
  return {calibration::FromChromaticity({0.690, 0.305}, 250 * luminanceFactor),
          calibration::FromChromaticity({0.170, 0.700}, 680 * luminanceFactor),
          calibration::FromChromaticity({0.135, 0.055}, 70 * luminanceFactor)};
}

// The light model: drive 1 on every primary at these gains.
inline Xyz WhiteAt(const NativePrimaries& p, const Gains& g) {
  return Sum(Scaled(p.red, g.red / 127.0), Scaled(p.green, g.green / 127.0), Scaled(p.blue, g.blue / 127.0));
}

inline ModuleInput Measured(ModuleId id, const NativePrimaries& p, const Gains& at) {
  ModuleInput m;
  m.id = id;
  m.gains = at;
  m.readings.red = Scaled(p.red, at.red / 127.0);
  m.readings.green = Scaled(p.green, at.green / 127.0);
  m.readings.blue = Scaled(p.blue, at.blue / 127.0);
  m.readings.white = WhiteAt(p, at);
  return m;
}

}  // namespace calibrationtest
