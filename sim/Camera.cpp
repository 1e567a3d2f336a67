/*
 * Renders the picture a camera would take of the simulated wall, as three float samples per pixel.
 * The constructor works out the mapping between wall and picture, then fixes what stays the same
 * from frame to frame: hot and dead pixels, dark pattern, falloff and the module each pixel looks
 * at. take() combines that with the light the wall emits now and adds fresh noise, while
 * flatField() gives the falloff alone. All random figures come from one seeded engine, so adding
 * or reordering a draw changes every later one.
 */
#include "sim/Camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sim {
namespace {

constexpr int kSubsamples = 2;  // per pixel side
// Both markers share an array with module numbers, so they must stay negative and distinct.
// moduleAt() returns -1 for no module.
constexpr int kNone = -1;
constexpr int kMixed = -2;
constexpr double kHotFlicker = 0.3;
constexpr double kHotSpan = 3;  // hot levels from hotLevel to (1 + span) * hotLevel
constexpr int kDeadSide = 3;
constexpr int kDeviateParts = 4;
constexpr int kPartBits = 16;
constexpr double kPartScale = 1.0 / 65536.0;
// Four uniform parts: mean 2, variance 4 / 12.
constexpr double kPartsMean = 2;
// The sum's variance is 4 / 12 = 1 / 3, so scaling by the root of 3 brings it to 1.
const double kPartsScale = std::sqrt(3.0);

double Radians(double degrees) { return degrees * std::numbers::pi / 180; }

// 3 x 3 matrices, row by row.
void Multiply(const double a[9], const double b[9], double out[9]) {
  // The result is written while the inputs are still being read, so out must not be a or b.
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      out[r * 3 + c] = a[r * 3] * b[c] + a[r * 3 + 1] * b[3 + c] + a[r * 3 + 2] * b[6 + c];
    }
  }
}

void Invert(const double m[9], double out[9]) {
  // Cofactors over the determinant; the matrix must be invertible.
  const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                     m[2] * (m[3] * m[7] - m[4] * m[6]);
  out[0] = (m[4] * m[8] - m[5] * m[7]) / det;
  out[1] = (m[2] * m[7] - m[1] * m[8]) / det;
  out[2] = (m[1] * m[5] - m[2] * m[4]) / det;
  out[3] = (m[5] * m[6] - m[3] * m[8]) / det;
  out[4] = (m[0] * m[8] - m[2] * m[6]) / det;
  out[5] = (m[2] * m[3] - m[0] * m[5]) / det;
  out[6] = (m[3] * m[7] - m[4] * m[6]) / det;
  out[7] = (m[1] * m[6] - m[0] * m[7]) / det;
  out[8] = (m[0] * m[4] - m[1] * m[3]) / det;
}

void Apply(const double m[9], double a, double b, double& x, double& y) {
  // The division by w gives the perspective: parts of the wall turned away from the camera come
  // out smaller.
  const double w = m[6] * a + m[7] * b + m[8];
  x = (m[0] * a + m[1] * b + m[2]) / w;
  y = (m[3] * a + m[4] * b + m[5]) / w;
}

std::size_t Pixels(const CameraSettings& s) {
  // A negative side counts as 0, and the product is formed in size_t so that it cannot overflow
  // int.
  return static_cast<std::size_t>(std::max(0, s.width)) * static_cast<std::size_t>(std::max(0, s.height));
}

}  // namespace

