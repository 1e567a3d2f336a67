// A wall measured through the simulated imaging colorimeter with wallctl:
// measure --pictures, extract, calibrate --pictures and picture registration.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "calibration/Colour.h"
#include "calibration/Patterns.h"
#include "calibration/files/MeasurementFile.h"
#include "calibration/pictures/Extraction.h"
#include "calibration/pictures/PictureFile.h"
#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

constexpr int kCabinets = 8;  // one row of 8 before the camera

// Every test here starts from a saved wall of kCabinets cabinets, 192 modules at 24 each, which
// the wallctl runs then work on.
class CameraJobsTest : public WallctlTest {
 protected:
  void SetUp() override {
    WallctlTest::SetUp();
    saveWall({.cabinetCount = kCabinets});
  }
};

// Reads a measurement file against the wall's cabinet count. The leftOut list names cabinets the
// file is expected to lack. A read error is reported without stopping the test, so callers check
// the number of modules themselves.
measurements::Measurements Read(const std::string& path, std::vector<int> leftOut = {}) {
  measurements::MeasurementRead read = measurements::ReadMeasurementFile(path, {kCabinets, std::move(leftOut)});
  EXPECT_TRUE(read.ok()) << read.error;
  return std::move(read.measurements);
}

// The parameter is both the value of --picture-format and the extension of the picture files.
class PictureFormatTest : public CameraJobsTest, public ::testing::WithParamInterface<std::string> {};

// The file extracted from the pictures is the one the per-module instrument
// writes, within the documented error, with the gains the wall held.
TEST_P(PictureFormatTest, PicturesGiveTheFileMeasureWrites) {
  // Cabinet 2 gets three different gains while the others are expected at 127, so mixed-up
  // cabinets or channels, or gains that were not taken from the wall, show up in the takenAt
  // check.
  ASSERT_EQ(wallctl({"--yes", "cabinet", "set", "2", "100", "110", "120"}).exitCode, 0);
  const auto taken = wallctl({"--json", "measure", "--pictures", "pics", "--picture-format", GetParam()});
  ASSERT_EQ(taken.exitCode, 0) << taken.err;
  const std::string e = "." + GetParam();
  // JSON arrays compare in order, so the sequence of the files is part of the check, with
  // gains.txt last.
  EXPECT_EQ(taken.json()["files"], nlohmann::json({"white" + e, "red" + e, "green" + e, "blue" + e, "black" + e,
                                                    "flat" + e, "gains.txt"}));
  const auto extracted = wallctl({"--json", "extract", "pics", "-o", "pictures.csv"});
  ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
  EXPECT_EQ(extracted.json()["modules"], kCabinets * 24);
  EXPECT_EQ(extracted.json()["damaged"], nlohmann::json::array());
  // The same wall measured without noise serves as the truth. Nothing may change the wall between
  // the pictures and this run, or the two files would describe different states.
  ASSERT_EQ(wallctl({"measure", "--noise", "0", "-o", "exact.csv"}).exitCode, 0);

  const measurements::Measurements pictures = Read("pictures.csv");
  const measurements::Measurements exact = Read("exact.csv");
  ASSERT_EQ(pictures.modules.size(), exact.modules.size());
  double sum = 0;
  int n = 0;
  for (std::size_t i = 0; i < exact.modules.size(); ++i) {
    const measurements::ModuleMeasurement& p = pictures.modules[i];
    // Modules are paired by index, so the ids must agree before the readings of a pair mean
    // anything.
    ASSERT_EQ(p.id, exact.modules[i].id);
    const calibration::Gains expected = p.id.cabinet == 2 ? calibration::Gains{100, 110, 120} : calibration::Gains{127, 127, 127};
    EXPECT_EQ(p.takenAt, expected);
    // Each pattern carries a pointer to its member of the readings, which picks the same colour
    // out of both files.
    for (const calibration::Pattern& pattern : calibration::kPatterns) {
      const calibration::Xyz& read = p.readings.*pattern.reading;
      const calibration::Xyz& truth = exact.modules[i].readings.*pattern.reading;
      // The error is relative: a reading of 100.5 against a truth of 100 gives 0.005, within the
      // limit of 0.01 for a single module. Chromaticity below is compared by absolute difference
      // instead.
      const double error = std::abs(read.Y / truth.Y - 1);
      EXPECT_LE(error, 0.01) << p.id.cabinet << ":" << p.id.module << " " << pattern.name;
      const calibration::Chromaticity r = calibration::ToChromaticity(read), t = calibration::ToChromaticity(truth);
      EXPECT_NEAR(r.x, t.x, 0.001);
      EXPECT_NEAR(r.y, t.y, 0.001);
      sum += error;
      ++n;
    }
  }
  // The mean over all modules and patterns has a tighter limit than a single reading, 0.3 %
  // against 1 %, so an error shared by the whole wall fails even when each module passes.
  EXPECT_LE(sum / n, 0.003);
}

