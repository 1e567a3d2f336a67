// restore and calibrate through the binary, side by side by default and one
// cabinet after another with --one-at-a-time: what each cabinet receives,
// the time it takes, and a run stopped by SIGTERM or SIGHUP, which leaves
// every page old or new, names them and is finished by the next run.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

using namespace std::chrono_literals;

constexpr int kPages = 12;
const sim::Gains kBackedUp{10, 20, 30};
const sim::Gains kPresent{1, 2, 3};
// Page 0's words at kPresent: each module's gain in its half.
constexpr std::array<std::uint16_t, 3> kPresentPage0{1 * 128 + 1, 2 * 128 + 2, 3 * 128 + 3};

// The bridge calls of a --trace document by the bus address they went to
// ("write 0x20:141 = 30" under "0x20").
std::map<std::string, std::vector<std::string>> CallsByAddress(const nlohmann::json& json) {
  static const std::regex call("^(write|read) (0x[0-9a-f]+):");
  std::map<std::string, std::vector<std::string>> calls;
  for (const auto& line : json["trace"]) {
    const std::string text = line;
    std::smatch match;
    if (std::regex_search(text, match, call)) calls[match[2]].push_back(text);
  }
  return calls;
}

class SideBySideJobsTest : public WallctlTest {
 protected:
  // A backup of every cabinet at kBackedUp, the wall then at kPresent.
  void BackUpThenChange(const sim::WallSettings& settings) {
    saveWall(settings);
    ASSERT_EQ(wallctl({"--yes", "cabinet", "set", "all", "10", "20", "30"}).exitCode, 0);
    ASSERT_EQ(wallctl({"backup"}).exitCode, 0);
    ASSERT_EQ(wallctl({"--yes", "cabinet", "set", "all", "1", "2", "3"}).exitCode, 0);
  }

  long long busyAccesses() { return wallctl({"--json", "sim", "status"}).json()["busyAccesses"]; }
};

// Both orders on the same wall: the same calls to each cabinet, the same
// gains; one cabinet after another makes every wait, side by side far less.
TEST_F(SideBySideJobsTest, BothOrdersSendEachCabinetTheSameCalls) {
  BackUpThenChange({.cabinetCount = 6, .busyCycles = true});
  std::filesystem::copy_file(kStateFile, "changed.txt");

  const auto alone = wallctl({"--yes", "--json", "--trace", "restore", "--one-at-a-time"});
  ASSERT_EQ(alone.exitCode, 0) << alone.err;
  EXPECT_EQ(alone.json()["order"], "one at a time");
  EXPECT_EQ(alone.json()["waitMs"], 6 * (kPages * 225 + 140));
  EXPECT_EQ(busyAccesses(), 0);
  const sim::Wall restoredAlone = savedWall();

  std::filesystem::copy_file("changed.txt", kStateFile, std::filesystem::copy_options::overwrite_existing);
  const auto together = wallctl({"--yes", "--json", "--trace", "restore"});
  ASSERT_EQ(together.exitCode, 0) << together.err;
  EXPECT_EQ(together.json()["order"], "side by side");
  EXPECT_EQ(busyAccesses(), 0);
  for (int cabinet = 0; cabinet < 6; ++cabinet) {
    EXPECT_EQ(savedWall().cabinet(cabinet).moduleGains(23), kBackedUp) << cabinet;
    EXPECT_EQ(savedWall().cabinet(cabinet).displayedGainWords(22), restoredAlone.cabinet(cabinet).gainWords(22));
  }

  const auto aloneCalls = CallsByAddress(alone.json());
  const auto togetherCalls = CallsByAddress(together.json());
  ASSERT_EQ(aloneCalls.size(), togetherCalls.size());
  for (const auto& [address, calls] : aloneCalls) EXPECT_EQ(calls, togetherCalls.at(address)) << address;
  EXPECT_LT(together.json()["hardwareMs"].get<long long>() * 2, alone.json()["hardwareMs"].get<long long>());
  EXPECT_LT(together.json()["budgetMs"].get<long long>() * 3, alone.json()["budgetMs"].get<long long>());
}

