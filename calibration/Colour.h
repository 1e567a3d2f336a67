#pragma once
// Colour quantities of the calibration: tristimulus values as the colorimeter
// gives them (cd/m²), CIE 1931 xy and CIE 1976 u'v' chromaticities, and the
// colour differences the report uses.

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

}  // namespace calibration
