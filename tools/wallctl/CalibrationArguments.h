#pragma once
// The target and tolerances as the jobs that judge the wall's white take them
// (calibrate, verify): their limits and how their text is read.

#include <optional>
#include <string>

#include <CLI/CLI.hpp>

#include "calibration/Colour.h"

namespace wallctl {

// Far above any LED wall (the brightest outdoor walls give about 10,000
// cd/m²): a target beyond it is a slip of the keyboard.
constexpr double kMaxLuminance = 100000;
constexpr double kMaxLuminanceTolerance = 100;
// No two chromaticities lie further apart in u'v'.
constexpr double kMaxDeltaUvTolerance = 1;

// A finite number from min (or above it) to max. CLI11's own ranges let
// "nan" through, which would reach the solver as a target.
CLI::Validator FiniteIn(double min, double max, bool aboveMin);

// The chromaticity a --white argument gives (x,y, a colour temperature or a
// daylight illuminant): JobError (Usage) naming the value and the allowed
// range for any other text.
calibration::Chromaticity WhiteArgument(const std::string& text);

}  // namespace wallctl
