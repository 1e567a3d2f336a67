// The colorimeter over the simulated wall: exact readings are the light each
// pattern gives, noisy ones scatter by the stated sigmas from a seed.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "sim/Colorimeter.h"
#include "tests/support/WallFixture.h"

namespace {

using walltest::WallTest;

// White, red, green and blue at full drive.
constexpr std::array<sim::Drive, 4> kPatterns = {{{1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

struct Scatter {
  double mean = 0, sigma = 0;
};

// The mean must be complete before the second loop uses it. Dividing by n - 1 gives the sample
// sigma, so at least two values are needed: {1, 3} gives mean 2 and sigma 1.414.
Scatter ScatterOf(const std::vector<double>& values) {
  Scatter s;
  for (double v : values) s.mean += v / static_cast<double>(values.size());
  for (double v : values) s.sigma += (v - s.mean) * (v - s.mean) / static_cast<double>(values.size() - 1);
  s.sigma = std::sqrt(s.sigma);
  return s;
}

// The chromaticity x, a share of the sum and so independent of brightness: (1, 1, 1) and (2, 2, 2)
// both give 1/3. A reading of all zeros would divide by zero.
double X(const sim::Xyz& v) { return v.X / (v.X + v.Y + v.Z); }

class ColorimeterTest : public WallTest {};

TEST_F(ColorimeterTest, ExactInstrumentReadsWhatEachPatternEmits) {
  ResetWall({.cabinetCount = 3});
  // Unequal gains on a single module make a mix-up of cabinets, modules or colours show in the
  // comparison.
  wall().cabinet(1).setModuleGains(7, {100, 60, 20});
  const auto readings = sim::MeasureWall(wall(), 3, kPatterns, sim::kExactInstrument);

  ASSERT_EQ(readings.size(), 3u * 24);
  for (int cabinet = 0; cabinet < 3; ++cabinet) {
    for (int module = 0; module < 24; ++module) {
      // Readings run cabinet by cabinet, 24 modules each: module 7 of cabinet 1 is entry 31.
      const sim::PatternReadings& r = readings[static_cast<std::size_t>(cabinet * 24 + module)];
      ASSERT_EQ(r.size(), kPatterns.size());
      for (std::size_t p = 0; p < kPatterns.size(); ++p) {
        EXPECT_EQ(r[p], wall().emitted(cabinet, module, kPatterns[p]));
      }
    }
  }
  EXPECT_TRUE(wall().trace().empty()) << "a colorimeter sends nothing over the bus";
}

TEST_F(ColorimeterTest, NoiseScattersByItsSigmasAndRepeatsFromItsSeed) {
  ResetWall({});
  const sim::InstrumentNoise noise{.seed = 9};
  // 96 cabinets of 24 modules and 4 patterns give 9216 samples, so the mean's own scatter is about
  // sigma / 96 and the limits below leave ample room.
  const auto noisy = sim::MeasureWall(wall(), 96, kPatterns, noise);
  const auto exact = sim::MeasureWall(wall(), 96, kPatterns, sim::kExactInstrument);
  std::vector<double> luminance, x;
  for (std::size_t i = 0; i < noisy.size(); ++i) {
    for (std::size_t p = 0; p < kPatterns.size(); ++p) {
      const sim::Xyz& read = noisy[i][p];
      const sim::Xyz& truth = exact[i][p];
      ASSERT_GE(read.Z, 0);
      // Luminance noise is taken relative to the true value, chromaticity noise as a plain
      // difference, to match how the two sigmas are compared below.
      luminance.push_back(read.Y / truth.Y - 1);
      x.push_back(X(read) - X(truth));
    }
  }
  const Scatter l = ScatterOf(luminance), c = ScatterOf(x);
  EXPECT_NEAR(l.mean, 0, 0.0002);
  EXPECT_NEAR(l.sigma, noise.luminanceSigma, 0.1 * noise.luminanceSigma);
  EXPECT_NEAR(c.mean, 0, 0.00003);
  EXPECT_NEAR(c.sigma, noise.chromaSigma, 0.1 * noise.chromaSigma);

  EXPECT_EQ(sim::MeasureWall(wall(), 96, kPatterns, noise)[100], noisy[100]);
  EXPECT_NE(sim::MeasureWall(wall(), 96, kPatterns, {.seed = 10})[100], noisy[100]);
}

// A reading's noise is its own: the same whichever cabinets are read with
// it, and another once the counter has moved on.
TEST_F(ColorimeterTest, EachReadingDrawsNoiseFromTheSeedAndItsNumber) {
  ResetWall({.cabinetCount = 4});
  const sim::InstrumentNoise noise{.seed = 9};
  const auto whole = sim::MeasureWall(wall(), 4, kPatterns, noise);
  const std::vector<int> third = {2};
  sim::InstrumentNoise fromCabinet2 = noise;
  // Skips the readings of cabinets 0 and 1: 2 * 24 * 4 = 192. Module 5 then starts at number 212,
  // the same as entry 53 of the whole run.
  fromCabinet2.firstReading = 2 * 24 * kPatterns.size();
  EXPECT_EQ(sim::MeasureCabinets(wall(), third, kPatterns, fromCabinet2)[5], whole[2 * 24 + 5]);
  EXPECT_NE(sim::MeasureCabinets(wall(), third, kPatterns, noise)[5], whole[2 * 24 + 5]);
  sim::InstrumentNoise later = noise;
  // One past the last number the first run used, 96 * 4 = 384, so the two runs share no reading
  // number and every module must differ.
  later.firstReading = whole.size() * kPatterns.size();
  const auto again = sim::MeasureWall(wall(), 4, kPatterns, later);
  for (std::size_t i = 0; i < whole.size(); ++i) EXPECT_NE(again[i], whole[i]) << i;
}

}  // namespace
