#include "calibration/pictures/Extraction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "calibration/Colour.h"
#include "calibration/Patterns.h"
#include "calibration/pictures/PictureFile.h"
#include "tools/wallctl/SimulatedCamera.h"

namespace pictures {
namespace {

// A small wall (12 cabinets, 3 per row: 12 x 24 modules) before a small
// camera, each module about 13 pixels across.
constexpr int kCabinets = 12;
constexpr int kColumns = 3;

sim::CameraSettings SmallCamera() {
  sim::CameraSettings camera;
  camera.width = 640;
  camera.height = 360;
  camera.hotPixels = 20;
  camera.deadClusters = 2;
  return camera;
}

sim::Wall SmallWall() {
  sim::Wall wall;
  sim::WallSettings settings;
  settings.cabinetCount = kCabinets;
  wall.reset(settings);
  return wall;
}

struct Errors {
  double meanLuminance = 0;  // relative
  double maxLuminance = 0;
  double maxChromaticity = 0;  // x or y, any pattern
};

Errors Against(const sim::Wall& wall, const Extraction& extraction) {
  Errors e;
  int n = 0;
  for (const ModuleReading& m : extraction.modules) {
    if (!m.damage.empty()) continue;
    for (const calibration::Pattern& p : calibration::kPatterns) {
      const sim::Xyz t = wall.emitted(m.id.cabinet, m.id.module, {p.drive.red, p.drive.green, p.drive.blue});
      const calibration::Xyz& r = m.readings.*p.reading;
      const double error = std::abs(r.Y / t.Y - 1);
      e.meanLuminance += error;
      e.maxLuminance = std::max(e.maxLuminance, error);
      const double ts = t.X + t.Y + t.Z, rs = r.X + r.Y + r.Z;
      e.maxChromaticity = std::max({e.maxChromaticity, std::abs(t.X / ts - r.X / rs), std::abs(t.Y / ts - r.Y / rs)});
      ++n;
    }
  }
  e.meanLuminance /= std::max(1, n);
  return e;
}

Extraction Taken(const sim::Wall& wall, const sim::CameraSettings& camera, const std::string& folder,
                 PictureFormat format = PictureFormat::Tiff) {
  EXPECT_EQ(wallctl::TakePictures(wall, camera, kCabinets, kColumns, folder, format).error, "");
  return ExtractFolder(folder, {kCabinets, kColumns});
}

TEST(Extraction, ReadsEveryModuleOfTheSimulatedWall) {
  const sim::Wall wall = SmallWall();
  const Extraction extraction = Taken(wall, SmallCamera(), "default");
  ASSERT_TRUE(extraction.ok()) << extraction.error;
  ASSERT_EQ(extraction.modules.size(), std::size_t{kCabinets * 24});
  const Errors e = Against(wall, extraction);
  std::printf("mean %.5f max %.5f chroma %.5f ppm %.2f roll %.2f key %.4f\n", e.meanLuminance, e.maxLuminance,
              e.maxChromaticity, extraction.wall.pixelsPerModule, extraction.wall.rollDegrees, extraction.wall.keystone);
  for (const ModuleReading& m : extraction.modules) EXPECT_EQ(m.damage, "") << m.id.cabinet << ":" << m.id.module;
}

}  // namespace
}  // namespace pictures
