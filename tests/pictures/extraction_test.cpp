/*
 * Checks the reading of module colours from camera pictures against a simulated wall whose emitted
 * light is known. Take photographs the shared wall into a folder, ExtractFolder turns the folder
 * into one reading per module, and Against compares those readings with TrueLight. The failure
 * cases alter a picture on disk between those two steps, often in a copy of the folder, and then
 * look for a refusal, a damage note or a shifted reading. Folders have fixed relative names, so
 * each test or parameter takes its own name to keep its pictures apart.
 */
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
// Cabinets per row, not modules. A cabinet is 4 modules wide and 6 high, so 3 per row gives 12
// module columns, and 12 / 3 = 4 cabinet rows give 24 module rows.
constexpr int kColumns = 3;
constexpr PictureLayout kLayout{kCabinets, kColumns};

// Hot pixels and dead clusters are on by default, so the accuracy limits below hold for a camera
// with defects. A test that needs an undisturbed picture sets both counts to 0.
sim::CameraSettings SmallCamera() {
  sim::CameraSettings camera;
  camera.width = 640;
  camera.height = 360;
  camera.hotPixels = 20;
  camera.deadClusters = 2;
  return camera;
}

// Built once, on first use, and then shared as const by the pictures and by TrueLight. Both must
// see the same wall, or the comparison would measure the difference between two walls.
const sim::Wall& SmallWall() {
  static const sim::Wall wall = [] {
    sim::Wall w;
    sim::WallSettings settings;
    settings.cabinetCount = kCabinets;
    w.reset(settings);
    return w;
  }();
  return wall;
}

// The reference for a reading: the light the simulated wall emits for this module at the pattern's
// drive, taken from the wall itself and not through the camera.
calibration::Xyz TrueLight(const calibration::ModuleId& id, const calibration::Pattern& p) {
  const sim::Xyz t = SmallWall().emitted(id.cabinet, id.module, {p.drive.red, p.drive.green, p.drive.blue});
  return {t.X, t.Y, t.Z};
}

// Luminance errors are relative, so 0.01 is 1 %, while the chromaticity error is an absolute
// difference in x or y.
struct Errors {
  double meanLuminance = 0;  // relative, over every module and pattern
  double maxLuminance = 0;
  double maxChromaticity = 0;  // x or y
};

// Pass a pattern as only to restrict the comparison to it; null compares all of kPatterns. An
// extraction without modules gives errors of 0, which would pass an upper limit, so check ok()
// before relying on one.
Errors Against(const Extraction& extraction, const calibration::Pattern* only = nullptr) {
  Errors e;
  int n = 0;
  for (const ModuleReading& m : extraction.modules) {
    for (const calibration::Pattern& p : calibration::kPatterns) {
      if (only != nullptr && only->reading != p.reading) continue;
      const calibration::Xyz t = TrueLight(m.id, p);
      // The pattern carries a pointer to the member of readings that belongs to it, which pairs
      // each reading with the right drive. The same pointer identifies the pattern in the filter
      // above.
      const calibration::Xyz& r = m.readings.*p.reading;
      const double error = std::abs(r.Y / t.Y - 1);
      e.meanLuminance += error;
      e.maxLuminance = std::max(e.maxLuminance, error);
      const calibration::Chromaticity tc = calibration::ToChromaticity(t), rc = calibration::ToChromaticity(r);
      e.maxChromaticity = std::max({e.maxChromaticity, std::abs(tc.x - rc.x), std::abs(tc.y - rc.y)});
      ++n;
    }
  }
  // With nothing compared n is 0, and the divisor 1 keeps the mean at 0 instead of not a number.
  e.meanLuminance /= std::max(1, n);
  return e;
}

// The ASSERT lines need a void function and leave only this one: after a failure here the calling
// test still goes on.
void Take(const sim::CameraSettings& camera, const std::string& folder, PictureFormat format = PictureFormat::Tiff) {
  const wallctl::PicturesWritten written = wallctl::TakePictures(SmallWall(), camera, kCabinets, kColumns, folder, format);
  ASSERT_EQ(written.error, "");
  ASSERT_EQ(written.files.size(), 6u);
}

