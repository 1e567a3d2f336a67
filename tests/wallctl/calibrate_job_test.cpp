// calibrate through the binary as an engineer meets it on a wall nobody can
// see: the question states the plan solved from the readings, errors come
// before it, and a run stopped part way says exactly what the wall holds.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

using namespace std::chrono_literals;

constexpr int kPages = 12;

// The gain pages (by their even module) whose stored words differ between
// two states of a cabinet.
std::vector<int> ChangedPages(const sim::Cabinet& before, const sim::Cabinet& after) {
  std::vector<int> pages;
  for (int page = 0; page < 2 * kPages; page += 2) {
    if (before.gainWords(page) != after.gainWords(page)) pages.push_back(page);
  }
  return pages;
}

bool Shown(const sim::Cabinet& cabinet) {
  for (int page = 0; page < 2 * kPages; page += 2) {
    if (cabinet.displayedGainWords(page) != cabinet.gainWords(page)) return false;
  }
  return true;
}

// (max - min) / mean of the white the wall now shows.
double WhiteRange(const sim::Wall& wall) {
  double low = INFINITY, high = 0, sum = 0;
  int count = 0;
  for (int cabinet = 0; cabinet < wall.cabinetCount(); ++cabinet) {
    for (int module = 0; module < sim::kModulesPerCabinet; ++module) {
      const double Y = wall.emitted(cabinet, module, {1, 1, 1}).Y;
      low = std::min(low, Y);
      high = std::max(high, Y);
      sum += Y;
      ++count;
    }
  }
  return (high - low) / (sum / count);
}

class CalibrateJobTest : public WallctlTest {};

// "0.3127" as the question and the text give a chromaticity.
std::string Fixed(double value, int decimals) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

