// calibrate through the binary as an engineer meets it on a wall nobody can
// see: the question states the plan solved from the readings, errors come
// before it, and a run stopped part way says exactly what the wall holds.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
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
  std::vector<std::string> readings;  // what calibrate solves from
};

class StoppedCalibrateTest : public CalibrateJobTest, public ::testing::WithParamInterface<StopCase> {};

// In real time on a sped-up bus (about 3 s of writes for 24 cabinets), the
// stop comes while the pages are being written. The state file keeps what
// reached the wall, the text and --json say exactly that, the dated backup
// holds the gains before, and the same calibrate run again writes only what
// is left: from the same file (which holds the gains it was taken at), or
// from the simulated wall's instrument (whose readings are of the gains the
// screens show, the earlier ones where a cabinet was stopped part way).
TEST_P(StoppedCalibrateTest, SaysWhatWasWrittenAndTheSameRunFinishes) {
  saveWall({.cabinetCount = 24, .bus = {.transferMs = 0.05, .busKhz = 400}, .busyCycles = true});
  ASSERT_EQ(wallctl({"backup", "--output", "gains-before.txt"}).exitCode, 0);
  ASSERT_EQ(wallctl({"measure", "--noise", "0", "-o", "wall.csv"}).exitCode, 0);
  const sim::Wall before = savedWall();
  std::vector<std::string> args{"--yes", "--json", "calibrate"};
  args.insert(args.end(), GetParam().readings.begin(), GetParam().readings.end());
  const StartedWallctl run = StartWallctl(args, "stopped");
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
  // Every cabinet is in the plan: none is said to have needed no change.
  EXPECT_EQ(result.err.find("the other cabinets"), std::string::npos) << result.err;
  EXPECT_NE(ReadFile("simulated-wall.calibrations.txt").find("pagesWritten=" + std::to_string(pagesChanged) +
                                                             "\tcompleted=no"),
            std::string::npos);

  EXPECT_EQ(ReadFile(json["backup"]), ReadFile("gains-before.txt"));

  const auto finished = wallctl(args);
  ASSERT_EQ(finished.exitCode, 0) << finished.err;
  EXPECT_EQ(finished.json()["pagesWritten"].get<int>(), 24 * kPages - pagesChanged);
  EXPECT_LT(WhiteRange(savedWall()), 0.01);
}

INSTANTIATE_TEST_SUITE_P(Signals, StoppedCalibrateTest,
                         ::testing::Values(StopCase{"Sigterm", SIGTERM, 143, {"--measurements", "wall.csv"}},
                                           StopCase{"CtrlC", SIGINT, 130, {"--noise", "0"}},
                                           StopCase{"Sighup", SIGHUP, 129, {"--measurements", "wall.csv"}}),
                         RowName);


// The measurement as an outside instrument gives it: the first six columns.
std::string WithoutGains(const std::string& csv) {
  std::istringstream lines(csv);
  std::string text;
  for (std::string line; std::getline(lines, line);) {
    std::size_t end = 0;
    for (int field = 0; field < 6 && end != std::string::npos; ++field) end = line.find(',', end + (field ? 1 : 0));
    text += line.substr(0, end) + "\n";
  }
  return text;
}

// The measurement with the rows of a cabinet left out.
std::string WithoutCabinet(const std::string& csv, int cabinet) {
  return std::regex_replace(csv, std::regex("\n" + std::to_string(cabinet) + ",[^\r\n]*"), "");
}

// What every cabinet holds, page by page, and whether it shows it.
std::vector<std::vector<int>> PagesOf(const sim::Wall& wall) {
  std::vector<std::vector<int>> pages;
  for (int cabinet = 0; cabinet < wall.cabinetCount(); ++cabinet) {
    std::vector<int> words;
    for (int page = 0; page < 2 * kPages; page += 2) {
      for (const int word : wall.cabinet(cabinet).gainWords(page)) words.push_back(word);
    }
    words.push_back(Shown(wall.cabinet(cabinet)) ? 1 : 0);
    pages.push_back(words);
  }
  return pages;
}

std::vector<std::filesystem::path> DatedBackups(const std::string& folder = ".") {
  std::vector<std::filesystem::path> backups;
  if (!std::filesystem::exists(folder)) return backups;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("before-calibration-")) backups.push_back(entry.path());
  }
  return backups;
}