// Removes the target first, so that files from an earlier run cannot stand in for one that a test
// takes away, such as the flat picture.
void CopyFolder(const std::string& from, const std::string& to) {
  std::filesystem::remove_all(to);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
}

// Returns a value, so it can't use ASSERT: a failed read is recorded and the caller goes on with
// whatever picture came back. The explicit move is needed because a member of a local variable is
// not moved by a plain return.
XyzPicture Read(const std::string& path) {
  PictureRead read = ReadPicture(path);
  EXPECT_TRUE(read.ok()) << read.error;
  return std::move(read.picture);
}

// A refusal must also leave the module list empty, so that no caller can take half an extraction
// for a result.
void ExpectRefused(const Extraction& extraction, const std::string& reason) {
  EXPECT_FALSE(extraction.ok());
  EXPECT_NE(extraction.error.find(reason), std::string::npos) << extraction.error;
  EXPECT_TRUE(extraction.modules.empty());
}

class ExtractionFormat : public ::testing::TestWithParam<PictureFormat> {};

TEST_P(ExtractionFormat, ReadsEveryModuleWithinTheDocumentedError) {
  // The extension in the folder name keeps the pictures of the two formats apart.
  const std::string folder = std::string("every-") + std::string(ExtensionOf(GetParam()));
  Take(SmallCamera(), folder, GetParam());
  const Extraction extraction = ExtractFolder(folder, kLayout);
  ASSERT_TRUE(extraction.ok()) << extraction.error;
  ASSERT_EQ(extraction.modules.size(), std::size_t{kCabinets * 24});
  // Modules come in order of cabinet, then module, 24 to a cabinet: index 29 is 1 * 24 + 5, so
  // cabinet 1, module 5. Other tests index the list by this rule.
  EXPECT_EQ(extraction.modules[29].id, (calibration::ModuleId{1, 5}));
  for (const ModuleReading& m : extraction.modules) {
    EXPECT_EQ(m.damage, "") << m.id.cabinet << ":" << m.id.module;
    EXPECT_GT(m.quality.used, 0.8 * m.quality.pixels);
    EXPECT_LT(m.quality.spread, 0.02);
  }
  const Errors e = Against(extraction);
  EXPECT_LE(e.meanLuminance, 0.003);
  EXPECT_LE(e.maxLuminance, 0.01);
  EXPECT_LE(e.maxChromaticity, 0.001);
  EXPECT_NEAR(extraction.wall.rollDegrees, SmallCamera().rollDegrees, 0.5);
}

// The extension serves as the test's name, which must be letters and digits; it has no leading
// dot.
INSTANTIATE_TEST_SUITE_P(Formats, ExtractionFormat, ::testing::Values(PictureFormat::Tiff, PictureFormat::Exr),
                         [](const auto& info) { return std::string(ExtensionOf(info.param)); });

