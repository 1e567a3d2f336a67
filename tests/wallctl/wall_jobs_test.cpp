// connect, status, the display switches and raw registers through wallctl.
#include <gtest/gtest.h>

#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

TEST_F(WallctlTest, ConnectFindsTheBridgeAndTheScreen) {
  const auto result = wallctl({"--json", "connect"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.json()["bridge"], true);
  EXPECT_EQ(result.json()["screenAnswers"], true);
}

TEST_F(WallctlTest, ConnectWithoutScreen) {
  ASSERT_EQ(wallctl({"sim", "reset", "--cabinets", "0"}).exitCode, 0);
  const auto result = wallctl({"connect"});
  EXPECT_EQ(result.exitCode, 4);
  EXPECT_NE(result.err.find("screen does not answer"), std::string::npos) << result.err;
}

TEST_F(WallctlTest, StatusListsTheCabinetsThatAnswer) {
  const auto reset = wallctl({"sim", "reset", "--cabinets", "40", "--missing", "7,3"});
  ASSERT_EQ(reset.exitCode, 0) << reset.err;
  const auto result = wallctl({"--json", "status"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto json = result.json();
  EXPECT_EQ(json["cabinetsAnswering"].size(), 38u);
  EXPECT_EQ(json["cabinetsAnswering"][3], 4);
  EXPECT_TRUE(json["eepromVersion"].is_null());
  EXPECT_NE(wallctl({"status"}).out.find("cabinets answering: 38 (0-2, 4-6, 8-39)"), std::string::npos);
}

TEST_F(WallctlTest, SimResetRefusesMissingCabinetsOutsideTheWall) {
  const auto result = wallctl({"sim", "reset", "--cabinets", "10", "--missing", "12"});
  EXPECT_EQ(result.exitCode, 2) << result.err;
}

struct Switch {
  const char* name;
  std::vector<std::string> args;
  int reg;
  int value;
};

void PrintTo(const Switch& row, std::ostream* out) { *out << row.name; }

class DisplaySwitchTest : public WallctlTest, public ::testing::WithParamInterface<Switch> {};

TEST_P(DisplaySwitchTest, WritesTheRegisterOfAllCabinets) {
  ASSERT_EQ(wallctl(GetParam().args).exitCode, 0);
  const sim::Wall& saved = savedWall();
  EXPECT_EQ(saved.cabinet(0).reg(GetParam().reg), GetParam().value);
  EXPECT_EQ(saved.cabinet(95).reg(GetParam().reg), GetParam().value);
}

INSTANTIATE_TEST_SUITE_P(Wallctl, DisplaySwitchTest,
                         ::testing::Values(Switch{"CorrectionOn", {"display", "correction", "on"}, 85, 1},
                                           Switch{"PixelOn", {"display", "pixel", "on"}, 68, 1},
                                           Switch{"CabinetIdOn", {"display", "id", "on"}, 35, 1},
                                           Switch{"ApplyAll", {"display", "apply"}, 388, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WallctlTest, DisplaySwitchOff) {
  ASSERT_EQ(wallctl({"display", "id", "on"}).exitCode, 0);
  ASSERT_EQ(wallctl({"display", "id", "off"}).exitCode, 0);
  EXPECT_EQ(savedWall().cabinet(10).reg(35), 0);
}

TEST_F(WallctlTest, ApplyOnOneCabinet) {
  ASSERT_EQ(wallctl({"display", "apply", "--cabinet", "6"}).exitCode, 0);
  EXPECT_EQ(savedWall().cabinet(6).applyCount(), 1);
  EXPECT_EQ(savedWall().cabinet(5).applyCount(), 0);
}

TEST_F(WallctlTest, RegisterWrittenThenRead) {
  const auto write = wallctl({"--trace", "register", "write", "3", "0x52", "0x0102"});
  ASSERT_EQ(write.exitCode, 0) << write.err;
  EXPECT_NE(write.out.find(sim::Format(sim::Write(2 * (16 + 3), 0x52, 0x0102))), std::string::npos) << write.out;
  const auto read = wallctl({"--json", "register", "read", "3", "82"});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  EXPECT_EQ(read.json()["value"], 0x0102);
  EXPECT_EQ(savedWall().cabinet(4).reg(0x52), 0);
}

}  // namespace
}  // namespace walltest
