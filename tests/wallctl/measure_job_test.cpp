// The measure job through wallctl on the simulated wall: the file it writes
// (readings, the gains they were taken at, the cabinets read), the noise of
// each reading and its mean, and the walls it leaves in part or refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

constexpr int kCabinets = 4;
constexpr int kPatterns = 4;

struct Row {
  double X = 0, Y = 0, Z = 0;
  sim::Gains gains;
};
using Key = std::tuple<int, int, std::string>;  // cabinet, module, pattern

// The rows of a measurement file with gain columns; a row it cannot read is a
// test failure.
std::map<Key, Row> RowsOf(const std::string& path) {
  std::istringstream text(ReadFile(path));
  std::string line;
  std::getline(text, line);
  EXPECT_EQ(line, "cabinet,module,pattern,X,Y,Z,gainRed,gainGreen,gainBlue");
  std::map<Key, Row> rows;
  while (std::getline(text, line)) {
    int cabinet = 0, module = 0;
    char pattern[8] = {};
    Row r;
    const int read = std::sscanf(line.c_str(), "%d,%d,%7[a-z],%lf,%lf,%lf,%d,%d,%d", &cabinet, &module, pattern, &r.X,
                                 &r.Y, &r.Z, &r.gains.red, &r.gains.green, &r.gains.blue);
    EXPECT_EQ(read, 9) << line;
    rows[{cabinet, module, pattern}] = r;
  }
  return rows;
}

sim::Drive DriveOf(const std::string& pattern) {
  return {pattern == "white" || pattern == "red" ? 1.0 : 0, pattern == "white" || pattern == "green" ? 1.0 : 0,
          pattern == "white" || pattern == "blue" ? 1.0 : 0};
}

// The root mean square of each reading's luminance against the light the
// wall shows, relative.
double LuminanceSpread(const std::map<Key, Row>& rows, const sim::Wall& wall) {
  double sum = 0;
  for (const auto& [key, row] : rows) {
    const auto& [cabinet, module, pattern] = key;
    const double truth = wall.emitted(cabinet, module, DriveOf(pattern)).Y;
    sum += std::pow(row.Y / truth - 1, 2);
  }
  return std::sqrt(sum / static_cast<double>(rows.size()));
}

class MeasureJobTest : public WallctlTest {
 protected:
  void SetUp() override {
    WallctlTest::SetUp();
    saveWall({.cabinetCount = kCabinets});
  }
};

// A real instrument's noise differs per reading: so does the simulated one's,
// taken on from the reading counter in the wall's state file.
TEST_F(MeasureJobTest, TwoMeasuresDifferAndARunRepeatsFromItsState) {
  ASSERT_EQ(wallctl({"measure", "--seed", "4", "-o", "a.csv"}).exitCode, 0);
  std::filesystem::copy_file(kStateFile, "after-a.txt");
  ASSERT_EQ(wallctl({"measure", "--seed", "4", "-o", "b.csv"}).exitCode, 0);
  std::filesystem::copy_file("after-a.txt", kStateFile, std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(wallctl({"measure", "--seed", "4", "-o", "again.csv"}).exitCode, 0);

  const std::map<Key, Row> a = RowsOf("a.csv");
  const std::map<Key, Row> b = RowsOf("b.csv");
  ASSERT_EQ(a.size(), b.size());
  for (const auto& [key, row] : a) EXPECT_NE(row.Y, b.at(key).Y);
  EXPECT_EQ(ReadFile("again.csv"), ReadFile("b.csv"));
}

TEST_F(MeasureJobTest, FileHoldsTheGainsEachModuleWasReadAt) {
  ASSERT_EQ(wallctl({"cabinet", "set", "1", "10", "20", "30"}).exitCode, 0);
  ASSERT_EQ(wallctl({"module", "set", "2", "5", "100", "90", "80", "--apply"}).exitCode, 0);
  // Stored but not taken up: the screen still shows the gains before.
  ASSERT_EQ(wallctl({"module", "set", "2", "6", "60", "50", "40"}).exitCode, 0);

  const auto result = wallctl({"--json", "measure", "--noise", "0", "-o", "m.csv"});

  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::map<Key, Row> rows = RowsOf("m.csv");
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kCabinets * 24 * kPatterns));
  const sim::Wall& wall = savedWall();
  for (const auto& [key, row] : rows) {
    const auto& [cabinet, module, pattern] = key;
    const sim::Gains expected = cabinet == 1                    ? sim::Gains{10, 20, 30}
                                : cabinet == 2 && module == 5 ? sim::Gains{100, 90, 80}
                                                              : sim::Gains{127, 127, 127};
    EXPECT_EQ(row.gains, expected) << cabinet << ":" << module;
    EXPECT_NEAR(row.Y, wall.emitted(cabinet, module, DriveOf(pattern)).Y, 1e-9);
  }
  EXPECT_EQ(result.json()["cabinetsMeasured"], (std::vector<int>{0, 1, 2, 3}));
}

