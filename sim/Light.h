#pragma once
// The light the simulated wall emits, for hosts that act as a colorimeter
// over it.
//
// Light model:
//  - Every module has native primaries: the CIE 1931 XYZ (cd/m²) that its
//    red, green and blue emit at full drive and gain 127.
//  - A module showing drive d = (dr, dg, db), each 0..1, emits
//        XYZ = sum over c of dc * (gc / 127) * Pc
//    where gc are the gains the screen shows for the module (see "what the
//    screen shows" in sim/SimulatedWall.h) and Pc its primaries. A drive
//    outside 0..1 counts as the nearest end, one that is not a number as 0.
//  - The primaries are drawn when a wall is made (Wall::reset) from a
//    manufacturing spread around typical LED primaries, red (0.690, 0.305),
//    green (0.170, 0.700), blue (0.135, 0.055), whose luminances are split so
//    that the three together give the white point (0.3127, 0.3290) at
//    LightSettings::whiteLuminance (about 279, 656 and 65 cd/m² of 1,000).
//    For each primary c of module m in cabinet k:
//        Y = Yc * (1 + luminanceSigma * n) * (1 + batchSigma * b[k][c])
//        x = xc + chromaSigma * n,  y = yc + chromaSigma * n
//        X = x / y * Y,  Z = max(0, 1 - x - y) / y * Y
//    with a fresh standard normal deviate n for each factor and b[k][c] one
//    deviate per cabinet and primary (an LED batch). A chromaticity pushed
//    beyond the spectral locus's red end (x + y > 1) keeps Z at 0.
//  - Draw order from one NormalDeviates(seed): cabinet 0 first; per cabinet
//    the batch deviates of red, green, blue, then module 0 to 23, per module
//    red, green, blue, per primary the deviates of Y, x, y. A wall of fewer
//    cabinets therefore has the same first cabinets as a larger one.
//  - The primaries are part of the wall's state file: every run sees the same
//    wall until the next reset.
//  - Only the light is modelled: the display switches (stored correction,
//    pixel correction, cabinet ID on screen) do not change it.
//  - The test-pattern generator (registers in sim/CabinetRegisters.h): while
//    a cabinet's PatternBypass (4) is 0 and its PatternMode (36) is 1, each
//    of its modules whose centre lies in the window PatternSetting1..4
//    (37..40: left, top, width, height in percent of the cabinet's screen,
//    4 x 6 modules numbered row by row from the top left) shows the drive
//    PatternRed, PatternGreen, PatternBlue (41..43) / 1023 (a level above
//    1023 counts as 1023), every other module black. Otherwise the cabinet
//    shows the picture it is fed, which the model does not know:
//    Wall::showing gives the light an outside instrument would read while the
//    generator is on. A colorimeter that sets its own drive (Wall::emitted,
//    sim/Colorimeter.h) reads the modules whatever the generator does.

#include <cstdint>
#include <optional>
#include <random>

#include "transport/Tavlink.h"

namespace sim {

// The simulated wall is an independent model of the hardware: it keeps its
// own gains, XYZ and module count rather than sharing the hosts' types.

// A module's red, green and blue gains, 0 .. 127.
struct Gains {
  int red = 0, green = 0, blue = 0;
  friend bool operator==(const Gains&, const Gains&) = default;
};

// The gain at which a primary emits its native light.
constexpr int kFullGain = 127;

// CIE 1931 tristimulus values in cd/m² (Y is the luminance).
struct Xyz {
  double X = 0, Y = 0, Z = 0;
  friend bool operator==(const Xyz&, const Xyz&) = default;
};

// What a module's red, green and blue emit at full drive and gain 127.
struct Primaries {
  Xyz red, green, blue;
  friend bool operator==(const Primaries&, const Primaries&) = default;
};

// Drive of each primary, 0 (off) to 1 (full).
struct Drive {
  double red = 0, green = 0, blue = 0;
};

// The manufacturing spread the primaries are drawn from.
struct LightSettings {
  std::uint64_t seed = 1;
  double luminanceSigma = 0.03;  // per module and primary, relative
  double batchSigma = 0.02;      // per cabinet and primary, relative
  double chromaSigma = 0.0015;   // per module and primary, in x and in y
  double whiteLuminance = 1000;  // cd/m² of a typical module at full white
  friend bool operator==(const LightSettings&, const LightSettings&) = default;
};

// Limits of the settings. With deviates within +-6 they keep every
// luminance factor above 0.4 and the blue primary's y above 0.025.
constexpr double kMaxLuminanceSigma = 0.1;
constexpr double kMaxBatchSigma = 0.1;
constexpr double kMaxChromaSigma = 0.005;
constexpr double kMinWhiteLuminance = 1;
constexpr double kMaxWhiteLuminance = 100000;
// Largest tristimulus value a state file may give a primary.
constexpr double kMaxTristimulus = 1e9;

TAVLINK_API bool IsValid(const LightSettings& light);
// The settings with each value brought into its limits (NaN to the lower).
TAVLINK_API LightSettings Limited(const LightSettings& light);

// Standard normal deviates from a seed, the same on every platform and
// compiler: the sum of twelve uniform draws of std::mt19937_64 (53 bits
// each) minus six, an Irwin-Hall deviate of mean 0 and variance 1 within
// +-6. It takes additions only, where std::normal_distribution and the
// logarithm and cosine of a Box-Muller transform differ between libraries.
class TAVLINK_API NormalDeviates {
 public:
  explicit NormalDeviates(std::uint64_t seed) : engine_(seed) {}
  double next();

 private:
  std::mt19937_64 engine_;
};

// The typical primaries, before any spread.
TAVLINK_API Primaries TypicalPrimaries(double whiteLuminance);

// The light of a module with these primaries, shown gains and drive.
TAVLINK_API Xyz Emitted(const Primaries& primaries, Gains shown, Drive drive);

// A cabinet's pattern generator registers, as written.
struct PatternGenerator {
  int bypass = 0, mode = 0;
  int left = 0, top = 0, width = 0, height = 0;  // percent of the cabinet's screen
  int red = 0, green = 0, blue = 0;              // levels, full at 1023
};

// The drive the generator gives a module of the cabinet; nothing while the
// cabinet shows the picture.
TAVLINK_API std::optional<Drive> GeneratorDrive(const PatternGenerator& generator, int module);

}  // namespace sim
