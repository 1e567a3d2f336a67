#include "calibration/Uniformity.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace calibration {

namespace {

// Nearest-rank percentile: the smallest value that `percent` % of the values
// do not exceed.
double Percentile(std::vector<double> values, double percent) {
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(percent / 100 * static_cast<double>(values.size())));
  return values[std::max<std::size_t>(rank, 1) - 1];
}

double Mean(const std::vector<double>& values) {
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

std::string CheckInput(std::span<const Xyz> whites, const Xyz& target, std::span<const NeighbourPair> neighbours,
                       const Tolerances& t) {
  if (whites.empty()) return "no module whites";
  for (const Xyz& w : whites) {
    if (!IsValidXyz(w)) return "a module white is not a finite non-negative XYZ";
  }
  if (!(target.Y > 0 && IsValidXyz(target) && IsValidChromaticity(ToChromaticity(target)))) {
    return "the target white has no luminance or chromaticity";
  }
  for (const NeighbourPair& p : neighbours) {
    if (p.first >= whites.size() || p.second >= whites.size()) return "a neighbour pair names a module that is not there";
  }
  if (!(t.luminancePercent > 0 && t.deltaUv > 0)) return "the tolerances must be above 0";
  return {};
}

// A module that shows no light is as far from the target as a colour can be.
double DeltaUvTo(const Xyz& white, const Uv& target) {
  return HasChromaticity(white) ? DeltaUv(ToUv(white), target) : INFINITY;
}

double DeltaUvBetween(const Xyz& a, const Xyz& b) {
  return HasChromaticity(a) && HasChromaticity(b) ? DeltaUv(ToUv(a), ToUv(b)) : INFINITY;
}

}  // namespace

UniformityReport MeasureUniformity(std::span<const Xyz> whites, const Xyz& target,
                                   std::span<const NeighbourPair> neighbours, const Tolerances& tolerances) {
  UniformityReport r;
  r.error = CheckInput(whites, target, neighbours, tolerances);
  if (!r.ok()) return r;

  std::vector<double> luminance;
  std::vector<double> deltaUv;
  std::vector<double> deltaE;
  const Uv targetUv = ToUv(target);
  for (const Xyz& w : whites) {
    luminance.push_back(w.Y);
    deltaUv.push_back(DeltaUvTo(w, targetUv));
    deltaE.push_back(DeltaE00(w, target, target));
  }

  r.meanLuminance = Mean(luminance);
  if (!std::isfinite(r.meanLuminance)) {
    r.error = "the module whites are too large to take their mean";
    return r;
  }
  const auto [minIt, maxIt] = std::minmax_element(luminance.begin(), luminance.end());
  r.minLuminance = *minIt;
  r.maxLuminance = *maxIt;
  double squares = 0;
  for (const double y : luminance) squares += (y - r.meanLuminance) * (y - r.meanLuminance);
  const double deviation = std::sqrt(squares / static_cast<double>(luminance.size()));
  r.luminanceRange = (r.maxLuminance - r.minLuminance) / r.meanLuminance;
  r.luminanceDeviation = deviation / r.meanLuminance;

  r.maxDeltaUv = *std::max_element(deltaUv.begin(), deltaUv.end());
  r.p95DeltaUv = Percentile(deltaUv, 95);

  for (const auto& [a, b] : neighbours) {
    r.maxNeighbourDeltaUv = std::max(r.maxNeighbourDeltaUv, DeltaUvBetween(whites[a], whites[b]));
    const double pairMean = (whites[a].Y + whites[b].Y) / 2;
    const double step = pairMean > 0 ? std::abs(whites[a].Y - whites[b].Y) / pairMean : 0;
    r.maxNeighbourLuminanceStep = std::max(r.maxNeighbourLuminanceStep, step);
  }

  r.meanDeltaE00 = Mean(deltaE);
  r.p95DeltaE00 = Percentile(deltaE, 95);
  r.maxDeltaE00 = *std::max_element(deltaE.begin(), deltaE.end());

  const double limit = tolerances.luminancePercent / 100 * target.Y;
  r.luminancePass = r.minLuminance >= target.Y - limit && r.maxLuminance <= target.Y + limit;
  r.chromaticityPass = r.maxDeltaUv <= tolerances.deltaUv;
  return r;
}

}  // namespace calibration