// Cabinets fill the wall row by row, and a partial last row counts whole: 7 cabinets in 3 columns
// need (7 + 2) / 3 = 3 rows. The module counts are computed from cabinets_ and columns_, so the
// class must declare those two first.
Camera::Camera(const CameraSettings& settings, int cabinets, int columns)
    : settings_(settings),
      cabinets_(std::max(0, cabinets)),
      columns_(std::max(1, columns)),
      moduleColumns_(std::min(cabinets_, columns_) * kCameraModuleColumns),
      moduleRows_((cabinets_ + columns_ - 1) / columns_ * kCameraModuleRows),
      engine_(settings.seed) {
  const double width = settings.width;
  const double height = settings.height;
  // Focal length in pixels: a width of 1000 at 90 degrees gives 500 / tan 45° = 500.
  const double focal = width / 2 / std::tan(Radians(settings.fieldOfViewDegrees) / 2);
  // The tighter direction decides the size: 10 x 10 modules in 1000 x 800 pixels allow min(100,
  // 80) = 80 each, or 72 at a fill of 0.9.
  const double pixelsPerModule =
      settings.fill * std::min(width / std::max(1, moduleColumns_), height / std::max(1, moduleRows_));
  const double pitch = pixelsPerModule / focal;  // a module's pitch at the wall's distance of 1

  const double yaw = Radians(settings.yawDegrees), pitchAngle = Radians(settings.pitchDegrees);
  const double roll = Radians(settings.rollDegrees);
  const double turnYaw[9] = {std::cos(yaw), 0, std::sin(yaw), 0, 1, 0, -std::sin(yaw), 0, std::cos(yaw)};
  const double turnPitch[9] = {1, 0, 0, 0, std::cos(pitchAngle), -std::sin(pitchAngle),
                               0, std::sin(pitchAngle), std::cos(pitchAngle)};
  const double rollCamera[9] = {std::cos(roll), -std::sin(roll), 0, std::sin(roll), std::cos(roll), 0, 0, 0, 1};
  double turned[9], rotation[9];
  // Yaw acts first, then pitch, then roll. Turns do not commute, so another order would give
  // another view.
  Multiply(turnPitch, turnYaw, turned);
  Multiply(rollCamera, turned, rotation);
  // Wall point (u, v) at the camera: pitch * (u - uc) * r0 + pitch * (v - vc) * r1 + (0, 0, 1).
  const double uc = moduleColumns_ / 2.0, vc = moduleRows_ / 2.0;
  double onWall[9];
  for (int r = 0; r < 3; ++r) {
    onWall[r * 3] = pitch * rotation[r * 3];
    onWall[r * 3 + 1] = pitch * rotation[r * 3 + 1];
    // This column moves the wall's centre to (0, 0, 1), which keeps it in the middle of the
    // picture whatever the turns.
    onWall[r * 3 + 2] = -pitch * uc * rotation[r * 3] - pitch * vc * rotation[r * 3 + 1] + (r == 2 ? 1 : 0);
  }
  const double lens[9] = {focal, 0, width / 2, 0, focal, height / 2, 0, 0, 1};
  Multiply(lens, onWall, toPicture_);
  Invert(toPicture_, toWall_);

  // cos⁴ of the corner's ray angle is 1 - falloff.
  const double corner = std::hypot(width / 2, height / 2);
  // The clamp keeps a falloff of 1 from dividing by zero. A falloff of 0.19 leaves 0.81, so cos²
  // is 0.9, the tangent 1/3, and lensFocal_ three times the corner distance.
  const double cornerCos2 = std::sqrt(std::clamp(1 - settings.falloff, 1e-6, 1.0));
  const double cornerTan = std::sqrt(1 / cornerCos2 - 1);
  // 0 marks a lens without falloff, which falloffAt() answers with 1.
  lensFocal_ = cornerTan > 0 ? corner / cornerTan : 0;

  const std::size_t pixels = Pixels(settings);
  // With no pixels, pixels - 1 below would wrap round. The per-pixel arrays stay empty and frames
  // have no samples.
  if (pixels == 0) return;
  std::uniform_int_distribution<std::size_t> anyPixel(0, pixels - 1);
  for (int i = 0; i < settings.hotPixels; ++i) {
    // The same pixel may be drawn twice; take() then adds both levels.
    const std::size_t at = anyPixel(engine_);
    const double level = settings.hotLevel * (1 + kHotSpan * std::generate_canonical<double, 53>(engine_));
    hot_.push_back({at, level});
  }
  // take() walks this list once alongside the pixels, which works only in ascending order.
  std::sort(hot_.begin(), hot_.end(), [](const HotPixel& a, const HotPixel& b) { return a.pixel < b.pixel; });
  std::vector<bool> dead(pixels, false);
  for (int i = 0; i < settings.deadClusters; ++i) {
    const std::size_t at = anyPixel(engine_);
    const int x0 = static_cast<int>(at % static_cast<std::size_t>(settings.width));
    const int y0 = static_cast<int>(at / static_cast<std::size_t>(settings.width));
    // A cluster grows right and down from its pixel and is cut off at the picture's edge;
    // overlapping clusters merge.
    for (int y = y0; y < std::min(settings.height, y0 + kDeadSide); ++y) {
      for (int x = x0; x < std::min(settings.width, x0 + kDeadSide); ++x) {
        dead[static_cast<std::size_t>(y) * static_cast<std::size_t>(settings.width) + static_cast<std::size_t>(x)] = true;
      }
    }
  }
  dark_.resize(pixels * 3);
  for (float& d : dark_) d = static_cast<float>(settings.darkOffset + settings.darkPattern * deviate());

  // Where each pixel looks: one module, none, or (on an edge) several.
  seen_.resize(pixels);
  falloff_.resize(pixels);
  response_.resize(pixels);
  std::size_t pixel = 0;
  for (int y = 0; y < settings.height; ++y) {
    for (int x = 0; x < settings.width; ++x, ++pixel) {
      falloff_[pixel] = static_cast<float>(falloffAt(x + 0.5, y + 0.5));
      // A dead pixel ignores light but keeps its dark level and noise. falloff_ is left whole, so
      // the flat field does not show it.
      response_[pixel] = dead[pixel] ? 0 : falloff_[pixel];
      int first = kNone;
      for (int sy = 0; sy < kSubsamples; ++sy) {
        for (int sx = 0; sx < kSubsamples; ++sx) {
          double u = 0, v = 0;
          Apply(toWall_, x + (sx + 0.5) / kSubsamples, y + (sy + 0.5) / kSubsamples, u, v);
          const int m = moduleAt(u, v);
          // Once mixed, a pixel stays mixed, because moduleAt() never returns kMixed.
          first = sx == 0 && sy == 0 ? m : (first == m ? first : kMixed);
        }
      }
      seen_[pixel] = first;
    }
  }
}