TEST_F(SideBySideJobsTest, TheQuestionStatesTheWholeWallsHardwareTimeInTheOrderAsked) {
  BackUpThenChange({.cabinetCount = 2, .busyCycles = true});
  // 96 cabinets of 12 pages: 19,776 writes of 1.45 ms on the bus.
  const auto together = wallctl({"restore"}, "n\n");
  EXPECT_NE(together.err.find("at most 28.8 s on hardware: 28.7 s of bus time"), std::string::npos) << together.err;
  const auto alone = wallctl({"restore", "--one-at-a-time"}, "n\n");
  EXPECT_NE(alone.err.find("of bus time, 4 min 33 s of waits"), std::string::npos) << alone.err;
}

struct StopCase {
  const char* name;
  int signal;
  int exitCode;
};

class StoppedRestoreTest : public SideBySideJobsTest, public ::testing::WithParamInterface<StopCase> {};

// The bus sped up so that the waits of 24 cabinets take their real time
// (about 3 s, after 0.4 s of reads) and the stop comes while they are being
// written.
TEST_P(StoppedRestoreTest, EveryPageIsOldOrNewAsNamedAndTheNextRunFinishes) {
  BackUpThenChange({.cabinetCount = 24, .bus = {.transferMs = 0.05, .busKhz = 400}, .busyCycles = true});
  const StartedWallctl run = StartWallctl({"--yes", "--json", "restore"}, "stopped");
  std::this_thread::sleep_for(1500ms);
  kill(run.pid, GetParam().signal);
  const auto result = FinishWallctl(run);

  ASSERT_EQ(result.exitCode, GetParam().exitCode) << result.err;
  EXPECT_NE(result.out.find("stopped after the gain page each cabinet in flight was storing"), std::string::npos);
  const auto json = result.json();
  EXPECT_EQ(json["interrupted"], true);
  const sim::Wall& saved = savedWall();
  int inPart = 0;
  std::size_t pagesStored = 0;
  std::vector<int> applied;
  for (const auto& reached : json["cabinetsReached"]) {
    pagesStored += reached["pagesStored"].size();
    if (reached["applied"].get<bool>()) applied.push_back(reached["cabinet"]);
    const sim::Cabinet& cabinet = saved.cabinet(reached["cabinet"]);
    const auto stored = reached["pagesStored"].get<std::vector<int>>();
    for (int page = 0; page < 2 * kPages; page += 2) {
      const bool named = std::find(stored.begin(), stored.end(), page) != stored.end();
      const sim::Gains even = named ? kBackedUp : kPresent;
      EXPECT_EQ(cabinet.moduleGains(page), even) << reached << " page " << page;
    }
    const bool applied = reached["applied"];
    EXPECT_EQ(cabinet.displayedGainWords(0), applied ? cabinet.gainWords(0) : kPresentPage0) << reached;
    if (!applied && !stored.empty()) ++inPart;
  }
  EXPECT_GT(inPart, 0) << result.out;
  // What --json says was written is what the wall holds, never the plan.
  EXPECT_EQ(json["pagesWritten"], pagesStored);
  EXPECT_EQ(json["cabinetsWritten"], nlohmann::json(applied));
  EXPECT_EQ(json["cabinetsWrittenInPart"].size(), static_cast<std::size_t>(inPart));

  const auto finished = wallctl({"--yes", "--json", "restore"});
  ASSERT_EQ(finished.exitCode, 0) << finished.err;
  for (int cabinet = 0; cabinet < 24; ++cabinet) {
    for (int module = 0; module < 24; ++module) EXPECT_EQ(savedWall().cabinet(cabinet).moduleGains(module), kBackedUp);
    EXPECT_EQ(savedWall().cabinet(cabinet).displayedGainWords(20), savedWall().cabinet(cabinet).gainWords(20));
  }
  EXPECT_EQ(busyAccesses(), 0);
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedRestoreTest,
                         ::testing::Values(StopCase{"Sigterm", SIGTERM, 143}, StopCase{"Sighup", SIGHUP, 129}),
                         RowName);

}  // namespace
}  // namespace walltest
