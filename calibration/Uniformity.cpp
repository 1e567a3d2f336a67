/*
 * Measures how even a wall's white is from one XYZ per module. Both measuring functions check
 * their input before computing and hand a refusal back in the result's error string. One holds
 * every module against a given target and touching pairs against each other, then turns the
 * figures into pass flags. The other takes no target: it picks the centre module, the wall's mean
 * and the centre zone as references and sorts the modules into zones by their places. Where a
 * colour difference has no meaning for lack of light, infinity stands in for it and carries
 * through into the maxima.
 */
#include "calibration/Uniformity.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace calibration {

// Sorts its own copy, so the caller's list keeps its order. With 10 values and 95 percent the rank
// is ceil(9.5) = 10, the largest value; at 0 percent the rank 0 is raised to 1, the smallest.
double Percentile(std::vector<double> values, double percent) {
  std::sort(values.begin(), values.end());
  const auto rank = static_cast<std::size_t>(std::ceil(percent / 100 * static_cast<double>(values.size())));
  return values[std::max<std::size_t>(rank, 1) - 1];
}

namespace {

double Mean(const std::vector<double>& values) {
  return std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
}

std::string CheckInput(std::span<const Xyz> whites, const Xyz& target, std::span<const NeighbourPair> neighbours,
                       const Tolerances& t) {
  if (whites.empty()) return "no module whites";
  for (const Xyz& w : whites) {
    if (!IsValidXyz(w)) return "a module white is not a finite non-negative XYZ";
  }
  // The order matters: luminance and validity are settled before the target is converted to a
  // chromaticity. The negated form also refuses a NaN luminance, since no comparison with NaN
  // holds.
  if (!(target.Y > 0 && IsValidXyz(target) && IsValidChromaticity(ToChromaticity(target)))) {
    return "the target white has no luminance or chromaticity";
  }
  for (const NeighbourPair& p : neighbours) {
    if (p.first >= whites.size() || p.second >= whites.size()) return "a neighbour pair names a module that is not there";
  }
  // Written as a negated "above 0" so that a NaN tolerance is refused along with zero and negative
  // ones.
  if (!(t.luminancePercent > 0 && t.deltaUv > 0 && t.neighbourStepPercent > 0)) return "the tolerances must be above 0";
  return {};
}

// A module that shows no light is as far from the target as a colour can be.
double DeltaUvTo(const Xyz& white, const Uv& target) {
  return HasChromaticity(white) ? DeltaUv(ToUv(white), target) : INFINITY;
}

// Two dark modules side by side also give infinity, not 0, so one dark module in any pair is
// enough to make the largest neighbour difference infinite.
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
  // Whites that are finite one by one can still add up to infinity, and every ratio below divides
  // by this mean.
  if (!std::isfinite(r.meanLuminance)) {
    r.error = "the module whites are too large to take their mean";
    return r;
  }
  const auto [minIt, maxIt] = std::minmax_element(luminance.begin(), luminance.end());
  r.minLuminance = *minIt;
  r.maxLuminance = *maxIt;
  // The squares are divided by the full count, not by one less, so a wall of a single module has a
  // deviation of 0.
  double squares = 0;
  for (const double y : luminance) squares += (y - r.meanLuminance) * (y - r.meanLuminance);
  const double deviation = std::sqrt(squares / static_cast<double>(luminance.size()));
  r.luminanceRange = (r.maxLuminance - r.minLuminance) / r.meanLuminance;
  r.luminanceDeviation = deviation / r.meanLuminance;

  r.maxDeltaUv = *std::max_element(deltaUv.begin(), deltaUv.end());
  r.p95DeltaUv = Percentile(deltaUv, 95);

  for (const auto& [a, b] : neighbours) {
    r.maxNeighbourDeltaUv = std::max(r.maxNeighbourDeltaUv, DeltaUvBetween(whites[a], whites[b]));
    // The step is relative to the pair's own mean: 110 beside 90 gives 20 / 100 = 0.2, and a lit
    // module beside a dark one gives 2, the largest possible. Two dark modules would divide 0 by
    // 0, so their step is set to 0.
    const double pairMean = (whites[a].Y + whites[b].Y) / 2;
    const double step = pairMean > 0 ? std::abs(whites[a].Y - whites[b].Y) / pairMean : 0;
    r.maxNeighbourLuminanceStep = std::max(r.maxNeighbourLuminanceStep, step);
  }

  r.meanDeltaE00 = Mean(deltaE);
  r.p95DeltaE00 = Percentile(deltaE, 95);
  r.maxDeltaE00 = *std::max_element(deltaE.begin(), deltaE.end());

  // The percentage becomes an absolute band around the target: 2 % of 500 gives 10, so 490 to 510
  // passes, both ends included. Testing the minimum and maximum covers every module.
  const double limit = tolerances.luminancePercent / 100 * target.Y;
  r.luminancePass = r.minLuminance >= target.Y - limit && r.maxLuminance <= target.Y + limit;
  r.chromaticityPass = r.maxDeltaUv <= tolerances.deltaUv;
  // The step is held as a fraction and the tolerance as a percentage, hence the factor 100.
  // Without neighbour pairs the step stays 0 and passes.
  r.neighbourStepPass = r.maxNeighbourLuminanceStep * 100 <= tolerances.neighbourStepPercent;
  return r;
}