// An approximately normal deviate of mean 0 and variance 1 from a single engine draw, cut into
// four 16-bit parts. It stays within 2 * √3, about 3.46, either way.
double Camera::deviate() {
  const std::uint64_t draw = engine_();
  double sum = 0;
  for (int part = 0; part < kDeviateParts; ++part) {
    sum += static_cast<double>((draw >> (part * kPartBits)) & 0xFFFF) * kPartScale;
  }
  return (sum - kPartsMean) * kPartsScale;
}

void Camera::project(double u, double v, double& x, double& y) const { Apply(toPicture_, u, v, x, y); }

double Camera::falloffAt(double x, double y) const {
  if (lensFocal_ <= 0) return 1;
  const double r = std::hypot(x - settings_.width / 2.0, y - settings_.height / 2.0);
  // r / lensFocal_ is the tangent of the ray's angle, and cos² = 1 / (1 + tan²).
  const double cos2 = 1 / (1 + (r / lensFocal_) * (r / lensFocal_));
  return cos2 * cos2;
}

int Camera::moduleAt(double u, double v) const {
  // Written as a negation so that NaN is rejected too, before the casts to int.
  if (!(u >= 0 && v >= 0 && u < moduleColumns_ && v < moduleRows_)) return -1;
  const int column = static_cast<int>(u), row = static_cast<int>(v);
  const double across = u - column, down = v - row;
  // Neighbours share a gap, so each gives up half: a gap of 0.1 darkens 0.05 of a module on either
  // side.
  const auto halfGap = [&](bool cabinetEdge) { return (cabinetEdge ? settings_.cabinetGap : settings_.moduleGap) / 2; };
  if (across < halfGap(column % kCameraModuleColumns == 0) ||
      1 - across < halfGap((column + 1) % kCameraModuleColumns == 0) ||
      down < halfGap(row % kCameraModuleRows == 0) || 1 - down < halfGap((row + 1) % kCameraModuleRows == 0)) {
    return -1;
  }
  const int cabinet = row / kCameraModuleRows * columns_ + column / kCameraModuleColumns;
  // The last row may have places without a cabinet: 7 cabinets in 3 columns leave places 7 and 8
  // dark.
  if (cabinet >= cabinets_) return -1;
  return cabinet * kModulesPerCabinet + row % kCameraModuleRows * kCameraModuleColumns + column % kCameraModuleColumns;
}

