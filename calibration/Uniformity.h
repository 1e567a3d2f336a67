#pragma once
// How even a wall's white is: the statistics of a calibration report, from
// one white XYZ per module and the pairs of modules that touch on the wall
// (the caller knows the layout; this knows none).

#include <cstddef>
#include <span>
#include <string>
#include <utility>

#include "calibration/Colour.h"
#include "calibration/Tolerances.h"

namespace calibration {

// Indices into the list of whites.
using NeighbourPair = std::pair<std::size_t, std::size_t>;

struct UniformityReport {
  std::string error;  // empty when the statistics hold

  double meanLuminance = 0;
  double minLuminance = 0;
  double maxLuminance = 0;
  double luminanceRange = 0;      // (max - min) / mean
  double luminanceDeviation = 0;  // standard deviation / mean

  double maxDeltaUv = 0;  // to the target chromaticity
  double p95DeltaUv = 0;

  double maxNeighbourDeltaUv = 0;
  double maxNeighbourLuminanceStep = 0;  // |Ya - Yb| / mean of the pair

  double meanDeltaE00 = 0;  // to the target white, which is the reference white
  double p95DeltaE00 = 0;
  double maxDeltaE00 = 0;

  // Every module within ± the luminance tolerance of the target luminance,
  // and within the Δu'v' tolerance of its chromaticity.
  bool luminancePass = false;
  bool chromaticityPass = false;
  bool pass() const { return error.empty() && luminancePass && chromaticityPass; }
  bool ok() const { return error.empty(); }
};

UniformityReport MeasureUniformity(std::span<const Xyz> whites, const Xyz& target,
                                   std::span<const NeighbourPair> neighbours, const Tolerances& tolerances = {});

}  // namespace calibration
