/*
 * Turns the light each module emits into noisy XYZ readings that a seed can reproduce. MeasureWall
 * lists the cabinet numbers and hands them to MeasureCabinets, which passes the light of every
 * cabinet, module and pattern through one Instrument. The Instrument's reading counter is the only
 * state carried from one reading to the next, and the noise is seeded from it. The loop order
 * therefore decides which noise a reading gets.
 */
#include "sim/Colorimeter.h"

#include <algorithm>
#include <numeric>

namespace sim {
namespace {

// How close to the diagram's edges a noisy chromaticity may come.
constexpr double kEdge = 1e-6;

// SplitMix64's step and finaliser: neighbouring reading numbers give seeds
// that share no bits' pattern.
constexpr std::uint64_t kGoldenGamma = 0x9E3779B97F4A7C15;
constexpr std::uint64_t kMixA = 0xBF58476D1CE4E5B9;
constexpr std::uint64_t kMixB = 0x94D049BB133111EB;

// Adding 1 to the reading keeps seed 0, reading 0 from mixing plain zero, which these steps would
// leave at 0. The arithmetic wraps modulo 2^64.
std::uint64_t ReadingSeed(std::uint64_t seed, std::uint64_t reading) {
  std::uint64_t z = seed + kGoldenGamma * (reading + 1);
  z = (z ^ (z >> 30)) * kMixA;
  z = (z ^ (z >> 27)) * kMixB;
  return z ^ (z >> 31);
}

class Instrument {
 public:
  explicit Instrument(const InstrumentNoise& noise) : noise_(noise), next_(noise.firstReading) {}

  Xyz read(const Xyz& light) {
    // The number is used up before the test for darkness, so a black pattern still moves the count
    // on.
    NormalDeviates deviates(ReadingSeed(noise_.seed, next_++));
    const double luminanceDeviate = deviates.next();
    const double xDeviate = deviates.next();
    const double yDeviate = deviates.next();
    const double sum = light.X + light.Y + light.Z;
    // No light has no chromaticity; the divisions by the sum below need it above 0.
    if (sum <= 0) return {};
    const double Y = std::max(0.0, light.Y * (1 + noise_.luminanceSigma * luminanceDeviate));
    double x = std::max(kEdge, light.X / sum + noise_.chromaSigma * xDeviate);
    double y = std::max(kEdge, light.Y / sum + noise_.chromaSigma * yDeviate);
    // Scaling both keeps their ratio: 0.7 and 0.4 become about 0.636 and 0.364, which leaves z
    // just above 0.
    if (x + y > 1 - kEdge) {
      const double scale = (1 - kEdge) / (x + y);
      x *= scale;
      y *= scale;
    }
    return {x / y * Y, Y, (1 - x - y) / y * Y};
  }

 private:
  InstrumentNoise noise_;
  std::uint64_t next_;
};

}  // namespace

std::vector<PatternReadings> MeasureCabinets(const Wall& wall, std::span<const int> cabinets,
                                             std::span<const Drive> patterns, const InstrumentNoise& noise) {
  Instrument instrument(noise);
  const bool exact = noise.luminanceSigma == 0 && noise.chromaSigma == 0;
  const auto read = [&](int cabinet, int module, Drive drive) {
    const Xyz light = wall.emitted(cabinet, module, drive);
    const Xyz reading = instrument.read(light);
    // The light itself is returned because the way through x, y and back could round it.
    return exact ? light : reading;
  };
  std::vector<PatternReadings> readings;
  readings.reserve(cabinets.size() * kModulesPerCabinet);
  for (const int cabinet : cabinets) {
    // A cabinet skipped here adds no entry and uses no reading numbers, so later entries move up.
    if (cabinet < 0 || cabinet >= wall.cabinetCount()) continue;
    for (int module = 0; module < kModulesPerCabinet; ++module) {
      PatternReadings& r = readings.emplace_back();
      r.reserve(patterns.size());
      for (const Drive& drive : patterns) r.push_back(read(cabinet, module, drive));
    }
  }
  return readings;
}

std::vector<PatternReadings> MeasureWall(const Wall& wall, int cabinets, std::span<const Drive> patterns,
                                         const InstrumentNoise& noise) {
  std::vector<int> ids(static_cast<std::size_t>(std::clamp(cabinets, 0, wall.cabinetCount())));
  std::iota(ids.begin(), ids.end(), 0);
  return MeasureCabinets(wall, ids, patterns, noise);
}

}  // namespace sim
