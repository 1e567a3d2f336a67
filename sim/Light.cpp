// The light model: typical primaries, the manufacturing spread they are
// drawn from, and what a module emits.

#include "sim/Light.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "sim/WallImpl.h"

namespace sim {
namespace {

struct Chromaticity {
  double x, y;
};

// Red, green, blue of a typical LED module, and a D65 white.
constexpr std::array<Chromaticity, kColours> kTypicalChromaticity{{{0.690, 0.305}, {0.170, 0.700}, {0.135, 0.055}}};
constexpr Chromaticity kWhitePoint{0.3127, 0.3290};

constexpr int kUniformsPerDeviate = 12;
constexpr double kIrwinHallMean = kUniformsPerDeviate / 2.0;
constexpr int kEngineBits = 64;
constexpr int kUniformBits = 53;
constexpr double kUniformScale = 1.0 / 9007199254740992.0;  // 2^-53

using Column = std::array<double, 3>;  // X, Y, Z

// The pattern generator: PatternBypass shows it at 0, PatternMode 1 fills
// the window; a cabinet's screen is 4 x 6 modules.
constexpr int kShowPattern = 0;
constexpr int kColourWindow = 1;
constexpr int kFullLevel = 1023;
constexpr int kModuleColumns = 4;
constexpr int kModuleRows = 6;
static_assert(kModuleColumns * kModuleRows == kModulesPerCabinet);

// XYZ of one cd/m² at this chromaticity; z is kept off negative values.
Column UnitTristimulus(Chromaticity c) { return {c.x / c.y, 1.0, std::max(0.0, 1.0 - c.x - c.y) / c.y}; }

// Scales the tristimulus of one cd/m², so Y is exactly the luminance passed in.
Xyz AtLuminance(Chromaticity c, double luminance) {
  const Column unit = UnitTristimulus(c);
  return {unit[0] * luminance, luminance, unit[2] * luminance};
}

// Expands along the first row, the X values of the three columns; swapping two columns would flip
// the sign.
double Determinant(const std::array<Column, 3>& columns) {
  const Column& a = columns[0];
  const Column& b = columns[1];
  const Column& c = columns[2];
  return a[0] * (b[1] * c[2] - c[1] * b[2]) - b[0] * (a[1] * c[2] - c[1] * a[2]) + c[0] * (a[1] * b[2] - b[1] * a[2]);
}

// The luminances of the typical primaries that add up to the white point:
// the 3 x 3 system solved by Cramer's rule.
std::array<double, kColours> TypicalLuminances(double whiteLuminance) {
  std::array<Column, 3> columns{};
  for (int colour = 0; colour < kColours; ++colour) columns[colour] = UnitTristimulus(kTypicalChromaticity[colour]);
  Column white = UnitTristimulus(kWhitePoint);
  for (double& value : white) value *= whiteLuminance;
  const double whole = Determinant(columns);
  std::array<double, kColours> luminances{};
  for (int colour = 0; colour < kColours; ++colour) {
    std::array<Column, 3> replaced = columns;
    replaced[colour] = white;
    // Each unit column has Y = 1, so the solutions are luminances in cd/m² and add up to
    // whiteLuminance.
    luminances[colour] = Determinant(replaced) / whole;
  }
  return luminances;
}

// Gives a reference into the caller's primaries, so that loops over colours can assign through it.
// Any index but 0 and 1 means blue.
Xyz& OfColour(Primaries& primaries, int colour) {
  return colour == 0 ? primaries.red : colour == 1 ? primaries.green : primaries.blue;
}

// NaN is tested first because std::clamp would hand it back: its comparisons with NaN are all
// false.
double Clamped(double value, double low, double high) { return std::isnan(value) ? low : std::clamp(value, low, high); }

void AddScaled(Xyz& sum, const Xyz& light, double scale) {
  sum.X += light.X * scale;
  sum.Y += light.Y * scale;
  sum.Z += light.Z * scale;
}

// The cast comes before the division, as whole numbers would give 0 for every gain from 0 to 126.
// A gain of 64 gives about 0.504.
double Fraction(int gain) { return static_cast<double>(gain) / kFullGain; }

}  // namespace

// Settings are valid when limiting changes nothing. A NaN fails, since Limited replaces it and NaN
// equals no value.
bool IsValid(const LightSettings& light) { return Limited(light) == light; }

LightSettings Limited(const LightSettings& light) {
  LightSettings limited = light;
  limited.luminanceSigma = Clamped(light.luminanceSigma, 0, kMaxLuminanceSigma);
  limited.batchSigma = Clamped(light.batchSigma, 0, kMaxBatchSigma);
  limited.chromaSigma = Clamped(light.chromaSigma, 0, kMaxChromaSigma);
  limited.whiteLuminance = Clamped(light.whiteLuminance, kMinWhiteLuminance, kMaxWhiteLuminance);
  return limited;
}

// Each call takes twelve engine draws. The shift drops the low 11 bits, leaving 53, which a double
// holds exactly, so each term lies in [0, 1). Twelve such terms have mean 6 and variance 12 x 1/12
// = 1.
double NormalDeviates::next() {
  double sum = 0;
  for (int i = 0; i < kUniformsPerDeviate; ++i) {
    sum += static_cast<double>(engine_() >> (kEngineBits - kUniformBits)) * kUniformScale;
  }
  return sum - kIrwinHallMean;
}

// Uses the same luminance split as DrawPrimaries, so a wall drawn with all sigmas 0 has these
// primaries in every module.
Primaries TypicalPrimaries(double whiteLuminance) {
  const auto luminances = TypicalLuminances(whiteLuminance);
  Primaries typical;
  for (int colour = 0; colour < kColours; ++colour) {
    OfColour(typical, colour) = AtLuminance(kTypicalChromaticity[colour], luminances[colour]);
  }
  return typical;
}

// Light adds linearly, so each primary is scaled by drive times gain fraction: drive 0.5 at gain
// 64 adds about 0.252 of its native light.
Xyz Emitted(const Primaries& primaries, Gains shown, Drive drive) {
  Xyz light;
  AddScaled(light, primaries.red, Clamped(drive.red, 0, 1) * Fraction(shown.red));
  AddScaled(light, primaries.green, Clamped(drive.green, 0, 1) * Fraction(shown.green));
  AddScaled(light, primaries.blue, Clamped(drive.blue, 0, 1) * Fraction(shown.blue));
  return light;
}

// An empty result means the fed picture is on screen, while a Drive of zeros means the generator
// shows this module black; callers must keep the two apart.
std::optional<Drive> GeneratorDrive(const PatternGenerator& generator, int module) {
  if (generator.bypass != kShowPattern || generator.mode != kColourWindow) return std::nullopt;
  // The module's centre, in percent of the cabinet's screen.
  const double x = (module % kModuleColumns + 0.5) * 100.0 / kModuleColumns;
  // Whole-number division by the column count gives the row. Module 5 is in column 1, row 1, so
  // its centre lies at x = 37.5, y = 25.
  const double y = (module / kModuleColumns + 0.5) * 100.0 / kModuleRows;
  // The left and top edges count as inside, the right and bottom ones do not, so two windows that
  // meet at an edge never share a module.
  const bool inside = x >= generator.left && x < generator.left + generator.width && y >= generator.top &&
                      y < generator.top + generator.height;
  if (!inside) return Drive{};
  const auto drive = [](int level) { return Clamped(static_cast<double>(level) / kFullLevel, 0, 1); };
  return Drive{drive(generator.red), drive(generator.green), drive(generator.blue)};
}

// Needs the wall's settings and its cabinets in place first. One deviate stream runs through all
// cabinets, each taking 3 + 24 x 3 x 3 = 219 deviates, so one draw more or less shifts everything
// after it.
void Wall::Impl::DrawPrimaries(Wall& wall) {
  const LightSettings& light = wall.settings_.light;
  const auto luminances = TypicalLuminances(light.whiteLuminance);
  NormalDeviates deviates(light.seed);
  for (Cabinet& cabinet : wall.cabinets_) {
    std::array<double, kColours> batch{};
    // Drawn before the modules and shared by all 24, so a whole cabinet leans the same way in each
    // colour.
    for (double& offset : batch) offset = light.batchSigma * deviates.next();
    for (int module = 0; module < kModulesPerCabinet; ++module) {
      Primaries drawn;
      for (int colour = 0; colour < kColours; ++colour) {
        // With both deviates at 1 and the default sigmas the factor is 1.03 x 1.02 = 1.0506.
        // Luminance, x and y are drawn in separate statements, which fixes their order whatever
        // the compiler.
        const double luminance =
            luminances[colour] * (1 + light.luminanceSigma * deviates.next()) * (1 + batch[colour]);
        const Chromaticity typical = kTypicalChromaticity[colour];
        const double x = typical.x + light.chromaSigma * deviates.next();
        const double y = typical.y + light.chromaSigma * deviates.next();
        OfColour(drawn, colour) = AtLuminance({x, y}, luminance);
      }
      cabinet.setPrimaries(module, drawn);
    }
  }
}

}  // namespace sim
