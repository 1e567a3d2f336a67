#pragma once
// Colour quantities of the calibration: tristimulus values as the colorimeter
// gives them (cd/m²), CIE 1931 xy and CIE 1976 u'v' chromaticities, and the
// colour differences the report uses; white points named by their
// correlated colour temperature.

#include <optional>
#include <string>
#include <string_view>

namespace calibration {

struct Xyz {
  double X = 0;
  double Y = 0;
  double Z = 0;
};

struct Chromaticity {
  double x = 0;
  double y = 0;
};

struct Uv {
  double u = 0;
  double v = 0;
};

// A reading or a light the figures can be taken from: every value finite and
// not negative, and X + 15Y + 3Z (the largest sum the figures take) finite.
bool IsValidXyz(const Xyz& xyz);
// A chromaticity is defined only for light: X + Y + Z > 0.
bool HasChromaticity(const Xyz& xyz);
Chromaticity ToChromaticity(const Xyz& xyz);
Uv ToUv(const Xyz& xyz);
Uv ToUv(const Chromaticity& xy);
// The tristimulus values of chromaticity xy at luminance Y.
Xyz FromChromaticity(const Chromaticity& xy, double luminance);
// True for a chromaticity a light can have: x > 0, y > 0, x + y < 1, and its
// XYZ at luminance 1 valid (a y too small for X / y is none).
bool IsValidChromaticity(const Chromaticity& xy);

double DeltaUv(const Uv& a, const Uv& b);
// CIEDE2000 between two colours, both taken to CIELAB with `white` as the
// reference white.
double DeltaE00(const Xyz& a, const Xyz& b, const Xyz& white);

// The span of colour temperatures the loci below are written for.
constexpr double kPlanckianLowestKelvin = 1667;
constexpr double kDaylightLowestKelvin = 4000;
constexpr double kHighestKelvin = 25000;

// The chromaticity of a black body at `kelvin` (the cubic spline of Kim et
// al., within 0.0005 of Planck's law from 1667 K to 25000 K); none outside.
std::optional<Chromaticity> PlanckianChromaticity(double kelvin);
// The CIE daylight illuminant of correlated colour temperature `kelvin`, from
// 4000 K to 25000 K; none outside.
std::optional<Chromaticity> DaylightChromaticity(double kelvin);

struct ColourTemperature {
  double kelvin = 0;
  double duv = 0;  // distance from the Planckian locus in CIE 1960 uv; above it (greenish) positive
};
// The correlated colour temperature of a chromaticity and its Duv: the
// nearest point of the Planckian locus in CIE 1960 uv; none when it lies
// outside 1667 K .. 25000 K or further than 0.05 from the locus.
std::optional<ColourTemperature> ColourTemperatureOf(const Chromaticity& xy);

// A target white as the engineer writes it: "x,y", a colour temperature on
// the Planckian locus ("6500K") or a CIE daylight illuminant ("D65", "D50",
// D40 to D250; D50, D55, D65 and D75 as the CIE tabulates them). The reason, with the value and the allowed range, when
// `text` names none (`error` may be null).
std::optional<Chromaticity> ParseWhite(std::string_view text, std::string* error);

}  // namespace calibration
