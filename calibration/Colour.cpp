/*
 * Converts measured colours between XYZ, xy and u'v', compares them, and turns a white given as
 * text into a chromaticity. ParseWhite chooses by the mark in the text: a trailing K leads to the
 * Planckian locus, a leading D to the table or the daylight locus, and anything else is read as an
 * x,y pair. ColourTemperatureOf goes the opposite way by searching the Planckian locus for the
 * nearest point. The plain conversions divide without checking, so callers validate first with
 * IsValidXyz, HasChromaticity or IsValidChromaticity.
 */
#include "calibration/Colour.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <iterator>

#include "platform/NumberText.h"

namespace calibration {

namespace {

double Sum(const Xyz& xyz) { return xyz.X + xyz.Y + xyz.Z; }

// u' = 4X / (X + 15Y + 3Z), v' = 9Y / (X + 15Y + 3Z).
double UvDenominator(const Xyz& xyz) { return xyz.X + 15 * xyz.Y + 3 * xyz.Z; }

cmsCIEXYZ ToLcms(const Xyz& xyz) { return {xyz.X, xyz.Y, xyz.Z}; }

// Lab is relative to the white, so xyz and white must share one luminance scale.
cmsCIELab ToLab(const Xyz& xyz, const cmsCIEXYZ& white) {
  const cmsCIEXYZ value = ToLcms(xyz);
  cmsCIELab lab;
  cmsXYZ2Lab(&white, &lab, &value);
  return lab;
}

// The spline of the Planckian locus (Kim et al., 2002): x from 1/T, then y
// from x, in two and three pieces.
constexpr double kPlanckianMiddleKelvin = 4000;
constexpr double kPlanckianYSplitKelvin = 2222;
// Coefficients run from the highest power down, the order Cubic takes. At 6500 K the high pieces
// give x = 0.3135 and, from that x, y = 0.3237.
constexpr double kPlanckianXLow[4] = {-0.2661239e9, -0.2343589e6, 0.8776956e3, 0.179910};
constexpr double kPlanckianXHigh[4] = {-3.0258469e9, 2.1070379e6, 0.2226347e3, 0.240390};
constexpr double kPlanckianYLow[4] = {-1.1063814, -1.34811020, 2.18555832, -0.20219683};
constexpr double kPlanckianYMiddle[4] = {-0.9549476, -1.37418593, 2.09137015, -0.16748867};
constexpr double kPlanckianYHigh[4] = {3.0817580, -5.87338670, 3.75112997, -0.37001483};
// The CIE daylight locus: x from 1/T in two pieces, y from x.
constexpr double kDaylightSplitKelvin = 7000;
constexpr double kDaylightXLow[4] = {-4.6070e9, 2.9678e6, 0.09911e3, 0.244063};
constexpr double kDaylightXHigh[4] = {-2.0064e9, 1.9018e6, 0.24748e3, 0.237040};
// A quadratic in x, again highest power first.
constexpr double kDaylightY[3] = {-3.000, 2.870, -0.275};
// D65 is the daylight of 6500 K before c2 of Planck's law was revised from
// 1.4380e-2 to 1.4388e-2 m K: 6504 K now.
constexpr double kDaylightNameScale = 1.4388 / 1.4380;
constexpr double kDaylightNameHundreds = 100;
// The CIE's standard illuminants as CIE 15 tabulates them (2° observer), from
// their spectra: the locus formula puts y 0.0001 off them.
struct NamedDaylight {
  double hundreds;
  Chromaticity xy;
};
constexpr NamedDaylight kStandardDaylights[] = {
    {50, {0.34567, 0.35850}}, {55, {0.33242, 0.34743}}, {65, {0.31271, 0.32902}}, {75, {0.29902, 0.31485}}};
constexpr double kMaxDuv = 0.05;
constexpr char kKelvinMark = 'K';
constexpr char kDaylightMark = 'D';
constexpr char kPairSeparator = ',';

// a t³ + b t² + c t + d.
double Cubic(const double (&c)[4], double t) { return ((c[0] * t + c[1]) * t + c[2]) * t + c[3]; }

// CIE 1960 uv, in which Duv and the colour temperature are taken.
Uv ToUv1960(const Chromaticity& xy) {
  // u is the same in both diagrams and v is two thirds of v', so distances taken here differ from
  // those in u'v' and must not be mixed with them.
  const Uv uv = ToUv(xy);
  return {uv.u, uv.v * 2 / 3};
}

// x and y as wallctl writes them back in a message.
std::string Text(double value) { return platform::ShortestText(value); }

std::string TemperatureRange(double lowest) { return Text(lowest) + " K to " + Text(kHighestKelvin) + " K"; }

}  // namespace

std::optional<Chromaticity> PlanckianChromaticity(double kelvin) {
  // Written as a negated range so that NaN, which fails every comparison, is refused as well.
  if (!(kelvin >= kPlanckianLowestKelvin && kelvin <= kHighestKelvin)) return std::nullopt;
  const double x = Cubic(kelvin < kPlanckianMiddleKelvin ? kPlanckianXLow : kPlanckianXHigh, 1 / kelvin);
  // y has one split more than x: below 4000 K the same x cubic serves two y cubics. At exactly
  // 2222 K or 4000 K the hotter piece applies.
  const double(&yOfX)[4] = kelvin < kPlanckianYSplitKelvin    ? kPlanckianYLow
                           : kelvin < kPlanckianMiddleKelvin ? kPlanckianYMiddle
                                                             : kPlanckianYHigh;
  return Chromaticity{x, Cubic(yOfX, x)};
}

std::optional<Chromaticity> DaylightChromaticity(double kelvin) {
  if (!(kelvin >= kDaylightLowestKelvin && kelvin <= kHighestKelvin)) return std::nullopt;
  // Here the split itself, 7000 K, belongs to the lower piece.
  const double x = Cubic(kelvin <= kDaylightSplitKelvin ? kDaylightXLow : kDaylightXHigh, 1 / kelvin);
  return Chromaticity{x, (kDaylightY[0] * x + kDaylightY[1]) * x + kDaylightY[2]};
}

std::optional<ColourTemperature> ColourTemperatureOf(const Chromaticity& xy) {
  if (!IsValidChromaticity(xy)) return std::nullopt;
  const Uv point = ToUv1960(xy);
  // Takes 1e6 / T and dereferences the locus point directly, so mired has to stay between lowest
  // and highest below.
  const auto distance = [&](double mired) {
    const Uv locus = ToUv1960(*PlanckianChromaticity(1e6 / mired));
    return DeltaUv(point, locus);
  };
  // Along the locus in mireds (even steps in what the eye sees), a coarse
  // look for the nearest point, then a ternary search around it.
  const double lowest = 1e6 / kHighestKelvin, highest = 1e6 / kPlanckianLowestKelvin;
  constexpr int kSteps = 600;
  double best = lowest;
  for (int i = 0; i <= kSteps; ++i) {
    const double mired = lowest + (highest - lowest) * i / kSteps;
    // The ternary search needs a stretch with a single valley, and this pass finds where to look.
    // On a tie the smaller mired is kept.
    if (distance(mired) < distance(best)) best = mired;
  }
  const double step = (highest - lowest) / kSteps;
  // One step to either side brackets the minimum between samples; the clamps keep distance on the
  // locus when best is an end.
  double a = std::max(lowest, best - step), b = std::min(highest, best + step);
  // Each pass keeps two thirds of the interval. After 100 passes about 2.5e-18 of it would remain,
  // finer than a double resolves.
  for (int i = 0; i < 100; ++i) {
    const double m1 = a + (b - a) / 3, m2 = b - (b - a) / 3;
    if (distance(m1) < distance(m2)) {
      b = m2;
    } else {
      a = m1;
    }
  }
  const double mired = (a + b) / 2;
  const double duv = distance(mired);
  // Too far from the locus a colour temperature says nothing, and a minimum at an end means the
  // nearest point may lie beyond the range.
  if (duv > kMaxDuv || mired <= lowest || mired >= highest) return std::nullopt;
  const Uv locus = ToUv1960(*PlanckianChromaticity(1e6 / mired));
  // Duv is signed: positive above the locus in v, negative below it.
  return ColourTemperature{1e6 / mired, point.v >= locus.v ? duv : -duv};
}

std::optional<Chromaticity> ParseWhite(std::string_view text, std::string* error) {
  std::string unused;
  // Lets the branches below write their message without testing for null. The text is written only
  // when the result is nullopt.
  if (error == nullptr) error = &unused;
  const std::string given(text);
  // The K mark is tested before the D mark, so text carrying both is taken as a colour
  // temperature.
  if (!text.empty() && (text.back() == kKelvinMark || text.back() == 'k')) {
    const std::optional<double> kelvin = platform::ReadNumber<double>(text.substr(0, text.size() - 1));
    if (!kelvin) {
      *error = "--white " + given + ": give the colour temperature in kelvin, e.g. 6500K";
      return std::nullopt;
    }
    const std::optional<Chromaticity> xy = PlanckianChromaticity(*kelvin);
    if (!xy) *error = "--white " + given + ": the colour temperature must be " + TemperatureRange(kPlanckianLowestKelvin);
    return xy;
  }
  if (!text.empty() && (text.front() == kDaylightMark || text.front() == 'd')) {
    const std::optional<double> hundreds = platform::ReadNumber<double>(text.substr(1));
    if (!hundreds) {
      *error = "--white " + given + ": give a daylight illuminant as D and its temperature in hundreds of kelvin, e.g. D65";
      return std::nullopt;
    }
    // Exact comparison is enough, as small whole numbers such as 65 are exact in a double. D65
    // takes the tabulated 0.31271, 0.32902, while D60 falls through to the formula.
    const auto standard = std::find_if(std::begin(kStandardDaylights), std::end(kStandardDaylights),
                                       [&](const NamedDaylight& d) { return d.hundreds == *hundreds; });
    if (standard != std::end(kStandardDaylights)) return standard->xy;
    // The name counts in the old scale: D60 becomes 60 * 100 * 1.4388 / 1.4380, about 6003.3 K.
    const std::optional<Chromaticity> xy = DaylightChromaticity(*hundreds * kDaylightNameHundreds * kDaylightNameScale);
    if (!xy) {
      *error = "--white " + given + ": a daylight illuminant must be D40 to D250 (" +
               TemperatureRange(kDaylightLowestKelvin) + ")";
    }
    return xy;
  }
  const std::size_t comma = text.find(kPairSeparator);
  // Without a comma both numbers stay empty, so a lone "0.3127" gets the message that lists the
  // accepted forms.
  const std::optional<double> x = comma == std::string_view::npos ? std::nullopt : platform::ReadNumber<double>(text.substr(0, comma));
  const std::optional<double> y = comma == std::string_view::npos ? std::nullopt : platform::ReadNumber<double>(text.substr(comma + 1));
  if (!x || !y) {
    *error = "--white " + given + ": give the chromaticity as x,y (e.g. 0.3127,0.3290), a colour temperature (6500K) "
             "or a daylight illuminant (D65)";
    return std::nullopt;
  }
  const Chromaticity xy{*x, *y};
  if (IsValidChromaticity(xy)) return xy;
  std::string why;
  // Follows the order of tests in IsValidChromaticity, so the last branch is left with the one
  // remaining cause. The negated tests also catch NaN; an infinite x passes the first and is
  // reported by the sum. A new rule there needs its reason here.
  if (!(*x > 0)) why = "x is " + Text(*x) + ", it must be above 0";
  else if (!(*y > 0)) why = "y is " + Text(*y) + ", it must be above 0";
  else if (!(*x + *y < 1)) why = "x + y is " + Text(*x + *y) + ", it must be below 1";
  else why = "y is too small to carry X = x / y";
  *error = "--white " + given + " is not a chromaticity a light can have: " + why;
  return std::nullopt;
}

// Zero is allowed, so black is valid although it has no chromaticity.
bool IsValidXyz(const Xyz& xyz) {
  for (const double value : {xyz.X, xyz.Y, xyz.Z}) {
    if (!std::isfinite(value) || value < 0) return false;
  }
  // Finite parts can still overflow together: Y = 1e308 passes the loop, but 15 Y is infinite.
  return std::isfinite(UvDenominator(xyz));
}

// False for black, whose zero sum would make ToChromaticity compute 0 / 0.
bool HasChromaticity(const Xyz& xyz) { return Sum(xyz) > 0; }

Chromaticity ToChromaticity(const Xyz& xyz) {
  const double sum = Sum(xyz);
  return {xyz.X / sum, xyz.Y / sum};
}

// Needs a denominator above zero, which holds for a valid colour that HasChromaticity accepts.
Uv ToUv(const Xyz& xyz) {
  const double d = UvDenominator(xyz);
  return {4 * xyz.X / d, 9 * xyz.Y / d};
}

// The luminance cancels out in the ratios, so 1.0 serves as well as another positive value.
Uv ToUv(const Chromaticity& xy) { return ToUv(FromChromaticity(xy, 1.0)); }

Xyz FromChromaticity(const Chromaticity& xy, double luminance) {
  return {xy.x / xy.y * luminance, luminance, (1 - xy.x - xy.y) / xy.y * luminance};
}

bool IsValidChromaticity(const Chromaticity& xy) {
  // The sum below 1 keeps Z positive. The final check catches a positive y so small that x / y
  // overflows, such as 1e-310 with x = 0.3.
  return std::isfinite(xy.x) && std::isfinite(xy.y) && xy.x > 0 && xy.y > 0 && xy.x + xy.y < 1 &&
         IsValidXyz(FromChromaticity(xy, 1.0));
}

// Plain Euclidean distance; both points must come from the same diagram, u'v' or 1960 uv.
double DeltaUv(const Uv& a, const Uv& b) { return std::hypot(a.u - b.u, a.v - b.v); }

double DeltaE00(const Xyz& a, const Xyz& b, const Xyz& white) {
  const cmsCIEXYZ reference = ToLcms(white);
  const cmsCIELab labA = ToLab(a, reference);
  const cmsCIELab labB = ToLab(b, reference);
  // The three ones are the lightness, chroma and hue weights, left neutral. Both colours were
  // taken to Lab against the same white, without which the difference would mean nothing.
  return cmsCIE2000DeltaE(&labA, &labB, 1, 1, 1);
}

}  // namespace calibration