namespace {

// The index list must not be empty, as the sums are divided by its size; the callers test a zone
// for members first.
Xyz MeanOf(std::span<const Xyz> whites, const std::vector<std::size_t>& which) {
  Xyz sum;
  for (const std::size_t i : which) {
    sum.X += whites[i].X;
    sum.Y += whites[i].Y;
    sum.Z += whites[i].Z;
  }
  const double n = static_cast<double>(which.size());
  return {sum.X / n, sum.Y / n, sum.Z / n};
}

// ΔE00 to a reference that is its own reference white; a dark reference
// gives no figure.
double DeltaE00To(const Xyz& white, const Xyz& reference) {
  return reference.Y > 0 ? DeltaE00(white, reference, reference) : INFINITY;
}

}  // namespace

SpatialUniformity MeasureSpatialUniformity(std::span<const Xyz> whites, std::span<const GridPlace> places,
                                           int zoneColumns, int zoneRows) {
  SpatialUniformity s;
  if (whites.empty() || whites.size() != places.size()) {
    s.error = "a place is needed for every module white";
    return s;
  }
  if (zoneColumns < 1 || zoneRows < 1) {
    s.error = "the zone grid needs a column and a row at least";
    return s;
  }
  for (const Xyz& w : whites) {
    if (!IsValidXyz(w)) {
      s.error = "a module white is not a finite non-negative XYZ";
      return s;
    }
  }
  int columns = 0, rows = 0;
  for (const GridPlace& p : places) {
    if (p.column < 0 || p.row < 0) {
      s.error = "a module place is off the grid";
      return s;
    }
    // The grid's size comes from the largest place in use, so empty columns before the first
    // module still count towards the middle.
    columns = std::max(columns, p.column + 1);
    rows = std::max(rows, p.row + 1);
  }

  // The centre module: the one nearest the middle of the grid, measured in
  // module pitches.
  const auto centreDistance = [&](const GridPlace& p) {
    // The half moves from a module's corner to its centre. In 4 columns the middle is 2.0, and
    // columns 1 and 2, centred at 1.5 and 2.5, lie equally near; the strict comparison below then
    // keeps the module listed first.
    return std::hypot(p.column + 0.5 - columns / 2.0, p.row + 0.5 - rows / 2.0);
  };
  for (std::size_t i = 1; i < places.size(); ++i) {
    if (centreDistance(places[i]) < centreDistance(places[s.centreModule])) s.centreModule = i;
  }
  std::vector<std::size_t> all(whites.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  const Xyz mean = MeanOf(whites, all);
  std::vector<double> toCentre, toMean;
  for (const Xyz& w : whites) {
    toCentre.push_back(DeltaE00To(w, whites[s.centreModule]));
    toMean.push_back(DeltaE00To(w, mean));
  }
  s.meanDeltaE00ToCentre = Mean(toCentre);
  s.maxDeltaE00ToCentre = *std::max_element(toCentre.begin(), toCentre.end());
  s.meanDeltaE00ToMean = Mean(toMean);
  s.maxDeltaE00ToMean = *std::max_element(toMean.begin(), toMean.end());

  // Each zone covers an even share of the module columns and rows.
  s.zoneColumns = std::min(zoneColumns, columns);
  // Capped at the module rows, since more zones than rows would leave some zones without any row
  // to cover.
  s.zoneRows = std::min(zoneRows, rows);
  std::vector<std::vector<std::size_t>> members(static_cast<std::size_t>(s.zoneColumns * s.zoneRows));
  for (std::size_t i = 0; i < places.size(); ++i) {
    // Integer scaling keeps the result below the zone count. With 7 columns in 5 zones, columns 0
    // and 1 fall in zone 0, column 2 in zone 1, columns 3 and 4 in zone 2, column 5 in zone 3 and
    // column 6 in zone 4.
    const int column = places[i].column * s.zoneColumns / columns;
    const int row = places[i].row * s.zoneRows / rows;
    members[static_cast<std::size_t>(row * s.zoneColumns + column)].push_back(i);
  }
  // Row-major index of the middle zone: 2 * 5 + 2 = 12 in a grid of 5 by 5. With even counts it is
  // the zone just past the middle, such as 2 * 4 + 2 = 10 in 4 by 4.
  s.centreZone = static_cast<std::size_t>(s.zoneRows / 2 * s.zoneColumns + s.zoneColumns / 2);
  if (members[s.centreZone].empty()) {
    s.error = "no module lies in the centre zone";
    return s;
  }
  const Xyz centre = MeanOf(whites, members[s.centreZone]);
  for (std::size_t z = 0; z < members.size(); ++z) {
    Zone zone{static_cast<int>(z) % s.zoneColumns, static_cast<int>(z) / s.zoneColumns,
              static_cast<int>(members[z].size())};
    // An empty zone stays in the list with zero figures, so list positions still match the grid.
    if (!members[z].empty()) {
      const Xyz white = MeanOf(whites, members[z]);
      zone.luminanceDeviation = mean.Y > 0 ? white.Y / mean.Y - 1 : 0;
      zone.deltaE00ToCentre = DeltaE00To(white, centre);
    }
    s.zones.push_back(zone);
  }
  // Among equal differences the first zone in row order is taken.
  s.worstZone = static_cast<std::size_t>(
      std::max_element(s.zones.begin(), s.zones.end(),
                       [](const Zone& a, const Zone& b) { return a.deltaE00ToCentre < b.deltaE00ToCentre; }) -
      s.zones.begin());
  return s;
}

}  // namespace calibration
