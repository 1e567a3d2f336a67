// The colorimeter over the simulated wall: exact readings are the light each
// pattern gives, noisy ones scatter by the stated sigmas from a seed.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sim/Colorimeter.h"
#include "tests/support/WallFixture.h"

namespace {

using walltest::WallTest;

// Sample statistics of a list of errors. Sums start from the zero defaults, so a new Scatter can
// be added to directly.
struct Scatter {
  double mean = 0, sigma = 0;
};

// Works in two passes because the deviations need the finished mean. Dividing by size - 1 gives
// the sample sigma, so the list must hold at least two values.
Scatter ScatterOf(const std::vector<double>& values) {
  Scatter s;
  for (double v : values) s.mean += v / static_cast<double>(values.size());
  for (double v : values) s.sigma += (v - s.mean) * (v - s.mean) / static_cast<double>(values.size() - 1);
  s.sigma = std::sqrt(s.sigma);
  return s;
}

// Chromaticity x, the share of X in the sum; a black reading would give 0/0, so it is used on lit
// patterns.
double X(const sim::Xyz& v) { return v.X / (v.X + v.Y + v.Z); }

class ColorimeterTest : public WallTest {};

TEST_F(ColorimeterTest, ExactInstrumentReadsWhatEachPatternEmits) {
  ResetWall({.cabinetCount = 3});
  // One odd module in the middle cabinet makes a reading filed under the wrong cabinet or module
  // show up.
  wall().cabinet(1).setModuleGains(7, {100, 60, 20});
  const auto readings = sim::MeasureWall(wall(), 3, sim::kExactInstrument);

  ASSERT_EQ(readings.size(), 3u * 24);
  for (int cabinet = 0; cabinet < 3; ++cabinet) {
    for (int module = 0; module < 24; ++module) {
      // Readings run cabinet by cabinet, 24 modules each: cabinet 1, module 7 is entry 31.
      const sim::PatternReadings& r = readings[static_cast<std::size_t>(cabinet * 24 + module)];
      EXPECT_EQ(r.white, wall().emitted(cabinet, module, {1, 1, 1}));
      EXPECT_EQ(r.red, wall().emitted(cabinet, module, {1, 0, 0}));
      EXPECT_EQ(r.green, wall().emitted(cabinet, module, {0, 1, 0}));
      EXPECT_EQ(r.blue, wall().emitted(cabinet, module, {0, 0, 1}));
    }
  }
  EXPECT_TRUE(wall().trace().empty()) << "a colorimeter sends nothing over the bus";
}

TEST_F(ColorimeterTest, NoiseScattersByItsSigmasAndRepeatsFromItsSeed) {
  ResetWall({});
  const sim::InstrumentNoise noise{.seed = 9};
  const auto noisy = sim::MeasureWall(wall(), 96, noise);
  const auto exact = sim::MeasureWall(wall(), 96, sim::kExactInstrument);
  std::vector<double> luminance, x;
  for (std::size_t i = 0; i < noisy.size(); ++i) {
    for (const auto pattern : {&sim::PatternReadings::white, &sim::PatternReadings::red, &sim::PatternReadings::green,
                               &sim::PatternReadings::blue}) {
      const sim::Xyz& read = noisy[i].*pattern;
      const sim::Xyz& truth = exact[i].*pattern;
      ASSERT_GE(read.Z, 0);
      // Luminance error is relative to the exact reading, chromaticity error an absolute
      // difference; the two sigmas are checked in those same units.
      luminance.push_back(read.Y / truth.Y - 1);
      x.push_back(X(read) - X(truth));
    }
  }
  const Scatter l = ScatterOf(luminance), c = ScatterOf(x);
  EXPECT_NEAR(l.mean, 0, 0.0002);
  EXPECT_NEAR(l.sigma, noise.luminanceSigma, 0.1 * noise.luminanceSigma);
  EXPECT_NEAR(c.mean, 0, 0.00003);
  EXPECT_NEAR(c.sigma, noise.chromaSigma, 0.1 * noise.chromaSigma);

  // Entry 100 is cabinet 4, module 4 (4 * 24 + 4).
  EXPECT_EQ(sim::MeasureWall(wall(), 96, noise)[100].white, noisy[100].white);
  EXPECT_NE(sim::MeasureWall(wall(), 96, {.seed = 10})[100].white, noisy[100].white);
}

}  // namespace
