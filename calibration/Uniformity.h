#pragma once
// How even a wall's white is: the statistics of a calibration report, from
// one white XYZ per module and the pairs of modules that touch on the wall
// (the caller knows the layout; this knows none).

#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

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
  // and within the Δu'v' tolerance of its chromaticity; no step between
  // neighbours above the step tolerance.
  bool luminancePass = false;
  bool chromaticityPass = false;
  bool neighbourStepPass = false;
  bool pass() const { return error.empty() && luminancePass && chromaticityPass && neighbourStepPass; }
  bool ok() const { return error.empty(); }
};

// Nearest-rank percentile: the smallest value that `percent` % of the
// values do not exceed; `values` must not be empty.
double Percentile(std::vector<double> values, double percent);

UniformityReport MeasureUniformity(std::span<const Xyz> whites, const Xyz& target,
                                   std::span<const NeighbourPair> neighbours, const Tolerances& tolerances = {});

// Where a module sits in the wall's grid of modules: the uniformity reports
// of display measurement take the centre and zones of the wall from it.
struct GridPlace {
  int column = 0;
  int row = 0;
};

struct Zone {
  int column = 0;
  int row = 0;
  int modules = 0;                 // 0: no module of the wall falls in it
  double luminanceDeviation = 0;   // the zone's mean luminance / the wall's mean - 1
  double deltaE00ToCentre = 0;     // the zone's mean white to the centre zone's
};

// ΔE00 of every module to the wall's centre module and to the wall's mean
// white (each the reference white of its own comparison), and the wall cut
// into a grid of zones (ISO 14861-style) with the figures of each.
struct SpatialUniformity {
  std::string error;  // empty when the figures hold
  std::size_t centreModule = 0;
  double meanDeltaE00ToCentre = 0;
  double maxDeltaE00ToCentre = 0;
  double meanDeltaE00ToMean = 0;
  double maxDeltaE00ToMean = 0;
  int zoneColumns = 0;  // fewer than asked when the wall has fewer module columns
  int zoneRows = 0;
  std::vector<Zone> zones;  // row by row
  std::size_t centreZone = 0;
  std::size_t worstZone = 0;  // the largest ΔE00 to the centre zone
  bool ok() const { return error.empty(); }
};

constexpr int kDefaultZoneColumns = 5;
constexpr int kDefaultZoneRows = 5;

SpatialUniformity MeasureSpatialUniformity(std::span<const Xyz> whites, std::span<const GridPlace> places,
                                           int zoneColumns = kDefaultZoneColumns, int zoneRows = kDefaultZoneRows);

}  // namespace calibration
