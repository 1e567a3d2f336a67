#pragma once
// How far a module's white may stray from the target and still pass.

namespace calibration {

// One just-noticeable colour difference of the display standards, in Δu'v'.
constexpr double kJncdDeltaUv = 0.004;

struct Tolerances {
  double luminancePercent = 2.0;      // ± around the target luminance
  double deltaUv = 0.004;             // Δu'v' to the target chromaticity
  double neighbourStepPercent = 3.0;  // largest luminance step between modules that touch
};

}  // namespace calibration
