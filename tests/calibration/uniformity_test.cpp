// The report statistics on small sets of whites whose figures can be worked
// out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "calibration/Uniformity.h"

namespace {

using calibration::Chromaticity;
using calibration::NeighbourPair;
using calibration::UniformityReport;
using calibration::Xyz;

constexpr Chromaticity kD65{0.3127, 0.3290};

Xyz D65(double luminance) { return calibration::FromChromaticity(kD65, luminance); }

TEST(Colour, D65InUvAndOnePercentDimmerInDeltaE00) {
  const calibration::Uv uv = calibration::ToUv(kD65);
  // Both coordinates share the divisor -2x + 12y + 3 = 6.3226: u is 4x over it, 1.2508 / 6.3226,
  // and v is 9y over it, 2.961 / 6.3226.
  EXPECT_NEAR(uv.u, 0.1978, 1e-4);
  EXPECT_NEAR(uv.v, 0.4683, 1e-4);
  // L* 100 against 99.612, weighed by S_L = 1.744 near white.
  EXPECT_NEAR(calibration::DeltaE00(D65(99), D65(100), D65(100)), 0.2225, 5e-4);
}

TEST(Uniformity, LuminanceFiguresAndNeighbourSteps) {
  // One colour at four luminances with a mean of 100, so the luminance figures can be read as
  // percentages and the chromaticity figures must stay at zero.
  const std::vector<Xyz> whites = {D65(100), D65(102), D65(98), D65(100)};
  const std::vector<NeighbourPair> neighbours = {{0, 1}, {1, 2}, {2, 3}};

  const UniformityReport r = calibration::MeasureUniformity(whites, D65(100), neighbours);

  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_DOUBLE_EQ(r.meanLuminance, 100);
  EXPECT_DOUBLE_EQ(r.minLuminance, 98);
  EXPECT_DOUBLE_EQ(r.maxLuminance, 102);
  EXPECT_NEAR(r.luminanceRange, 0.04, 1e-12);
  // The squared offsets 0, 4, 4 and 0 are averaged over all four modules, not three: sqrt(8 / 4) =
  // sqrt(2), then divided by the mean of 100.
  EXPECT_NEAR(r.luminanceDeviation, std::sqrt(2.0) / 100, 1e-12);
  EXPECT_NEAR(r.maxNeighbourLuminanceStep, 0.04, 1e-12);
  EXPECT_NEAR(r.maxDeltaUv, 0, 1e-12);
  EXPECT_NEAR(r.maxNeighbourDeltaUv, 0, 1e-12);
  // 98 and 102 are equally far from 100 in luminance, but lightness follows a cube root: it drops
  // by about 0.78 for the darker white and rises by about 0.77 for the brighter, so the darker one
  // sets the maximum.
  EXPECT_NEAR(r.maxDeltaE00, calibration::DeltaE00(D65(98), D65(100), D65(100)), 1e-12);
  EXPECT_TRUE(r.luminancePass && r.chromaticityPass);
  // The 4 % step between 102 and 98 is above the default 3 %.
  EXPECT_FALSE(r.neighbourStepPass || r.pass());

  // The limits are, in order, luminance in percent, u, v distance and neighbour step in percent.
  // The set sits exactly on 2 and 4, so a figure equal to its limit has to pass.
  const UniformityReport loose = calibration::MeasureUniformity(whites, D65(100), neighbours, {2, 0.004, 4});
  EXPECT_TRUE(loose.neighbourStepPass && loose.pass());

  // 1.5 lies between the standard deviation of 1.41 % and the largest offset of 2 %, so a verdict
  // taken from the standard deviation would wrongly pass here.
  const UniformityReport tight = calibration::MeasureUniformity(whites, D65(100), neighbours, {1.5, 0.004, 4});
  EXPECT_FALSE(tight.luminancePass);
  EXPECT_TRUE(tight.chromaticityPass);
  EXPECT_FALSE(tight.pass());
}

// Twenty modules, one of them a greenish outlier beside module 0 only.
TEST(Uniformity, ChromaticityFiguresAndThe95thPercentile) {
  std::vector<Xyz> whites;
  // x climbs in steps of 0.0001 up to 0.3145, so the distance from D65 grows with the index.
  // Module 18 ends about 0.0013 away, second only to the outlier at about 0.0064.
  for (int i = 0; i < 19; ++i) whites.push_back(calibration::FromChromaticity({0.3127 + 0.0001 * i, 0.3290}, 100));
  whites.push_back(calibration::FromChromaticity({0.3127, 0.3390}, 100));
  const std::vector<NeighbourPair> neighbours = {{0, 19}, {0, 1}};
  const auto duv = [](const Xyz& a, const Xyz& b) {
    return calibration::DeltaUv(calibration::ToUv(a), calibration::ToUv(b));
  };

  const UniformityReport r = calibration::MeasureUniformity(whites, D65(100), neighbours);

  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_DOUBLE_EQ(r.maxDeltaUv, duv(whites[19], D65(100)));
  // The percentile is the value of one module, at rank 0.95 x 20 = 19. Interpolating towards the
  // outlier would break this exact comparison.
  EXPECT_DOUBLE_EQ(r.p95DeltaUv, duv(whites[18], D65(100)));  // the 19th of 20
  EXPECT_DOUBLE_EQ(r.maxNeighbourDeltaUv, duv(whites[0], whites[19]));
  EXPECT_GT(r.maxDeltaUv, 0.004);
  // The 95th percentile, about 0.0013, is far below 0.004, so a verdict resting on it would let
  // the outlier through.
  EXPECT_FALSE(r.chromaticityPass);
  EXPECT_TRUE(r.luminancePass);
  EXPECT_GT(r.maxDeltaE00, r.p95DeltaE00);
}

TEST(Uniformity, RefusesWhatItCannotMeasure) {
  const std::vector<Xyz> whites = {D65(100), D65(100)};
  // With two whites the last valid index is 1, so 2 is the first one outside.
  const std::vector<NeighbourPair> outside = {{0, 2}};
  EXPECT_FALSE(calibration::MeasureUniformity({}, D65(100), {}).ok());
  EXPECT_FALSE(calibration::MeasureUniformity(whites, D65(100), outside).ok());
  // A black target leaves no luminance to relate the whites to and no chromaticity to measure
  // from.
  EXPECT_FALSE(calibration::MeasureUniformity(whites, Xyz{}, {}).ok());
  // Y is positive in the second white, so a check of luminance alone would miss the negative X.
  const std::vector<Xyz> negative = {D65(100), {-1, 1, 1}};
  EXPECT_FALSE(calibration::MeasureUniformity(negative, D65(100), {}).ok());
}

// A dark module has no chromaticity: it fails rather than vanishing from the
// figures.
TEST(Uniformity, DarkModuleFailsChromaticity) {
  // x = X / (X + Y + Z) is 0 / 0 for the second module. Unlike a black target this is still a
  // valid measurement, so the report stays ok and the verdicts carry the failure.
  const std::vector<Xyz> whites = {D65(100), Xyz{}};
  const UniformityReport r = calibration::MeasureUniformity(whites, D65(100), std::vector<NeighbourPair>{{0, 1}});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_TRUE(std::isinf(r.maxDeltaUv));
  EXPECT_FALSE(r.chromaticityPass || r.luminancePass);
}

// The white points as the standards publish them.
TEST(Colour, WhitePointsOnTheDaylightAndPlanckianLoci) {
  struct Published {
    const char* text;
    double x, y, tolerance;
  };
  // The last row has tolerance 0: a chromaticity typed as numbers must come back unchanged, while
  // the others are computed and compared with rounded figures.
  for (const Published& p : {Published{"D65", 0.3127, 0.3290, 1e-4}, Published{"D50", 0.3457, 0.3585, 1e-4},
                             Published{"6500K", 0.3135, 0.3237, 3e-4}, Published{"3200K", 0.4231, 0.3990, 5e-4},
                             Published{"0.3127,0.329", 0.3127, 0.3290, 0}}) {
    std::string error;
    const auto xy = calibration::ParseWhite(p.text, &error);
    ASSERT_TRUE(xy) << p.text << ": " << error;
    EXPECT_NEAR(xy->x, p.x, p.tolerance) << p.text;
    EXPECT_NEAR(xy->y, p.y, p.tolerance) << p.text;
  }
  // D65 lies 0.0032 above the Planckian locus, at 6504 K.
  const auto d65 = calibration::ColourTemperatureOf(kD65);
  ASSERT_TRUE(d65);
  EXPECT_NEAR(d65->kelvin, 6504, 5);
  EXPECT_NEAR(d65->duv, 0.0032, 2e-4);
  // A round trip: the chromaticity made from 3000 K must give 3000 K back and lie on the locus
  // itself.
  const auto planckian = calibration::ColourTemperatureOf(*calibration::PlanckianChromaticity(3000));
  ASSERT_TRUE(planckian);
  EXPECT_NEAR(planckian->kelvin, 3000, 0.5);
  EXPECT_NEAR(planckian->duv, 0, 1e-6);
  // Below the locus (magenta) Duv is negative; far off it there is no colour temperature.
  EXPECT_LT(calibration::ColourTemperatureOf({0.3127, 0.3190})->duv, 0);
  EXPECT_FALSE(calibration::ColourTemperatureOf({0.2, 0.6}));
}

TEST(Colour, WhiteRefusedWithTheValueAndTheRange) {
  struct Refused {
    const char* text;
    const char* error;
  };
  // The whole message is compared, so a change of wording fails here too. For 0,0 both coordinates
  // are bad, but only x is named, as the first one found.
  for (const Refused& r : {
           Refused{"0.9,0.9", "--white 0.9,0.9 is not a chromaticity a light can have: x + y is 1.8, it must be below 1"},
           Refused{"0,0", "--white 0,0 is not a chromaticity a light can have: x is 0, it must be above 0"},
           Refused{"0.3,-0.1", "--white 0.3,-0.1 is not a chromaticity a light can have: y is -0.1, it must be above 0"},
           Refused{"0.3;0.3", "--white 0.3;0.3: give the chromaticity as x,y (e.g. 0.3127,0.3290), a colour "
                              "temperature (6500K) or a daylight illuminant (D65)"},
           Refused{"900K", "--white 900K: the colour temperature must be 1667 K to 25000 K"},
           Refused{"warmK", "--white warmK: give the colour temperature in kelvin, e.g. 6500K"},
           Refused{"D30", "--white D30: a daylight illuminant must be D40 to D250 (4000 K to 25000 K)"},
       }) {
    std::string error;
    EXPECT_FALSE(calibration::ParseWhite(r.text, &error)) << r.text;
    EXPECT_EQ(error, r.error);
  }
}

// A wall of 10 x 10 modules at 100 cd/m² with its top left 2 x 2 modules 10 %
// brighter: on the 5 x 5 grid of zones, that corner is the one zone off.
TEST(Uniformity, ZonesFindTheBrighterCorner) {
  std::vector<Xyz> whites;
  std::vector<calibration::GridPlace> places;
  for (int row = 0; row < 10; ++row) {
    for (int column = 0; column < 10; ++column) {
      whites.push_back(D65(row < 2 && column < 2 ? 110 : 100));
      // The column comes first, and places[i] belongs to whites[i].
      places.push_back({column, row});
    }
  }

  const calibration::SpatialUniformity s = calibration::MeasureSpatialUniformity(whites, places);

  ASSERT_TRUE(s.ok()) << s.error;
  ASSERT_EQ(s.zoneColumns, 5);
  ASSERT_EQ(s.zoneRows, 5);
  ASSERT_EQ(s.zones.size(), 25u);
  // Zones are numbered row by row from the top left, so the middle one is 2 x 5 + 2 = 12.
  EXPECT_EQ(s.centreZone, 12u);
  EXPECT_EQ(s.worstZone, 0u);
  // The corner lifts the mean to 100.4, so its zone is about 9.6 % above the mean and every other
  // zone about 0.4 % below.
  const double mean = (4 * 110 + 96 * 100) / 100.0;
  EXPECT_NEAR(s.zones[0].luminanceDeviation, 110 / mean - 1, 1e-12);
  EXPECT_NEAR(s.zones[1].luminanceDeviation, 100 / mean - 1, 1e-12);
  EXPECT_EQ(s.zones[0].modules, 4);
  const double corner = calibration::DeltaE00(D65(110), D65(100), D65(100));
  EXPECT_NEAR(s.zones[0].deltaE00ToCentre, corner, 1e-9);
  EXPECT_NEAR(s.zones[24].deltaE00ToCentre, 0, 1e-9);
  // The centre module (the first of the middle four, 4, 4) is at 100; four
  // modules lie ΔE00 `corner` from it.
  EXPECT_EQ(places[s.centreModule].column, 4);
  EXPECT_EQ(places[s.centreModule].row, 4);
  EXPECT_NEAR(s.maxDeltaE00ToCentre, corner, 1e-9);
  EXPECT_NEAR(s.meanDeltaE00ToCentre, 4 * corner / 100, 1e-9);
  // Here the mean is both the colour compared with and the reference white, unlike `corner`, which
  // uses the centre's 100 for both.
  EXPECT_NEAR(s.maxDeltaE00ToMean, calibration::DeltaE00(D65(110), D65(mean), D65(mean)), 1e-9);

  // A wall narrower than the grid gets as many zone columns as it has modules.
  const std::vector<Xyz> strip(3, D65(100));
  const std::vector<calibration::GridPlace> row = {{0, 0}, {1, 0}, {2, 0}};
  const calibration::SpatialUniformity narrow = calibration::MeasureSpatialUniformity(strip, row);
  ASSERT_TRUE(narrow.ok()) << narrow.error;
  EXPECT_EQ(narrow.zoneColumns, 3);
  EXPECT_EQ(narrow.zoneRows, 1);
  EXPECT_EQ(narrow.centreModule, 1u);
  // Two places for three whites: the lists must match in length.
  EXPECT_FALSE(calibration::MeasureSpatialUniformity(strip, std::vector<calibration::GridPlace>(2)).ok());
}

}  // namespace