INSTANTIATE_TEST_SUITE_P(Formats, PictureFormatTest, ::testing::Values("tiff", "exr"));

TEST_F(CameraJobsTest, CalibrateFromPicturesEvensTheWall) {
  ASSERT_EQ(wallctl({"measure", "--pictures", "pics"}).exitCode, 0);
  const auto result = wallctl({"--yes", "--json", "calibrate", "--pictures", "pics"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  double low = INFINITY, high = 0, sum = 0;
  // The wall is fetched after calibrate has run, so the luminances below come from its result and
  // not from the pictures.
  const sim::Wall& wall = savedWall();
  for (int cabinet = 0; cabinet < kCabinets; ++cabinet) {
    for (int module = 0; module < sim::kModulesPerCabinet; ++module) {
      const double Y = wall.emitted(cabinet, module, {1, 1, 1}).Y;
      low = std::min(low, Y);
      high = std::max(high, Y);
      sum += Y;
    }
  }
  // The spread from darkest to brightest module is divided by the mean. With a low of 797, a high
  // of 804 and a mean of 800 it is 0.00875, which passes.
  EXPECT_LT((high - low) / (sum / (kCabinets * 24)), 0.01);
}

TEST_F(CameraJobsTest, RegistrationDrawsTheGridOverTheWhitePicture) {
  ASSERT_EQ(wallctl({"measure", "--pictures", "pics"}).exitCode, 0);
  const auto result = wallctl({"--json", "picture", "registration", "pics", "-o", "grid.png"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.json()["modules"], kCabinets * 24);
  EXPECT_EQ(result.json()["width"], 2048);
  const std::string png = ReadFile("grid.png");
  // The size is checked first because bytes 18 and 19 are indexed below. A PNG begins with a
  // non-letter byte, so its name starts at byte 1. The width fills bytes 16 to 19, and 2048 is 8 *
  // 256 + 0 in the last two; the casts keep bytes above 127 from turning negative.
  ASSERT_GT(png.size(), 24u);
  EXPECT_EQ(png.substr(1, 3), "PNG");
  // The width in the header chunk, big-endian.
  EXPECT_EQ(static_cast<unsigned char>(png[18]) * 256 + static_cast<unsigned char>(png[19]), 2048);
}

TEST_F(CameraJobsTest, AModuleTooDamagedToReadIsNamedAndItsCabinetLeftOut) {
  ASSERT_EQ(wallctl({"measure", "--pictures", "pics"}).exitCode, 0);
  // The extraction is run here only to learn where the modules lie in the picture, and it has to
  // happen while the white picture is still whole.
  const pictures::Extraction found = pictures::ExtractFolder("pics", {kCabinets, kCabinets});
  ASSERT_TRUE(found.ok()) << found.error;
  // Module 5 of cabinet 3 (column 1, row 1 of the fourth cabinet) shows nothing in white.
  pictures::XyzPicture white = pictures::ReadPicture("pics/white.tiff").picture;
  const pictures::XyzPicture dark = pictures::ReadPicture("pics/black.tiff").picture;
  // A cabinet is 4 modules wide, so cabinet 3 starts at column 12. Module 5 is 1 * 4 + 1, hence
  // column 13 and row 1. The two points are opposite corners of that module on the grid.
  const pictures::Point from = found.wall.at(12 + 1, 1), to = found.wall.at(12 + 2, 2);
  for (int y = static_cast<int>(from.y); y <= static_cast<int>(to.y); ++y) {
    for (int x = static_cast<int>(from.x); x <= static_cast<int>(to.x); ++x) {
      // The pixels are taken from the black picture and not set to zero, so the module looks just
      // as it does when unlit.
      for (int c = 0; c < pictures::kChannels; ++c) white.pixel(x, y)[c] = dark.pixel(x, y)[c];
    }
  }
  // An empty string means the picture was written. It replaces the white picture that extract
  // reads next.
  ASSERT_EQ(pictures::WritePicture("pics/white.tiff", white), "");

  const auto result = wallctl({"extract", "pics", "-o", "pictures.csv"});
  // A damaged module does not fail the run: it is named in the output and the rest of the wall is
  // still written.
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("module 3:5 is too damaged to read: it is dark in white"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("left out: cabinets 3"), std::string::npos) << result.out;
  const measurements::Measurements read = Read("pictures.csv", {3});
  // One unreadable module costs its whole cabinet, so 7 * 24 = 168 modules remain, not 191.
  EXPECT_EQ(read.modules.size(), std::size_t{(kCabinets - 1) * 24});
}

// A command that must be refused. In the rows below exit code 1 goes with folders that cannot be
// used and 2 with options that are wrong in themselves. The message need only occur somewhere in
// the error output.
struct BadFolder {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  const char* message;
};

void PrintTo(const BadFolder& row, std::ostream* out) { *out << row.name; }

class BadFolderTest : public CameraJobsTest, public ::testing::WithParamInterface<BadFolder> {};

TEST_P(BadFolderTest, RefusedWithTheReason) {
  ASSERT_EQ(wallctl({"measure", "--pictures", "pics"}).exitCode, 0);
  // Every row gets both folders, the complete one and a copy without its gains, so a row only has
  // to name the one it needs.
  std::filesystem::copy("pics", "no-gains");
  std::filesystem::remove("no-gains/gains.txt");
  const auto result = wallctl(GetParam().args);
  EXPECT_EQ(result.exitCode, GetParam().exitCode) << result.err;
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
  // A refused run must not leave an output file behind. This matters for the rows that pass
  // out.csv.
  EXPECT_FALSE(std::filesystem::exists("out.csv"));
}

// The pictures show 8 cabinets of 4 columns, 32 in all, while --width 4 lays out 4 * 4 = 16. The
// file m.csv is never created, so that refusal must come from the options alone. The function at
// the end names each test after its row, so names must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Folders, BadFolderTest,
    ::testing::Values(
        BadFolder{"NoFolder", {"extract", "absent", "-o", "out.csv"}, 1, "there is no picture folder absent"},
        BadFolder{"NoGains", {"extract", "no-gains", "-o", "out.csv"}, 1, "no-gains/gains.txt: cannot be read"},
        BadFolder{"OtherLayout", {"extract", "pics", "--width", "4", "-o", "out.csv"}, 1,
                  "has 32 columns of modules where the wall's layout has 16"},
        BadFolder{"CalibrateOtherLayout", {"--yes", "calibrate", "--pictures", "pics", "--width", "4"}, 1,
                  "has 32 columns of modules where the wall's layout has 16"},
        BadFolder{"PicturesAndFile", {"--yes", "calibrate", "--pictures", "pics", "--measurements", "m.csv"}, 2,
                  "--measurements excludes --pictures"},
        BadFolder{"OtherFormat", {"measure", "--pictures", "pics", "--picture-format", "png"}, 2, "--picture-format"},
        BadFolder{"PicturesOfSomeCabinets", {"measure", "--pictures", "some", "--cabinets", "0-3"}, 2,
                  "--cabinets excludes --pictures"},
        BadFolder{"FormatWithoutPictures", {"measure", "--picture-format", "exr", "-o", "out.csv"}, 2, "--pictures"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace walltest