// N readings a pattern, averaged: the noise falls as 1/√N (a quarter for 16).
TEST_F(MeasureJobTest, RepeatAveragesTheNoiseDown) {
  ASSERT_EQ(wallctl({"measure", "-o", "once.csv"}).exitCode, 0);
  const auto result = wallctl({"measure", "--repeat", "16", "-o", "mean.csv"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("(each the mean of 16 readings)"), std::string::npos) << result.out;

  const sim::Wall& wall = savedWall();
  const double once = LuminanceSpread(RowsOf("once.csv"), wall);
  const double mean = LuminanceSpread(RowsOf("mean.csv"), wall);
  EXPECT_NEAR(once, 0.002, 0.0003);
  EXPECT_NEAR(mean / once, 0.25, 0.05);
}

TEST_F(MeasureJobTest, CabinetsListMeasuresThoseAlone) {
  const auto result = wallctl({"--json", "measure", "--cabinets", "3,1", "-o", "part.csv"});

  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::map<Key, Row> rows = RowsOf("part.csv");
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(2 * 24 * kPatterns));
  for (const auto& [key, row] : rows) EXPECT_TRUE(std::get<0>(key) == 1 || std::get<0>(key) == 3);
  EXPECT_EQ(result.json()["cabinetsMeasured"], (std::vector<int>{1, 3}));
  EXPECT_EQ(result.json()["cabinets"], 2);
}

// A cabinet that does not answer still shows light, but its gains cannot be
// known: its readings would mislead, so it is left out and named.
TEST_F(MeasureJobTest, SilentCabinetIsLeftOutAndNamed) {
  sim::Wall& wall = savedWall();
  wall.setCabinetPresent(2, false);
  ASSERT_TRUE(wall.save(kStateFile));

  const auto result = wallctl({"measure", "-o", "m.csv"});

  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("72 modules in 3 cabinets (0-1, 3)"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("cabinet 2 does not answer: left out of the file"), std::string::npos) << result.out;
  const std::map<Key, Row> rows = RowsOf("m.csv");
  EXPECT_EQ(rows.size(), static_cast<std::size_t>(3 * 24 * kPatterns));
  for (const auto& [key, row] : rows) EXPECT_NE(std::get<0>(key), 2);
}

// The backup and the calibration record hold cabinets 0 to 95: a wall past
// them is measured only in a part within them, never cut short silently.
TEST_F(MeasureJobTest, WallPast96CabinetsIsTakenOnlyWithinThem) {
  saveWall({.cabinetCount = 100});

  const auto whole = wallctl({"measure", "-o", "m.csv"});
  EXPECT_EQ(whole.exitCode, 2);
  EXPECT_NE(whole.err.find("the wall has cabinets up to 99, past the 96 cabinets (0-95) that a backup holds; give "
                           "--cabinets within them"),
            std::string::npos)
      << whole.err;
  EXPECT_FALSE(std::filesystem::exists("m.csv"));

  const auto part = wallctl({"--json", "measure", "--cabinets", "94-95", "-o", "m.csv"});
  ASSERT_EQ(part.exitCode, 0) << part.err;
  EXPECT_EQ(part.json()["cabinetsMeasured"], (std::vector<int>{94, 95}));
}

struct RefusedRow {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  const char* message;
};

class MeasureRefusedTest : public MeasureJobTest, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(MeasureRefusedTest, SaysWhyAndWritesNoFile) {
  std::vector<std::string> args{"measure", "-o", "m.csv"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const auto result = wallctl(args);
  EXPECT_EQ(result.exitCode, GetParam().exitCode);
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists("m.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Wallctl, MeasureRefusedTest,
    ::testing::Values(
        RefusedRow{"ModuleInACabinetList", {"--cabinets", "1,2:3"}, 2, "--cabinets: '2:3' names a module"},
        RefusedRow{"CabinetPastTheBackup", {"--cabinets", "90-96"}, 2, "--cabinets: '90-96': 96 is outside cabinets 0..95"},
        RefusedRow{"NoneOfTheListAnswers", {"--cabinets", "6-7"}, 4, "none of cabinets 6-7 answers"},
        RefusedRow{"RepeatZero", {"--repeat", "0"}, 2, "--repeat"},
        RefusedRow{"RepeatPastTheMost", {"--repeat", "65"}, 2, "--repeat"}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace walltest