struct Geometry {
  const char* name;
  double yaw, pitch, roll;
  const char* refusal;  // empty: found
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the struct's raw
// bytes.
void PrintTo(const Geometry& g, std::ostream* out) { *out << g.name; }

class ExtractionGeometry : public ::testing::TestWithParam<Geometry> {};

// Turned within ±15° about one axis or ±10° about both, rolled within ±5°,
// the wall is found; a camera rolled or turned further is refused.
TEST_P(ExtractionGeometry, FoundWithinTheRangeAndRefusedBeyond) {
  const Geometry& g = GetParam();
  sim::CameraSettings camera = SmallCamera();
  camera.yawDegrees = g.yaw;
  camera.pitchDegrees = g.pitch;
  camera.rollDegrees = g.roll;
  Take(camera, g.name);
  const Extraction extraction = ExtractFolder(g.name, kLayout);
  if (std::string(g.refusal).empty()) {
    ASSERT_TRUE(extraction.ok()) << extraction.error;
    const Errors e = Against(extraction);
    EXPECT_LE(e.maxLuminance, 0.01);
    EXPECT_LE(e.maxChromaticity, 0.001);
  } else {
    ExpectRefused(extraction, g.refusal);
  }
}

// The name is both the test's name and its picture folder, so it must be unique and alphanumeric.
// The two rolls lie on either side of the ±7° that the refusal states: 5 is found, 10 is refused.
INSTANTIATE_TEST_SUITE_P(Range, ExtractionGeometry,
                         ::testing::Values(Geometry{"straight", 0, 0, 0, ""}, Geometry{"turned", 15, 0, 0, ""},
                                           Geometry{"tilted", 0, -15, 0, ""}, Geometry{"rolled", 0, 0, 5, ""},
                                           Geometry{"everything", -10, 10, -5, ""},
                                           Geometry{"rolledTooFar", 0, 0, 10, "beyond ±7°; level the camera"},
                                           Geometry{"tiltedTooFar", 0, 35, 0, "too steep an angle"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each case spoils one thing and expects the message for that one. The sound pictures are taken
// once and altered only in copies, so no fault carries over into the next case.
TEST(Extraction, RefusesAWallItCannotRead) {
  sim::CameraSettings closeUp = SmallCamera();
  closeUp.fill = 1.2;
  Take(closeUp, "close-up");
  ExpectRefused(ExtractFolder("close-up", kLayout), "part of the wall lies outside the frame of white.tiff");

  Take(SmallCamera(), "pictures");
  // Four cabinets per row would make 4 * 4 = 16 module columns where the picture shows 12. The
  // rows would disagree too (3 * 6 = 18 against 24), but the message names the columns.
  ExpectRefused(ExtractFolder("pictures", {kCabinets, 4}),
                "the module grid found in white.tiff has 12 columns of modules where the wall's layout has 16");
  // Here the columns agree and only the rows differ: 24 / 3 = 8 cabinet rows of 6 modules make 48.
  ExpectRefused(ExtractFolder("pictures", {24, 3}),
                "the module grid found in white.tiff has 24 rows of modules where the wall's layout has 48");
  ExpectRefused(ExtractFolder("pictures", {10, 3}), "10 cabinets do not fill rows of 3");

  CopyFolder("pictures", "dark-white");
  // The black picture under the white one's name has the right size and format but shows no lit
  // wall to find.
  std::filesystem::copy_file("pictures/black.tiff", "dark-white/white.tiff", std::filesystem::copy_options::overwrite_existing);
  ExpectRefused(ExtractFolder("dark-white", kLayout), "the wall is not found in white.tiff");

  CopyFolder("pictures", "small-red");
  XyzPicture small(320, 180);
  ASSERT_EQ(WritePicture("small-red/red.tiff", small), "");
  ExpectRefused(ExtractFolder("small-red", kLayout),
                "small-red/red.tiff: 320 x 180 pixels where the dark frame has 640 x 360");

  CopyFolder("pictures", "no-flat");
  std::filesystem::remove("no-flat/flat.tiff");
  ExpectRefused(ExtractFolder("no-flat", kLayout), "no-flat: no flat picture (flat.tiff or flat.exr)");

  CopyFolder("pictures", "zero-flat");
  XyzPicture flat = Read("zero-flat/flat.tiff");
  // One channel of one pixel at 0 is enough to refuse the whole flat field.
  flat.pixel(7, 3)[2] = 0;
  ASSERT_EQ(WritePicture("zero-flat/flat.tiff", flat), "");
  ExpectRefused(ExtractFolder("zero-flat", kLayout), "zero-flat/flat.tiff: pixel (7, 3) is 0 or less");
}

// The interior pixels' centre of a module, in the picture.
struct Spot {
  int x = 0, y = 0;
};
// Takes a position in modules counted over the whole wall, not within a cabinet. Adding 0.5 aims
// at the module's middle, and the casts cut the result to a whole pixel.
Spot CentreOf(const FoundWall& wall, int column, int row) {
  const Point p = wall.at(column + 0.5, row + 0.5);
  return {static_cast<int>(p.x), static_cast<int>(p.y)};
}

// Extracts the same folder before and after spoiling one module's white picture. The camera has no
// defects of its own here, so any change comes from the pixels altered below.
TEST(Extraction, HotPixelsAndADeadClusterDoNotMoveAReading) {
  sim::CameraSettings clean = SmallCamera();
  clean.hotPixels = 0;
  clean.deadClusters = 0;
  Take(clean, "clean");
  const Extraction before = ExtractFolder("clean", kLayout);
  ASSERT_TRUE(before.ok()) << before.error;

  // Module 9 of cabinet 4 (column 1 row 2 of the cabinet at column 1, row 1):
  // a dead 3 x 3 cluster at its centre and three hot pixels beside it, in white.
  const int index = 4 * 24 + 9;
  // Cabinet 4 starts at module column 4 % 3 * 4 = 4 and row 4 / 3 * 6 = 6; module 9 adds 9 % 4 = 1
  // and 9 / 4 = 2, which gives column 5, row 8.
  const Spot at = CentreOf(before.wall, 4 + 1, 6 + 2);
  XyzPicture white = Read("clean/white.tiff");
  const XyzPicture dark = Read("clean/black.tiff");
  double naive = 0;
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      for (int c = 0; c < kChannels; ++c) white.pixel(at.x + dx, at.y + dy)[c] = dark.pixel(at.x + dx, at.y + dy)[c];
    }
  }
  // These pixels lie two rows above the centre, outside the 3 x 3 cluster, so 9 + 3 = 12 different
  // pixels are spoiled. naive sums the added light, 15000 in all, to show what a plain mean would
  // take in.
  for (const int dx : {-2, 2, 3}) {
    for (int c = 0; c < kChannels; ++c) white.pixel(at.x + dx, at.y - 2)[c] += 5000;
    naive += 5000;
  }
  ASSERT_EQ(WritePicture("clean/white.tiff", white), "");
  const Extraction after = ExtractFolder("clean", kLayout);
  ASSERT_TRUE(after.ok()) << after.error;

  const ModuleReading& was = before.modules[index];
  const ModuleReading& now = after.modules[index];
  EXPECT_EQ(now.damage, "");
  // All 12 spoiled pixels must be among those left out, on top of the ones left out before.
  EXPECT_LE(now.quality.used, was.quality.used - 12);
  // The module's noise: the standard error of its mean (the pixels left
  // out draw the mean by up to about twice that).
  const double noise = was.quality.spread * was.readings.white.Y / std::sqrt(was.quality.used);
  EXPECT_LE(std::abs(now.readings.white.Y - was.readings.white.Y), 2 * noise);
  EXPECT_NEAR(now.readings.white.Y / TrueLight(now.id, calibration::kPatterns[0]).Y, 1, 0.003);
  // A plain mean would have moved by many times that.
  EXPECT_GT(naive / was.quality.pixels, 20 * noise);
  // The other modules must match exactly, not nearly: the spoiled pixels may neither shift the
  // grid that is found nor reach a neighbour's reading.
  for (std::size_t m = 0; m < after.modules.size(); ++m) {
    if (static_cast<int>(m) == index) continue;
    EXPECT_EQ(after.modules[m].readings.white.Y, before.modules[m].readings.white.Y);
  }
}

TEST(Extraction, AppliesTheFlatFieldAndTheDarkFrame) {
  Take(SmallCamera(), "corrected");
  const Extraction corrected = ExtractFolder("corrected", kLayout);
  ASSERT_TRUE(corrected.ok()) << corrected.error;
  EXPECT_LE(Against(corrected).maxLuminance, 0.01);

  // Without its flat field every reading is low by the lens fall-off there.
  CopyFolder("corrected", "no-flat-field");
  XyzPicture uniform = Read("corrected/flat.tiff");
  // Copied before the next line overwrites uniform, because the real fall-off is the expected
  // value further down.
  const XyzPicture falloff = uniform;
  std::fill(uniform.samples.begin(), uniform.samples.end(), 1.0f);
  ASSERT_EQ(WritePicture("no-flat-field/flat.tiff", uniform), "");
  const Extraction unflat = ExtractFolder("no-flat-field", kLayout);
  ASSERT_TRUE(unflat.ok()) << unflat.error;
  EXPECT_GT(Against(unflat).maxLuminance, 0.03);
  for (const ModuleReading& m : unflat.modules) {
    // Turns cabinet and module into wall-wide positions. For cabinet 7, module 9: column 7 % 3 * 4
    // + 9 % 4 = 5, row 7 / 3 * 6 + 9 / 4 = 14.
    const int column = m.id.cabinet % kColumns * 4 + m.id.module % 4;
    const int row = m.id.cabinet / kColumns * 6 + m.id.module / 4;
    const Spot at = CentreOf(unflat.wall, column, row);
    const double white = TrueLight(m.id, calibration::kPatterns[0]).Y;
    // An uncorrected reading should be the true light times the fall-off at that spot, so their
    // ratio is compared with the flat picture's Y at the module's centre.
    EXPECT_NEAR(m.readings.white.Y / white, falloff.pixel(at.x, at.y)[1], 0.01) << m.id.cabinet << ":" << m.id.module;
  }

  // Without its dark frame every reading is high by the dark offset: blue's most.
  CopyFolder("corrected", "no-dark-frame");
  // The replacement keeps the size of the other pictures, as a mismatch would be refused before
  // any reading is made.
  ASSERT_EQ(WritePicture("no-dark-frame/black.tiff", XyzPicture(640, 360)), "");
  const calibration::Pattern& blue = calibration::kPatterns[3];
  // A failed extraction would give a mean of 0 and so fail this lower limit as well, which is why
  // ok() is not checked first.
  EXPECT_GT(Against(ExtractFolder("no-dark-frame", kLayout), &blue).meanLuminance, 0.015);
  EXPECT_LT(Against(corrected, &blue).meanLuminance, 0.003);
}

TEST(Extraction, NamesAModuleTooDamagedToRead) {
  Take(SmallCamera(), "damaged");
  const Extraction whole = ExtractFolder("damaged", kLayout);
  ASSERT_TRUE(whole.ok()) << whole.error;
  // Module 0 of cabinet 7 goes dark in white: a failed module.
  const int column = 7 % kColumns * 4, row = 7 / kColumns * 6;
  XyzPicture white = Read("damaged/white.tiff");
  const XyzPicture dark = Read("damaged/black.tiff");
  // Stays 5 % inside the module's edges, so that the darkened rectangle does not spill into its
  // neighbours, which must remain undamaged.
  const Point from = whole.wall.at(column + 0.05, row + 0.05), to = whole.wall.at(column + 0.95, row + 0.95);
  for (int y = static_cast<int>(from.y); y <= static_cast<int>(to.y); ++y) {
    for (int x = static_cast<int>(from.x); x <= static_cast<int>(to.x); ++x) {
      for (int c = 0; c < kChannels; ++c) white.pixel(x, y)[c] = dark.pixel(x, y)[c];
    }
  }
  ASSERT_EQ(WritePicture("damaged/white.tiff", white), "");
  const Extraction extraction = ExtractFolder("damaged", kLayout);
  // One failed module does not refuse the wall: the extraction succeeds and the fault is told in
  // that module's damage text alone.
  ASSERT_TRUE(extraction.ok()) << extraction.error;
  for (const ModuleReading& m : extraction.modules) {
    if (m.id == calibration::ModuleId{7, 0}) {
      EXPECT_NE(m.damage.find("it is dark in white"), std::string::npos) << m.damage;
    } else {
      EXPECT_EQ(m.damage, "") << m.id.cabinet << ":" << m.id.module;
    }
  }
}

}  // namespace
}  // namespace pictures
