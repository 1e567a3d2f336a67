#pragma once
// How far a module's white may stray from the target and still pass.

namespace calibration {

struct Tolerances {
  double luminancePercent = 2.0;  // ± around the target luminance
  double deltaUv = 0.004;         // Δu'v' to the target chromaticity
};

}  // namespace calibration