struct Implausible {
  const char* name;
  // Rows of module 1:5 replaced: "1,5,red" -> "1,5,red,VALUES"; RED and
  // GREEN stand for those rows' readings, YXZ for the row's own with X and
  // Y swapped.
  std::vector<std::pair<std::string, std::string>> rows;
  const char* reason;
};

void PrintTo(const Implausible& row, std::ostream* out) { *out << row.name; }

// The measurement with one module's rows replaced.
std::string WithRows(std::string csv, const std::vector<std::pair<std::string, std::string>>& rows) {
  for (const auto& [row, values] : rows) {
    csv = std::regex_replace(csv, std::regex("\n" + row + ",[^\r\n]+"), "\n" + row + "," + values,
                             std::regex_constants::format_first_only);
  }
  return csv;
}

class ImplausibleReadingsTest : public CalibrateJobTest, public ::testing::WithParamInterface<Implausible> {
 protected:
  void SetUp() override {
    CalibrateJobTest::SetUp();
    saveWall({.cabinetCount = 3});
    ASSERT_EQ(wallctl({"measure", "--noise", "0", "-o", "good.csv"}).exitCode, 0);
    const std::string good = WithoutGains(ReadFile("good.csv"));
    std::smatch red, green;
    ASSERT_TRUE(std::regex_search(good, red, std::regex("\n1,5,red,([^\r\n]+)")));
    ASSERT_TRUE(std::regex_search(good, green, std::regex("\n1,5,green,([^\r\n]+)")));
    std::vector<std::pair<std::string, std::string>> rows = GetParam().rows;
    for (auto& [row, values] : rows) {
      if (values == "GREEN") values = green[1];
      if (values == "RED") values = red[1];
      if (values == "YXZ") {
        std::smatch read;
        ASSERT_TRUE(std::regex_search(good, read, std::regex("\n" + row + ",([^,]+),([^,]+),([^,\r\n]+)")));
        values = std::string(read[2]) + "," + std::string(read[1]) + "," + std::string(read[3]);
      }
    }
    std::ofstream("bad.csv", std::ios::binary) << WithRows(good, rows);
  }
};

