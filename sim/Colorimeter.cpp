#include "sim/Colorimeter.h"

#include <algorithm>

namespace sim {
namespace {

// How close to the diagram's edges a noisy chromaticity may come.
constexpr double kEdge = 1e-6;

class Instrument {
 public:
  explicit Instrument(const InstrumentNoise& noise) : noise_(noise), deviates_(noise.seed) {}

  Xyz read(const Xyz& light) {
    const double luminanceDeviate = deviates_.next();
    const double xDeviate = deviates_.next();
    const double yDeviate = deviates_.next();
    const double sum = light.X + light.Y + light.Z;
    if (sum <= 0) return {};
    const double Y = std::max(0.0, light.Y * (1 + noise_.luminanceSigma * luminanceDeviate));
    double x = std::max(kEdge, light.X / sum + noise_.chromaSigma * xDeviate);
    double y = std::max(kEdge, light.Y / sum + noise_.chromaSigma * yDeviate);
    if (x + y > 1 - kEdge) {
      const double scale = (1 - kEdge) / (x + y);
      x *= scale;
      y *= scale;
    }
    return {x / y * Y, Y, (1 - x - y) / y * Y};
  }

 private:
  InstrumentNoise noise_;
  NormalDeviates deviates_;
};

}  // namespace

std::vector<PatternReadings> MeasureWall(const Wall& wall, int cabinets, std::span<const Drive> patterns,
                                         const InstrumentNoise& noise) {
  Instrument instrument(noise);
  const bool exact = noise.luminanceSigma == 0 && noise.chromaSigma == 0;
  const auto read = [&](int cabinet, int module, Drive drive) {
    const Xyz light = wall.emitted(cabinet, module, drive);
    const Xyz reading = instrument.read(light);
    return exact ? light : reading;
  };
  std::vector<PatternReadings> readings;
  const int count = std::clamp(cabinets, 0, wall.cabinetCount());
  readings.reserve(static_cast<std::size_t>(count * kModulesPerCabinet));
  for (int cabinet = 0; cabinet < count; ++cabinet) {
    for (int module = 0; module < kModulesPerCabinet; ++module) {
      PatternReadings& r = readings.emplace_back();
      r.reserve(patterns.size());
      for (const Drive& drive : patterns) r.push_back(read(cabinet, module, drive));
    }
  }
  return readings;
}

}  // namespace sim
