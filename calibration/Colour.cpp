#include "calibration/Colour.h"

#include <lcms2.h>

#include <cmath>
#include <initializer_list>

namespace calibration {

namespace {

double Sum(const Xyz& xyz) { return xyz.X + xyz.Y + xyz.Z; }

// u' = 4X / (X + 15Y + 3Z), v' = 9Y / (X + 15Y + 3Z).
double UvDenominator(const Xyz& xyz) { return xyz.X + 15 * xyz.Y + 3 * xyz.Z; }

cmsCIEXYZ ToLcms(const Xyz& xyz) { return {xyz.X, xyz.Y, xyz.Z}; }

cmsCIELab ToLab(const Xyz& xyz, const cmsCIEXYZ& white) {
  const cmsCIEXYZ value = ToLcms(xyz);
  cmsCIELab lab;
  cmsXYZ2Lab(&white, &lab, &value);
  return lab;
}

}  // namespace

bool IsValidXyz(const Xyz& xyz) {
  for (const double value : {xyz.X, xyz.Y, xyz.Z}) {
    if (!std::isfinite(value) || value < 0) return false;
  }
  return std::isfinite(UvDenominator(xyz));
}

bool HasChromaticity(const Xyz& xyz) { return Sum(xyz) > 0; }

Chromaticity ToChromaticity(const Xyz& xyz) {
  const double sum = Sum(xyz);
  return {xyz.X / sum, xyz.Y / sum};
}

Uv ToUv(const Xyz& xyz) {
  const double d = UvDenominator(xyz);
  return {4 * xyz.X / d, 9 * xyz.Y / d};
}

Uv ToUv(const Chromaticity& xy) { return ToUv(FromChromaticity(xy, 1.0)); }

Xyz FromChromaticity(const Chromaticity& xy, double luminance) {
  return {xy.x / xy.y * luminance, luminance, (1 - xy.x - xy.y) / xy.y * luminance};
}

bool IsValidChromaticity(const Chromaticity& xy) {
  return std::isfinite(xy.x) && std::isfinite(xy.y) && xy.x > 0 && xy.y > 0 && xy.x + xy.y < 1 &&
         IsValidXyz(FromChromaticity(xy, 1.0));
}

double DeltaUv(const Uv& a, const Uv& b) { return std::hypot(a.u - b.u, a.v - b.v); }

double DeltaE00(const Xyz& a, const Xyz& b, const Xyz& white) {
  const cmsCIEXYZ reference = ToLcms(white);
  const cmsCIELab labA = ToLab(a, reference);
  const cmsCIELab labB = ToLab(b, reference);
  return cmsCIE2000DeltaE(&labA, &labB, 1, 1, 1);
}

}  // namespace calibration
