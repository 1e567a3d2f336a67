// image build: the version texts it refuses, because the EEPROM's version
// check or the dump named after the text would refuse them later.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

// Each test writes a version text into version.json and lets wallctl build an image from it.
// Refused texts must give their reason and leave no file. Accepted ones go on to the EEPROM,
// through the version check and into a dump that must equal the built image. The rows of the two
// suites lie on either side of the same limits, so a change to a rule should move both.
struct RefusedVersion {
  const char* name;
  // A std::string, because one row has a NUL inside that would end a C string early.
  std::string version;
  const char* reason;
};

void PrintTo(const RefusedVersion& row, std::ostream* out) { *out << row.name; }

class RefusedVersionTest : public WallctlTest, public ::testing::WithParamInterface<RefusedVersion> {};

TEST_P(RefusedVersionTest, NamesTheReasonAndWritesNoImage) {
  // The JSON library escapes control characters, so the file stays valid JSON and the NUL reaches
  // the version check.
  std::ofstream("version.json") << nlohmann::json{{"version", GetParam().version}}.dump();
  const auto result = wallctl({"image", "build", "version.json", "version.bin"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("version.json: version"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(GetParam().reason), std::string::npos) << result.err;
  // A refusal must come before the output file is created.
  EXPECT_FALSE(std::filesystem::exists("version.bin"));
}

// The NUL row passes its length, 5, since the literal would otherwise be cut to V1. 239 is the
// first length refused, and 252 must give the same message. Device names count in either case,
// with an extension and with a trailing space.
INSTANTIATE_TEST_SUITE_P(
    Wallctl, RefusedVersionTest,
    ::testing::Values(RefusedVersion{"Empty", "", "it is empty"},
                      RefusedVersion{"NulInside", std::string("V1\0.0", 5), "control character"},
                      RefusedVersion{"Dot", ".", "dots only"}, RefusedVersion{"TwoDots", "..", "dots only"},
                      RefusedVersion{"Slash", "V1/0", "one of /"},
                      RefusedVersion{"Over238Characters", std::string(239, 'V'), "longer than 238"},
                      RefusedVersion{"Over251Characters", std::string(252, 'V'), "longer than 238"},
                      RefusedVersion{"Con", "CON", "reserves it for a device"},
                      RefusedVersion{"NulLowerCase", "nul", "reserves it for a device"},
                      RefusedVersion{"Com1", "COM1", "reserves it for a device"},
                      RefusedVersion{"Lpt9WithExtension", "LPT9.v2", "reserves it for a device"},
                      RefusedVersion{"AuxWithSpace", "Aux ", "reserves it for a device"}),
    [](const auto& info) { return std::string(info.param.name); });

struct TakenVersion {
  const char* name;
  std::string version;
};

void PrintTo(const TakenVersion& row, std::ostream* out) { *out << row.name; }

class TakenVersionTest : public WallctlTest, public ::testing::WithParamInterface<TakenVersion> {};

// Texts next to the refused ones that the version check and the dump take:
// built, written, checked and dumped under their own name.
TEST_P(TakenVersionTest, IsCheckedAndDumpedOnTheWall) {
  std::ofstream("version.json") << nlohmann::json{{"version", GetParam().version}}.dump();
  const auto built = wallctl({"image", "build", "version.json", "version.bin"});
  // The later steps all use version.bin, so the test stops if it was not built.
  ASSERT_EQ(built.exitCode, 0) << built.err;
  ASSERT_EQ(wallctl({"--yes", "eeprom", "write", "version.bin"}).exitCode, 0);
  EXPECT_EQ(wallctl({"eeprom", "version"}).exitCode, 0);
  const auto dump = wallctl({"eeprom", "dump"});
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  // The version text becomes the file name: 238 characters make a name of 242 with the extension.
  EXPECT_EQ(ReadFile("EEPROM/" + GetParam().version + ".bin"), ReadFile("version.bin"));
}

// Near misses of the refused rows: dots next to other characters, a name that merely begins with
// CON, COM0 beside COM1, and exactly 238 characters.
INSTANTIATE_TEST_SUITE_P(Wallctl, TakenVersionTest,
                         ::testing::Values(TakenVersion{"Dots", "V1..2."}, TakenVersion{"DeviceAsPrefix", "CONSOLE"},
                                           TakenVersion{"Com0", "COM0"}, TakenVersion{"Longest", std::string(238, 'V')}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace walltest