// Readings no real module gives are refused by module and reason, with
// nothing written; --exclude leaves the module out, keeping its gains, and
// names it.
TEST_P(ImplausibleReadingsTest, RefusedByModuleUnlessExcluded) {
  const auto before = PagesOf(savedWall());
  const auto refused = wallctl({"--yes", "calibrate", "--measurements", "bad.csv"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("cabinet 1 module 5: "), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(GetParam().reason), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--exclude 1:5"), std::string::npos) << refused.err;
  EXPECT_EQ(PagesOf(savedWall()), before);
  EXPECT_TRUE(DatedBackups().empty());

  const auto excluded = wallctl({"--yes", "--json", "calibrate", "--measurements", "bad.csv", "--exclude", "1:5"});
  ASSERT_EQ(excluded.exitCode, 0) << excluded.err;
  EXPECT_EQ(excluded.json()["excluded"], nlohmann::json::parse(R"([{"cabinet": 1, "module": 5}])"));
  EXPECT_EQ(savedWall().cabinet(1).moduleGains(5), (sim::Gains{127, 127, 127}));
  EXPECT_NE(savedWall().cabinet(1).moduleGains(4), (sim::Gains{127, 127, 127}));
  const std::string html = ReadFile(excluded.json()["files"]["html"]);
  EXPECT_NE(html.find("1 module excluded, keeping their gains: 1-5"), std::string::npos);
  EXPECT_NE(html.find("<h2>Left out, their gains kept</h2>\n<p>modules excluded: 1-5</p>"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ImplausibleReadingsTest,
    ::testing::Values(Implausible{"HugeRedY", {{"1,5,red", "300,1e9,20"}}, "red Y"},
                      Implausible{"BlackWhite", {{"1,5,white", "0,0,0"}}, "white"},
                      Implausible{"RedAndGreenSwapped", {{"1,5,red", "GREEN"}, {"1,5,green", "RED"}}, "red"},
                      Implausible{"WhiteNotTheSum", {{"1,5,white", "500,500,500"}}, "white"},
                      Implausible{"XAndYSwapped",
                                  {{"1,5,white", "YXZ"}, {"1,5,red", "YXZ"}, {"1,5,green", "YXZ"}, {"1,5,blue", "YXZ"}},
                                  "red"}),
    RowName);

// A cabinet that does not answer is left out and named, with its readings
// not needed; the others are calibrated.
TEST_F(CalibrateJobTest, ASilentCabinetIsLeftOutAndNamed) {
  saveWall({.cabinetCount = 8});
  ASSERT_EQ(wallctl({"measure", "--noise", "0", "-o", "wall.csv"}).exitCode, 0);
  std::ofstream("without-5.csv", std::ios::binary) << WithoutCabinet(ReadFile("wall.csv"), 5);
  sim::Wall& wall = savedWall();
  wall.setCabinetPresent(5, false);
  ASSERT_TRUE(wall.save(kStateFile));
  const auto before = PagesOf(savedWall());
  const auto told = wallctl({"calibrate", "--measurements", "without-5.csv", "--dry-run"});
  EXPECT_NE(told.out.find("cabinet 5 does not answer, left out"), std::string::npos) << told.out << told.err;

  for (const std::string file : {"wall.csv", "without-5.csv"}) {
    const auto result = wallctl({"--yes", "--json", "calibrate", "--measurements", file, "--new-target"});
    ASSERT_EQ(result.exitCode, 0) << file << ": " << result.err;
    EXPECT_EQ(result.json()["cabinetsSilent"], nlohmann::json({5})) << file;
    EXPECT_EQ(PagesOf(savedWall())[5], before[5]) << file;
  }
  EXPECT_NE(PagesOf(savedWall())[4], before[4]);
}

// Past the 96 cabinets the backup holds, a wall is refused with that reason
// unless --cabinets keeps within them; the others are named and untouched.
TEST_F(CalibrateJobTest, AWallPastTheBackupsCabinetsIsRefusedUnlessCabinetsKeepWithin) {
  saveWall({.cabinetCount = 100});
  const auto before = PagesOf(savedWall());
  const auto refused = wallctl({"--yes", "calibrate", "--noise", "0"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("the wall has cabinets up to 99, past the 96 cabinets (0-95) that a backup holds; give "
                             "--cabinets within them"),
            std::string::npos)
      << refused.err;
  EXPECT_EQ(PagesOf(savedWall()), before);
  EXPECT_TRUE(DatedBackups().empty());

  const auto beyond = wallctl({"--yes", "calibrate", "--noise", "0", "--cabinets", "90-99"});
  EXPECT_EQ(beyond.exitCode, 2);
  EXPECT_NE(beyond.err.find("--cabinets"), std::string::npos) << beyond.err;

  const auto within = wallctl({"--yes", "--json", "calibrate", "--noise", "0", "--cabinets", "0-95"});
  ASSERT_EQ(within.exitCode, 0) << within.err;
  const auto after = PagesOf(savedWall());
  for (int cabinet = 96; cabinet < 100; ++cabinet) EXPECT_EQ(after[cabinet], before[cabinet]) << cabinet;
  EXPECT_NE(after[95], before[95]);
}

// --cabinets writes those cabinets alone; the others keep their gains and
// their readings are not needed. Those of them before the last one asked
// for are named.
TEST_F(CalibrateJobTest, CabinetsCalibratesThoseAlone) {
  saveWall({.cabinetCount = 6});
  ASSERT_EQ(wallctl({"measure", "--noise", "0", "-o", "wall.csv"}).exitCode, 0);
  std::ofstream("part.csv", std::ios::binary) << WithoutCabinet(WithoutCabinet(ReadFile("wall.csv"), 0), 5);
  const auto before = PagesOf(savedWall());
  const auto result = wallctl({"--yes", "--json", "calibrate", "--measurements", "part.csv", "--cabinets", "1-2,4"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.json()["cabinetsWritten"], nlohmann::json({1, 2, 4}));
  EXPECT_EQ(result.json()["cabinetsNotAsked"], nlohmann::json({0, 3}));
  const auto after = PagesOf(savedWall());
  for (const int cabinet : {0, 3, 5}) EXPECT_EQ(after[cabinet], before[cabinet]) << cabinet;
}

// A cabinet excluded whole is not read: a file without it calibrates the
// others, and it keeps its gains.
TEST_F(CalibrateJobTest, ACabinetExcludedWholeNeedsNoReadings) {
  saveWall({.cabinetCount = 4});
  ASSERT_EQ(wallctl({"measure", "--noise", "0", "-o", "wall.csv"}).exitCode, 0);
  std::ofstream("without-2.csv", std::ios::binary) << WithoutCabinet(ReadFile("wall.csv"), 2);
  const auto before = PagesOf(savedWall());
  const auto result =
      wallctl({"--yes", "--json", "calibrate", "--measurements", "without-2.csv", "--exclude", "2,0:7"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto json = result.json();
  const auto& excluded = json["excluded"];
  ASSERT_EQ(excluded.size(), 25u);
  EXPECT_EQ(excluded[0], nlohmann::json::parse(R"({"cabinet": 0, "module": 7})"));
  EXPECT_EQ(excluded[1], nlohmann::json::parse(R"({"cabinet": 2, "module": 0})"));
  EXPECT_TRUE(json["cabinetsNotAsked"].empty());
  EXPECT_EQ(PagesOf(savedWall())[2], before[2]);
  EXPECT_EQ(savedWall().cabinet(0).moduleGains(7), (sim::Gains{127, 127, 127}));
  EXPECT_NE(PagesOf(savedWall())[3], before[3]);
}

// A file without gains that this wall's record shows applied is refused,
// naming the date and both ways out; --taken-at with that calibration's
// backup takes it.
TEST_F(CalibrateJobTest, AFileAppliedBeforeIsRefusedWithoutTheGainsItWasTakenAt) {
  saveWall({.cabinetCount = 3});
  ASSERT_EQ(wallctl({"measure", "--noise", "0", "-o", "wall.csv"}).exitCode, 0);
  std::ofstream("outside.csv", std::ios::binary) << WithoutGains(ReadFile("wall.csv"));
  const auto first = wallctl({"--yes", "--json", "calibrate", "--measurements", "outside.csv"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const auto pages = PagesOf(savedWall());

  const auto again = wallctl({"--yes", "calibrate", "--measurements", "outside.csv"});
  EXPECT_EQ(again.exitCode, 1);
  std::smatch date;
  EXPECT_TRUE(std::regex_search(again.err, date,
                                std::regex("outside.csv was applied to this wall by the calibration of "
                                           "\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d")))
      << again.err;
  EXPECT_NE(again.err.find("Measure the wall again, or name the gains they were taken at with --taken-at"),
            std::string::npos);
  EXPECT_NE(again.err.find(first.json()["backup"].get<std::string>()), std::string::npos) << again.err;
  EXPECT_EQ(PagesOf(savedWall()), pages);

  const auto taken = wallctl({"--yes", "--json", "calibrate", "--measurements", "outside.csv", "--taken-at",
                              first.json()["backup"].get<std::string>()});
  ASSERT_EQ(taken.exitCode, 0) << taken.err;
  EXPECT_EQ(taken.json()["pagesWritten"], 0);
}

// The same file twice: the second run solves from the gains the file was
// taken at, reaches the same gains and writes nothing.
TEST_F(CalibrateJobTest, TheSameFileTwiceWritesNothingTheSecondTime) {
  saveWall({.cabinetCount = 4});
  ASSERT_EQ(wallctl({"measure", "-o", "wall.csv"}).exitCode, 0);
  const auto first = wallctl({"--yes", "--json", "calibrate", "--measurements", "wall.csv"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const auto pages = PagesOf(savedWall());
  const auto second = wallctl({"--yes", "--json", "calibrate", "--measurements", "wall.csv"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.json()["pagesWritten"], 0);
  EXPECT_EQ(PagesOf(savedWall()), pages);
}

// --repeat has the simulated wall's instrument take N readings a pattern.
// --serials names each cabinet calibrated by its serial number in --json
// and in the report's header; an erased record is none.
TEST_F(CalibrateJobTest, SerialsNameTheCabinetsInTheReport) {
  saveWall({.cabinetCount = 2});
  ASSERT_EQ(wallctl({"--yes", "serial", "write", "1", "SN-0001"}).exitCode, 0);
  const auto result = wallctl({"--json", "calibrate", "--dry-run", "--serials", "--report", "reports"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.json()["serials"],
            nlohmann::json::parse(R"([{"cabinet": 0, "serial": null}, {"cabinet": 1, "serial": "SN-0001"}])"));
  EXPECT_NE(ReadFile(result.json()["files"]["html"]).find("<th>serial numbers</th><td>0 none, 1 SN-0001</td>"),
            std::string::npos);
}

TEST_F(CalibrateJobTest, RepeatTakesThatManyReadings) {
  saveWall({.cabinetCount = 2});
  const std::uint64_t start = savedWall().readingsTaken();
  ASSERT_EQ(wallctl({"calibrate", "--dry-run"}).exitCode, 0);
  const std::uint64_t once = savedWall().readingsTaken() - start;
  const auto repeated = wallctl({"--json", "calibrate", "--dry-run", "--repeat", "4", "--report", "reports"});
  ASSERT_EQ(repeated.exitCode, 0) << repeated.err;
  EXPECT_EQ(savedWall().readingsTaken() - start - once, 4 * once);
  EXPECT_EQ(once, 2u * 24 * 4);
  // The report's header names the instrument's settings, the repeat count too.
  EXPECT_NE(ReadFile(repeated.json()["files"]["html"]).find("seed 1, every pattern the mean of 4 readings"),
            std::string::npos);
}

// A later pass keeps the record's target unless asked for a new one; its
// dated backup goes where --backup-dir says.
TEST_F(CalibrateJobTest, ALaterPassKeepsTheTargetOfTheRecord) {
  saveWall({.cabinetCount = 3});
  const auto first = wallctl({"--yes", "--json", "calibrate", "--backup-dir", "kept"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(DatedBackups("kept").size(), 1u);
  EXPECT_TRUE(DatedBackups().empty());
  ASSERT_EQ(wallctl({"--yes", "module", "set", "1", "3", "100", "100", "100", "--apply"}).exitCode, 0);

  const auto second = wallctl({"--yes", "--json", "calibrate", "--seed", "7"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  for (const char* key : {"x", "y", "luminance"}) EXPECT_EQ(second.json()["target"][key], first.json()["target"][key]);
  EXPECT_TRUE(second.json().contains("targetKeptFrom"));
  const auto fresh = wallctl({"--json", "calibrate", "--seed", "8", "--new-target", "--dry-run"});
  ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
  EXPECT_NE(fresh.json()["target"]["luminance"], first.json()["target"]["luminance"]);
  const auto white = wallctl({"--json", "calibrate", "--white", "0.3127,0.3290", "--dry-run"});
  EXPECT_DOUBLE_EQ(white.json()["target"]["x"].get<double>(), 0.3127);
}

// With the default instrument noise, a second pass on a calibrated wall
// leaves the modules within the deadband alone; without the deadband noise
// rewrites most of them.
TEST_F(CalibrateJobTest, TheDeadbandKeepsASecondPassFromRewritingTheWall) {
  saveWall({.cabinetCount = 8});
  ASSERT_EQ(wallctl({"--yes", "calibrate"}).exitCode, 0);
  std::filesystem::copy_file(kStateFile, "calibrated.txt");
  std::filesystem::copy_file("simulated-wall.calibrations.txt", "calibrated.calibrations.txt");

  const auto second = wallctl({"--yes", "--json", "calibrate", "--seed", "2"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_LE(second.json()["pagesWritten"].get<int>(), 8 * kPages / 20);
  const auto anew = wallctl({"--wall", "calibrated.txt", "--yes", "--json", "calibrate", "--seed", "2", "--deadband", "0"});
  ASSERT_EQ(anew.exitCode, 0) << anew.err;
  EXPECT_GT(anew.json()["pagesWritten"].get<int>(), 8 * kPages / 2);
}

// --strict fails the job (exit 5) when the figures after fail, with the
// gains kept and the report written.
TEST_F(CalibrateJobTest, StrictFailsWhenTheFiguresAfterDo) {
  saveWall({.cabinetCount = 2});
  const std::vector<std::string> tight{"--yes", "--json", "calibrate", "--tolerance-luminance", "0.01"};
  const auto lax = wallctl(tight);
  ASSERT_EQ(lax.exitCode, 0) << lax.err;
  EXPECT_FALSE(lax.json()["pass"].get<bool>());

  std::vector<std::string> strict = tight;
  strict.insert(strict.end(), {"--strict", "--new-target", "--seed", "3"});
  const auto failed = wallctl(strict);
  EXPECT_EQ(failed.exitCode, 5) << failed.err;
  EXPECT_NE(failed.err.find("out of tolerance after the calibration (measured)"), std::string::npos) << failed.err;
  EXPECT_TRUE(std::filesystem::exists(failed.json()["files"]["html"].get<std::string>()));
  const auto passes = wallctl({"--yes", "calibrate", "--strict", "--new-target", "--noise", "0"});
  EXPECT_EQ(passes.exitCode, 0) << passes.err;
}

}  // namespace
}  // namespace walltest
