// The report statistics on small sets of whites whose figures can be worked
// out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "calibration/Uniformity.h"

namespace {

using calibration::Chromaticity;
using calibration::NeighbourPair;
using calibration::UniformityReport;
using calibration::Xyz;

constexpr Chromaticity kD65{0.3127, 0.3290};

// Whites from here share one chromaticity, so they differ in luminance alone.
Xyz D65(double luminance) { return calibration::FromChromaticity(kD65, luminance); }

TEST(Colour, D65InUvAndOnePercentDimmerInDeltaE00) {
  // Both coordinates divide by -2x + 12y + 3, here 6.3226: u' is 4x over it, 1.2508 / 6.3226, and
  // v' is 9y over it, 2.961 / 6.3226.
  const calibration::Uv uv = calibration::ToUv(kD65);
  EXPECT_NEAR(uv.u, 0.1978, 1e-4);
  EXPECT_NEAR(uv.v, 0.4683, 1e-4);
  // L* 100 against 99.612, weighed by S_L = 1.744 near white.
  EXPECT_NEAR(calibration::DeltaE00(D65(99), D65(100), D65(100)), 0.2225, 5e-4);
}

TEST(Uniformity, LuminanceFiguresAndNeighbourSteps) {
  const std::vector<Xyz> whites = {D65(100), D65(102), D65(98), D65(100)};
  const std::vector<NeighbourPair> neighbours = {{0, 1}, {1, 2}, {2, 3}};

  const UniformityReport r = calibration::MeasureUniformity(whites, D65(100), neighbours);

  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_DOUBLE_EQ(r.meanLuminance, 100);
  EXPECT_DOUBLE_EQ(r.minLuminance, 98);
  EXPECT_DOUBLE_EQ(r.maxLuminance, 102);
  // (102 - 98) / 100. Mean and target are both 100 here, so this does not show which of them
  // divides.
  EXPECT_NEAR(r.luminanceRange, 0.04, 1e-12);
  // The squared differences are 0, 4, 4 and 0, and their mean over all four is 2. Dividing by
  // three, as for a sample, would give a larger figure.
  EXPECT_NEAR(r.luminanceDeviation, std::sqrt(2.0) / 100, 1e-12);
  // The steps are 2, 4 and 2; the largest is from 102 down to 98.
  EXPECT_NEAR(r.maxNeighbourLuminanceStep, 0.04, 1e-12);
  EXPECT_NEAR(r.maxDeltaUv, 0, 1e-12);
  EXPECT_NEAR(r.maxNeighbourDeltaUv, 0, 1e-12);
  // 98 is farther from 100 than 102 is, because L* follows a cube root and is steeper lower down.
  EXPECT_NEAR(r.maxDeltaE00, calibration::DeltaE00(D65(98), D65(100), D65(100)), 1e-12);
  EXPECT_TRUE(r.luminancePass && r.chromaticityPass && r.pass());

  // Only the luminance verdict may change: the whites stray too far for 1.5, but with one shared
  // chromaticity they meet any colour limit.
  const UniformityReport tight = calibration::MeasureUniformity(whites, D65(100), neighbours, {1.5, 0.004});
  EXPECT_FALSE(tight.luminancePass);
  EXPECT_TRUE(tight.chromaticityPass);
  EXPECT_FALSE(tight.pass());
}

// Twenty modules, one of them a greenish outlier beside module 0 only.
TEST(Uniformity, ChromaticityFiguresAndThe95thPercentile) {
  std::vector<Xyz> whites;
  // Each white lies a little farther from D65 than the one before, so index order is also order of
  // distance, and index 18 is the farthest before the outlier.
  for (int i = 0; i < 19; ++i) whites.push_back(calibration::FromChromaticity({0.3127 + 0.0001 * i, 0.3290}, 100));
  whites.push_back(calibration::FromChromaticity({0.3127, 0.3390}, 100));
  const std::vector<NeighbourPair> neighbours = {{0, 19}, {0, 1}};
  const auto duv = [](const Xyz& a, const Xyz& b) {
    return calibration::DeltaUv(calibration::ToUv(a), calibration::ToUv(b));
  };

  const UniformityReport r = calibration::MeasureUniformity(whites, D65(100), neighbours);

  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_DOUBLE_EQ(r.maxDeltaUv, duv(whites[19], D65(100)));
  EXPECT_DOUBLE_EQ(r.p95DeltaUv, duv(whites[18], D65(100)));  // the 19th of 20
  EXPECT_DOUBLE_EQ(r.maxNeighbourDeltaUv, duv(whites[0], whites[19]));
  // The outlier is about 0.0064 away while the 95th percentile is only about 0.0013, so a single
  // bad module is enough to fail the wall.
  EXPECT_GT(r.maxDeltaUv, 0.004);
  EXPECT_FALSE(r.chromaticityPass);
  EXPECT_TRUE(r.luminancePass);
  EXPECT_GT(r.maxDeltaE00, r.p95DeltaE00);
}

TEST(Uniformity, RefusesWhatItCannotMeasure) {
  const std::vector<Xyz> whites = {D65(100), D65(100)};
  // Two whites have indices 0 and 1, so 2 is the first one outside.
  const std::vector<NeighbourPair> outside = {{0, 2}};
  EXPECT_FALSE(calibration::MeasureUniformity({}, D65(100), {}).ok());
  EXPECT_FALSE(calibration::MeasureUniformity(whites, D65(100), outside).ok());
  // A black target has no chromaticity and no luminance to measure against.
  EXPECT_FALSE(calibration::MeasureUniformity(whites, Xyz{}, {}).ok());
  const std::vector<Xyz> negative = {D65(100), {-1, 1, 1}};
  EXPECT_FALSE(calibration::MeasureUniformity(negative, D65(100), {}).ok());
}

// A dark module has no chromaticity: it fails rather than vanishing from the
// figures.
TEST(Uniformity, DarkModuleFailsChromaticity) {
  const std::vector<Xyz> whites = {D65(100), Xyz{}};
  const UniformityReport r = calibration::MeasureUniformity(whites, D65(100), std::vector<NeighbourPair>{{0, 1}});
  // Zero light is a valid reading, unlike a negative one, so the report is made and the module
  // fails in it.
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(std::isinf(r.maxDeltaUv));
  EXPECT_FALSE(r.chromaticityPass || r.luminancePass);
}

}  // namespace
