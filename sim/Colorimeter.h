#pragma once
// An imaging colorimeter pointed at the simulated wall: every module's XYZ
// for each pattern it is given (the drive of each primary), such as white,
// red, green and blue at full drive.
//
// Instrument model:
//  - The colorimeter computes what each pattern makes the module emit
//    (Wall::emitted, the gains the screen shows); it sends nothing over the
//    bus, as a camera in front of the wall would not.
//  - Each reading gets seeded noise: its luminance times (1 + luminanceSigma
//    * n), its x and y plus chromaSigma * n, with a fresh standard normal
//    deviate n (NormalDeviates) for each; X and Z follow from x, y and Y.
//    A noisy chromaticity is kept on the diagram (x, y >= 0, x + y < 1), so
//    that no reading is negative. Sigmas of 0 read the light exactly.
//  - Readings are numbered from `firstReading` in the order they are taken:
//    the cabinets in the order given, module 0 to 23, per module the
//    patterns in the order given. Reading k draws the deviates of Y, x, y
//    from NormalDeviates seeded by `seed` and k alone, so that a reading's
//    noise is its own however many readings come before it.

#include <cstdint>
#include <span>
#include <vector>

#include "sim/SimulatedWall.h"

namespace sim {

struct InstrumentNoise {
  std::uint64_t seed = 1;
  double luminanceSigma = 0.002;  // relative
  double chromaSigma = 0.0003;    // in x and in y
  std::uint64_t firstReading = 0;  // the number of the first reading taken
  friend bool operator==(const InstrumentNoise&, const InstrumentNoise&) = default;
};

// An exact instrument.
constexpr InstrumentNoise kExactInstrument{1, 0, 0};

// A module's readings, one per pattern in the order the patterns were given.
using PatternReadings = std::vector<Xyz>;

// Readings of the cabinets given (those the wall has), 24 modules each,
// cabinet by cabinet, of every pattern in `patterns`.
TAVLINK_API std::vector<PatternReadings> MeasureCabinets(const Wall& wall, std::span<const int> cabinets,
                                                         std::span<const Drive> patterns, const InstrumentNoise& noise);
// Of cabinets 0 .. cabinets - 1 (at most the wall's).
TAVLINK_API std::vector<PatternReadings> MeasureWall(const Wall& wall, int cabinets, std::span<const Drive> patterns,
                                                     const InstrumentNoise& noise);

}  // namespace sim
