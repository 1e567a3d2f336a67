// The bus's own time and busy cabinets through wallctl: the bridge's timing
// set at sim reset, the job's bus time and hardware time in its JSON, and
// sim status's count of transfers that met a busy device.
#include <gtest/gtest.h>

#include "tests/sim/BridgeCalls.h"
#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

class BusTimeJobsTest : public WallctlTest {
 protected:
  nlohmann::json status() {
    const auto result = wallctl({"--json", "sim", "status"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.json();
  }
};

struct TimingCase {
  const char* name;
  std::vector<std::string> timing;  // sim reset's options
  long long busMs;
  long long hardwareMs;
};

class CabinetSetTimingTest : public BusTimeJobsTest, public ::testing::WithParamInterface<TimingCase> {};

// cabinet set on one cabinet makes 10 reads (6 bytes each: its answer
// checked, then the matrix saved) and 64 writes (5 bytes each); its waits
// are 2015 ms, the last 70 ms of them after its last transfer.
// At 1 ms + 90 us a byte: 10 x 1.54 + 64 x 1.45 = 108.2 ms of bus time.
// At 0.5 ms + 22.5 us a byte: 74 x 0.5 + 380 x 0.0225 = 45.55 ms.
TEST_P(CabinetSetTimingTest, JsonGivesTheBusTimeAndTheHardwareTime) {
  std::vector<std::string> reset{"--yes", "sim", "reset", "--cabinets", "4"};
  reset.insert(reset.end(), GetParam().timing.begin(), GetParam().timing.end());
  ASSERT_EQ(wallctl(reset).exitCode, 0);

  const auto result = wallctl({"--json", "cabinet", "set", "3", "64", "70", "80"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto json = result.json();
  EXPECT_EQ(json["waitMs"], 2015);
  EXPECT_EQ(json["budgetWaitMs"], 2015);
  EXPECT_EQ(json["budgetBusMs"], GetParam().busMs);
  EXPECT_EQ(json["budgetMs"], 2015 + GetParam().busMs);
  EXPECT_EQ(json["busMs"], GetParam().busMs);
  EXPECT_EQ(json["hardwareMs"], GetParam().hardwareMs);
  EXPECT_EQ(status()["busyAccesses"], 0);
}

INSTANTIATE_TEST_SUITE_P(Timings, CabinetSetTimingTest,
                         ::testing::Values(TimingCase{"Defaults", {}, 108, 2053},
                                           TimingCase{"FastModeHalfMs", {"--transfer-ms", "0.5", "--bus-khz", "400"},
                                                      46, 1991}),
                         walltest::RowName);

TEST_F(BusTimeJobsTest, StatusShowsTheTimingAndTheBusyCycles) {
  ASSERT_EQ(wallctl({"--yes", "sim", "reset", "--cabinets", "2", "--transfer-ms", "2.5", "--bus-khz", "1000"}).exitCode,
            0);
  const auto json = status();
  EXPECT_EQ(json["cabinets"], 2);
  EXPECT_EQ(json["transferMs"], 2.5);
  EXPECT_EQ(json["busKhz"], 1000);
  EXPECT_EQ(json["busyCycles"], true);
  EXPECT_EQ(json["busyAccesses"], 0);
  const auto text = wallctl({"sim", "status"});
  EXPECT_NE(text.out.find("bus: 1000 kHz, 2.5 ms per transfer"), std::string::npos) << text.out;
}

// A wall that met a transfer in a store says so, run after run.
TEST_F(BusTimeJobsTest, StatusCountsTheTransfersThatMetABusyCabinet) {
  saveWall({.cabinetCount = 2, .busyCycles = true});
  simtest::WriteWord(simtest::CabinetBus(1), 304, 1);
  simtest::WriteWord(simtest::CabinetBus(1), 141, 2);
  ASSERT_TRUE(wall().save(kStateFile));

  EXPECT_EQ(status()["busyAccesses"], 1);
  const auto text = wallctl({"sim", "status"});
  EXPECT_NE(text.out.find("transfers to a busy cabinet or EEPROM: 1"), std::string::npos) << text.out;
}

struct BadTiming {
  const char* name;
  std::vector<std::string> options;
  const char* message = "";  // what the refusal says, in plain numbers
};

class BadTimingTest : public BusTimeJobsTest, public ::testing::WithParamInterface<BadTiming> {};

TEST_P(BadTimingTest, IsRefusedAndNoWallIsWritten) {
  std::vector<std::string> reset{"--yes", "sim", "reset"};
  reset.insert(reset.end(), GetParam().options.begin(), GetParam().options.end());
  const auto result = wallctl(reset);
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(kStateFile));
}

INSTANTIATE_TEST_SUITE_P(Options, BadTimingTest,
                         ::testing::Values(BadTiming{"ZeroKhz", {"--bus-khz", "0"}},
                                           BadTiming{"TooFast", {"--bus-khz", "3401"}},
                                           BadTiming{"NegativeCost", {"--transfer-ms", "-1"}},
                                           BadTiming{"CostNotANumber", {"--transfer-ms", "nan"}},
                                           BadTiming{"CostTooHigh", {"--transfer-ms", "2000"},
                                                     "--transfer-ms: '2000' is not a number from 0 to 1000"},
                                           BadTiming{"TooManyCabinets", {"--cabinets", "200"},
                                                     "--cabinets: '200' is not a number from 0 to 112"}),
                         walltest::RowName);

// Calibrating page by page and restoring the kept backup, on a wall that
// holds its cabinets busy in their cycles: every wait covers its cycle.
TEST_F(BusTimeJobsTest, CalibrateAndRestoreMeetNoBusyCabinet) {
  ASSERT_EQ(wallctl({"--yes", "sim", "reset", "--cabinets", "4"}).exitCode, 0);
  const auto calibrate = wallctl({"--yes", "--json", "calibrate", "--noise", "0"});
  ASSERT_EQ(calibrate.exitCode, 0) << calibrate.err;
  EXPECT_EQ(status()["busyAccesses"], 0);
  const auto restore = wallctl({"--yes", "--json", "restore", "--from", calibrate.json()["backup"]});
  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  EXPECT_EQ(status()["busyAccesses"], 0);

  const auto json = restore.json();
  EXPECT_GT(json["busMs"].get<long long>(), 0);
  EXPECT_LE(json["hardwareMs"].get<long long>(), json["waitMs"].get<long long>() + json["busMs"].get<long long>());
  EXPECT_GE(json["hardwareMs"].get<long long>(), json["waitMs"].get<long long>());
}

}  // namespace
}  // namespace walltest