CameraFrame Camera::take(const Wall& wall, Drive drive) {
  // Each module's light is fetched once per frame, indexed by the number moduleAt() returns.
  std::vector<Xyz> lights(static_cast<std::size_t>(cabinets_ * kModulesPerCabinet));
  for (std::size_t i = 0; i < lights.size(); ++i) {
    lights[i] = wall.emitted(static_cast<int>(i) / kModulesPerCabinet, static_cast<int>(i) % kModulesPerCabinet, drive);
  }
  CameraFrame frame{settings_.width, settings_.height, std::vector<float>(Pixels(settings_) * 3)};
  auto hot = hot_.begin();
  std::size_t pixel = 0;
  for (int y = 0; y < settings_.height; ++y) {
    for (int x = 0; x < settings_.width; ++x, ++pixel) {
      Xyz light;
      const int seen = seen_[pixel];
      if (seen >= 0) {
        light = lights[static_cast<std::size_t>(seen)];
      } else if (seen == kMixed) {
        // Only pixels on an edge pay for sampling the wall again in each frame.
        light = mixedLight(x, y, lights);
      }
      const double response = response_[pixel];
      const double channels[3] = {light.X * response, light.Y * response, light.Z * response};
      double hotLevel = 0;
      for (; hot != hot_.end() && hot->pixel == pixel; ++hot) hotLevel += hot->level;
      for (int c = 0; c < 3; ++c) {
        // Shot and read noise together: one normal deviate of their summed variance.
        const double shot = settings_.shotNoise * channels[c];
        double value = channels[c] + std::sqrt(shot * shot + settings_.readNoise * settings_.readNoise) * deviate();
        value += dark_[pixel * 3 + static_cast<std::size_t>(c)];
        // The flicker is drawn anew for each channel and frame, so a hot pixel cannot be removed
        // exactly by subtracting a dark frame.
        if (hotLevel > 0) value += hotLevel * (1 + kHotFlicker * deviate());
        // Nothing is clamped, so noise can take a sample below 0.
        frame.samples[pixel * 3 + static_cast<std::size_t>(c)] = static_cast<float>(value);
      }
    }
  }
  return frame;
}

Xyz Camera::mixedLight(int x, int y, const std::vector<Xyz>& lights) const {
  Xyz light;
  for (int sy = 0; sy < kSubsamples; ++sy) {
    for (int sx = 0; sx < kSubsamples; ++sx) {
      double u = 0, v = 0;
      Apply(toWall_, x + (sx + 0.5) / kSubsamples, y + (sy + 0.5) / kSubsamples, u, v);
      if (const int m = moduleAt(u, v); m >= 0) {
        const Xyz& l = lights[static_cast<std::size_t>(m)];
        light = {light.X + l.X, light.Y + l.Y, light.Z + l.Z};
      }
    }
  }
  // Divides by all four points, including those that hit a gap: three on a lit module give 3/4 of
  // its light.
  constexpr double kShare = 1.0 / (kSubsamples * kSubsamples);
  return {light.X * kShare, light.Y * kShare, light.Z * kShare};
}

CameraFrame Camera::flatField() const {
  CameraFrame frame{settings_.width, settings_.height, std::vector<float>(Pixels(settings_) * 3)};
  // The three channels of a pixel share one falloff figure, hence i / 3. No noise is drawn, so
  // calling this does not disturb later frames.
  for (std::size_t i = 0; i < frame.samples.size(); ++i) frame.samples[i] = falloff_[i / 3];
  return frame;
}

}  // namespace sim