// The question is asked once the readings are solved: it states the target,
// the pages and cabinets this plan writes, its own time on hardware (not the
// whole wall's) and the modules that fall short, as the dry run finds them.
TEST_F(CalibrateJobTest, TheQuestionStatesThePlanSolvedFromTheReadings) {
  saveWall({.cabinetCount = 4});
  const auto dry = wallctl({"--json", "calibrate", "--dry-run", "--noise", "0", "--clip", "5"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  const auto plan = dry.json();
  ASSERT_FALSE(plan["shortfall"].empty());

  const auto asked = wallctl({"calibrate", "--noise", "0", "--clip", "5"}, "y\n");
  EXPECT_EQ(asked.exitCode, 3);
  const auto& t = plan["target"];
  const std::string target = "target white x " + Fixed(t["x"], 4) + ", y " + Fixed(t["y"], 4) + " at " +
                             Fixed(t["luminance"], 1) + " cd/m²";
  EXPECT_NE(asked.err.find("calibrates 4 cabinets to " + target), std::string::npos) << asked.err;
  EXPECT_NE(asked.err.find("stores " + std::to_string(plan["pagesToWrite"].get<int>()) + " gain pages in cabinets 0-3 ("),
            std::string::npos)
      << asked.err;
  std::smatch time;
  ASSERT_TRUE(std::regex_search(asked.err, time, std::regex("\\(([0-9.]+) s on hardware: "))) << asked.err;
  EXPECT_NEAR(std::stod(time[1]), plan["budgetMs"].get<double>() / 1000, 0.05);
  EXPECT_EQ(asked.err.find("at most"), std::string::npos) << asked.err;
  const auto& first = plan["shortfall"][0];
  EXPECT_NE(asked.err.find(std::to_string(plan["shortfall"].size()) + " modules fall short of the target: " +
                           std::to_string(first["cabinet"].get<int>()) + "-" + std::to_string(first["module"].get<int>())),
            std::string::npos)
      << asked.err;
  EXPECT_FALSE(std::filesystem::exists("FlashDataFiles"));
}

// A file that cannot be used is refused before anything is asked.
TEST_F(CalibrateJobTest, ABrokenFileIsRefusedBeforeTheQuestion) {
  saveWall({.cabinetCount = 2});
  ASSERT_EQ(wallctl({"measure", "--noise", "0", "-o", "good.csv"}).exitCode, 0);
  const std::string text = ReadFile("good.csv");
  std::ofstream("short.csv", std::ios::binary) << text.substr(0, text.rfind("1,23,"));

  const auto result = wallctl({"calibrate", "--measurements", "short.csv"}, "y\n");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("short.csv"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("no terminal to ask"), std::string::npos) << result.err;
}

struct StopCase {
  const char* name;
  int signal;
  int exitCode;
};

class StoppedCalibrateTest : public CalibrateJobTest, public ::testing::WithParamInterface<StopCase> {};

// In real time on a sped-up bus (about 3 s of writes for 24 cabinets), the
// stop comes while the pages are being written. The state file keeps what
// reached the wall, the text and --json say exactly that, the dated backup
// holds the gains before, and the same calibrate run again with the same
// file (taken at the backup's gains) writes only what is left.
TEST_P(StoppedCalibrateTest, SaysWhatWasWrittenAndTheSameRunFinishes) {
  saveWall({.cabinetCount = 24, .bus = {.transferMs = 0.05, .busKhz = 400}, .busyCycles = true});
  ASSERT_EQ(wallctl({"backup", "--output", "gains-before.txt"}).exitCode, 0);
  ASSERT_EQ(wallctl({"measure", "--noise", "0", "-o", "wall.csv"}).exitCode, 0);
  const sim::Wall before = savedWall();
  const StartedWallctl run = StartWallctl(
      {"--yes", "--json", "calibrate", "--measurements", "wall.csv", "--taken-at", "gains-before.txt"}, "stopped");
  std::this_thread::sleep_for(2000ms);
  kill(run.pid, GetParam().signal);
  const auto result = FinishWallctl(run);
  ASSERT_EQ(result.exitCode, GetParam().exitCode) << result.err;
  const auto json = result.json();
  const sim::Wall stopped = savedWall();

  int pagesChanged = 0;
  std::vector<int> written, notReached;
  std::map<int, std::vector<int>> inPart;
  for (int cabinet = 0; cabinet < 24; ++cabinet) {
    const std::vector<int> changed = ChangedPages(before.cabinet(cabinet), stopped.cabinet(cabinet));
    pagesChanged += static_cast<int>(changed.size());
    if (changed.size() == kPages && Shown(stopped.cabinet(cabinet))) {
      written.push_back(cabinet);
    } else if (changed.empty()) {
      notReached.push_back(cabinet);
    } else {
      inPart[cabinet] = changed;
    }
  }
  ASSERT_GT(pagesChanged, 0);
  ASSERT_LT(pagesChanged, 24 * kPages);
  EXPECT_EQ(json["pagesWritten"], pagesChanged);
  EXPECT_EQ(json["cabinetsWritten"], nlohmann::json(written));
  EXPECT_EQ(json["cabinetsNotReached"], nlohmann::json(notReached));
  ASSERT_EQ(json["cabinetsWrittenInPart"].size(), inPart.size());
  for (const auto& cabinet : json["cabinetsWrittenInPart"]) {
    EXPECT_EQ(cabinet["pages"], nlohmann::json(inPart[cabinet["cabinet"].get<int>()])) << cabinet;
  }
  EXPECT_FALSE(json.contains("pass"));
  EXPECT_NE(result.err.find("with " + std::to_string(pagesChanged) + " of " + std::to_string(24 * kPages) +
                            " gain pages stored"),
            std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("Run the same calibrate again to finish it"), std::string::npos) << result.err;

  EXPECT_EQ(ReadFile(json["backup"]), ReadFile("gains-before.txt"));

  const auto finished =
      wallctl({"--yes", "--json", "calibrate", "--measurements", "wall.csv", "--taken-at", "gains-before.txt"});
  ASSERT_EQ(finished.exitCode, 0) << finished.err;
  EXPECT_EQ(finished.json()["pagesWritten"].get<int>(), 24 * kPages - pagesChanged);
  EXPECT_LT(WhiteRange(savedWall()), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedCalibrateTest,
                         ::testing::Values(StopCase{"Sigterm", SIGTERM, 143}, StopCase{"CtrlC", SIGINT, 130}),
                         RowName);

}  // namespace
}  // namespace walltest
