#pragma once
// An imaging colorimeter (a camera calibrated to XYZ) in front of the
// simulated wall: one picture per pattern, X, Y, Z in cd/m² per camera
// pixel, as the field measures a wall too large to read spot by spot.
//
// Camera model:
//  - The wall: cabinets in rows of `columns`, cabinet 0 at the top left, each
//    cabinet 4 x 6 square modules numbered row by row (the layout of wallctl's
//    `picture wall`). Wall coordinates (u, v) run in module pitches from the
//    wall's top left corner. A module lights its pitch but for a dark gap at
//    each edge: half of `moduleGap` towards a module of its own cabinet, half
//    of `cabinetGap` towards another cabinet or the wall's edge. Outside the
//    wall the room is dark.
//  - The light of a module is Wall::emitted (the gains the screen shows, the
//    light model of sim/Light.h), the same over its lit area.
//  - A pinhole camera of horizontal field of view `fieldOfViewDegrees`
//    facing the wall's centre from a distance at which the wall, seen
//    straight on, fills `fill` of the frame in its tighter direction. The wall
//    is turned by `yawDegrees` about its vertical axis, then `pitchDegrees`
//    about its horizontal axis, then the camera is rolled by `rollDegrees`
//    (positive: clockwise in the picture). Defaults 3°, 2° and 1°; the
//    extraction (calibration/pictures/Extraction.h) finds the wall turned
//    within ±15° about one axis or ±10° about both and rolled within ±5°,
//    and refuses a roll of 10° or a turn of 35°.
//  - Each pixel records the light at 2 x 2 points of its area, averaged,
//    times the lens fall-off cos⁴θ of the ray's angle θ to the axis of a lens
//    whose focal length gives `falloff` of loss at the frame's corners; then
//    the sensor: shot noise of σ shotNoise times the signal and read noise of
//    σ readNoise, as one deviate n of their summed variance, plus the dark
//    offset (`darkOffset` plus a fixed pattern of σ `darkPattern`), each
//    channel with its own deviate.
//  - `hotPixels` pixels have a dark current of `hotLevel` to 4 x `hotLevel`
//    that flickers by σ 30 % from picture to picture; `deadClusters` clusters
//    of 3 x 3 pixels record no light (only their dark offset).
//  - flatField() is the instrument's calibration file: its response to a
//    uniform field, the fall-off alone (1 on the axis), without noise.
//  - Deviates: one std::mt19937_64 from `seed`; a deviate n is the sum of the
//    four 16-bit parts of one draw scaled to mean 0 and variance 1 (within
//    ±3.46), the same on every platform. Draw order: the hot pixels (place,
//    level), the dead clusters (place), the dark pattern pixel by pixel, then
//    each picture in the order taken, pixel by pixel from the top left, per
//    pixel X, Y, Z, per channel the noise and (hot pixels) flicker deviates.

#include <cstdint>
#include <random>
#include <vector>

#include "sim/SimulatedWall.h"

namespace sim {

struct CameraSettings {
  std::uint64_t seed = 1;
  int width = 2048;
  int height = 1152;
  double fieldOfViewDegrees = 40;
  double fill = 0.85;
  double yawDegrees = 3;
  double pitchDegrees = 2;
  double rollDegrees = 1;
  double falloff = 0.2;        // share of the light lost at the frame's corners
  double moduleGap = 0.06;     // module pitches
  double cabinetGap = 0.12;    // module pitches
  double shotNoise = 0.004;    // relative, per pixel and channel
  double readNoise = 0.05;     // cd/m²
  double darkOffset = 1.5;     // cd/m²
  double darkPattern = 0.3;    // cd/m²
  int hotPixels = 200;
  double hotLevel = 200;       // cd/m²
  int deadClusters = 6;
};

// Modules per cabinet across and down, as the wall's layout places them.
constexpr int kCameraModuleColumns = 4;
constexpr int kCameraModuleRows = 6;

// X, Y, Z per pixel, rows from the top.
struct CameraFrame {
  int width = 0;
  int height = 0;
  std::vector<float> samples;
};

class Camera {
 public:
  // The wall's cabinets 0 .. cabinets - 1 in rows of `columns`.
  Camera(const CameraSettings& settings, int cabinets, int columns);

  // What the camera records while every module shows `drive`.
  CameraFrame take(const Wall& wall, Drive drive);
  CameraFrame flatField() const;

  // Where a point of the wall (module pitches from its top left) falls in
  // the picture, in pixels from the top left corner of the frame.
  void project(double u, double v, double& x, double& y) const;

 private:
  struct HotPixel {
    std::size_t pixel = 0;
    double level = 0;
  };
  double deviate();
  double falloffAt(double x, double y) const;
  // The module lit at wall point (u, v) as cabinet * 24 + module; -1 in a gap or outside.
  int moduleAt(double u, double v) const;
  // The light of a pixel that sees more than one module or gap: its 2 x 2 points averaged.
  Xyz mixedLight(int x, int y, const std::vector<Xyz>& lights) const;

  CameraSettings settings_;
  int cabinets_ = 0;
  int columns_ = 0;
  int moduleColumns_ = 0;
  int moduleRows_ = 0;
  double toPicture_[9] = {};
  double toWall_[9] = {};
  double lensFocal_ = 0;
  std::mt19937_64 engine_;
  std::vector<HotPixel> hot_;
  std::vector<float> dark_;
  std::vector<int> seen_;  // per pixel: the module all its points see, -1 none, -2 several
  std::vector<float> falloff_;
  std::vector<float> response_;  // the fall-off, 0 in a dead cluster
};

}  // namespace sim
