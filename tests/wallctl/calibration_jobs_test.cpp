// Measure, calibrate and the page-by-page restore, through wallctl on the
// simulated wall: what the wall holds and shows afterwards, and the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <signal.h>

#include "platform/Files.h"
#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

// Runs wallctl commands against a small simulated wall and judges each run by what it leaves
// behind. The fixture saves a fresh eight-cabinet wall first; a test then runs one or more
// commands, which pass gains to one another through the wall's state file, and loads that file
// again with savedWall(). Successful runs are checked by stored and shown gains, store counts and
// the JSON budget, refused and dry runs by a GainState snapshot that must come back equal. The
// backups, CSV files and reports are read from the working folder with the small text helpers.
// Within a test the order of runs matters, since each starts from the state the last one saved.
constexpr int kCabinets = 8;
// Pages are addressed by even numbers, so the twelve run from 0 to 22; this is why the loops go to
// 2 * kPages in steps of two.
constexpr int kPages = 12;
// Three waits of 75 ms make 225 ms for each page. With the 140 ms of kApplyWaits, a cabinet with
// all twelve pages written waits 12 * 225 + 140 = 2840 ms.
constexpr long long kPageWaits = 3 * 75;  // the store strobe's three steps
constexpr long long kApplyWaits = 2 * 70;
// The waits of 96 cabinets written in full one after another: 96 * 2840 = 272640 ms. The restore
// of a single cabinet is measured against this.
constexpr long long kFullRestoreWaits = 96 * (kPages * kPageWaits + kApplyWaits);
// A cabinet's writes: 17 for each page and 2 for its pulse, each 1.45 ms on
// the default bus (1 ms and 5 bytes of 9 bit times at 100 kHz).
constexpr double kCabinetWritesBusMs = (kPages * 17 + 2) * 1.45;

// The count belongs to the saved wall and includes stores from earlier runs, so tests compare the
// difference between two states and not the count itself.
int StoresOf(const sim::Wall& wall, int cabinet) { return wall.cabinet(cabinet).storesAccepted(); }

// What a gain write would change: every cabinet's stored and shown pages,
// its store count and its ApplyChanges count.
std::vector<int> GainState(const sim::Wall& wall) {
  // The counters go in beside the gain words so that a write of the same words still shows: the
  // words would be equal, but the store or apply count would have moved.
  std::vector<int> state;
  for (int cabinet = 0; cabinet < wall.cabinetCount(); ++cabinet) {
    const sim::Cabinet& c = wall.cabinet(cabinet);
    state.push_back(c.storesAccepted());
    state.push_back(c.applyCount());
    for (int page = 0; page < 2 * 12; page += 2) {
      // Stored and displayed words are both kept, because a page can be stored without being
      // shown; a snapshot of one alone would miss a change in the other.
      for (const auto words : {c.gainWords(page), c.displayedGainWords(page)}) state.insert(state.end(), words.begin(), words.end());
    }
  }
  return state;
}

// A folder that does not exist gives an empty list, so a test can ask "nothing was written"
// without knowing whether the folder was made. The listing is one level deep and counts subfolders
// as entries.
std::vector<std::filesystem::path> FilesIn(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) files.push_back(entry.path());
  // directory_iterator promises no order, so the paths are sorted to make the result repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

// The dated backups calibrate keeps beside the wall's state file.
std::vector<std::filesystem::path> DatedBackups() {
  // Looks in the working folder itself and matches on the start of the name, so a backup with a
  // number added after its time stamp is found too.
  std::vector<std::filesystem::path> backups;
  for (const auto& file : FilesIn(".")) {
    if (file.filename().string().starts_with("before-calibration-")) backups.push_back(file);
  }
  return backups;
}

// The search resumes one character after each match, so overlapping matches are counted
// separately: "aa" is found twice in "aaa".
int Count(const std::string& text, const std::string& what) {
  int n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Splits at each comma with no regard for quotes, which suits the plain files wallctl writes. An
// empty cell after a last comma is dropped: "a,b," gives two cells.
std::vector<std::string> CsvCells(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream in(line);
  for (std::string cell; std::getline(in, cell, ',');) cells.push_back(cell);
  return cells;
}

// modules.csv names its units and sides, and gives each side's x, y, u', v'
// of its X, Y, Z; `after` says how the after-figures were had.
void ExpectModulesCsvColours(const std::string& modules, const std::string& after) {
  // Only the first module's row is checked. The expected chromaticities are worked out again from
  // that row's own X, Y and Z, so no reference values are needed; with X = Y = Z, x and y are 1/3,
  // u' is 4/19 and v' is 9/19.
  std::istringstream lines(modules);
  std::string header, row;
  std::getline(lines, header);
  std::getline(lines, row);
  const std::vector<std::string> names = CsvCells(header);
  std::vector<std::string> cells = CsvCells(row);
  // getline splits at the line feed alone, so where lines end in CR LF the last cell keeps the CR,
  // and would then not equal the plain text it is compared with.
  if (!cells.empty() && cells.back().ends_with('\r')) cells.back().pop_back();
  // Stops here on a mismatch because the lookup below uses a name's position in the header as an
  // index into the row. ASSERT leaves this helper only, and the calling test goes on.
  ASSERT_EQ(cells.size(), names.size()) << row;
  // Finds a cell by its column name, so the checks do not depend on the order of the columns. A
  // name that is missing fails the test and gives an empty string, on which std::stod throws.
  const auto value = [&](const std::string& name) {
    const auto at = std::find(names.begin(), names.end(), name);
    EXPECT_NE(at, names.end()) << name;
    return at == names.end() ? std::string() : cells[static_cast<std::size_t>(at - names.begin())];
  };
  for (const std::string side : {"before", "after"}) {
    const double X = std::stod(value("X_" + side + "_cd_m2")), Y = std::stod(value("Y_" + side + "_cd_m2")),
                 Z = std::stod(value("Z_" + side + "_cd_m2"));
    // The tolerance of 1e-5 leaves room for the rounding of the printed figures, since both sides
    // of the comparison come from decimal text.
    EXPECT_NEAR(std::stod(value("x_" + side)), X / (X + Y + Z), 1e-5);
    EXPECT_NEAR(std::stod(value("y_" + side)), Y / (X + Y + Z), 1e-5);
    EXPECT_NEAR(std::stod(value("u_prime_" + side)), 4 * X / (X + 15 * Y + 3 * Z), 1e-5);
    EXPECT_NEAR(std::stod(value("v_prime_" + side)), 9 * Y / (X + 15 * Y + 3 * Z), 1e-5);
  }
  EXPECT_EQ(value("before_source"), "measured");
  EXPECT_EQ(value("after_source"), after);
}

// Gives each test a wall of its own. A test that needs another size saves a new wall over this
// one, as the 96-cabinet restore does.
class CalibrationJobsTest : public WallctlTest {
 protected:
  void SetUp() override {
    // The base class must set up first, because saveWall belongs to it and writes into what it
    // prepares.
    WallctlTest::SetUp();
    saveWall({.cabinetCount = kCabinets});
  }
};

TEST_F(CalibrationJobsTest, CalibrateEvensTheWallAndLeavesItsReport) {
  const double before = WhiteRange(savedWall());
  // The wall has to start clearly uneven, or the limit of 0.01 after the run would prove nothing
  // about the calibration.
  ASSERT_GT(before, 0.08);

  // Noise 0 makes the report's figures comparable with the simulated wall's own light to 1e-9, and
  // --trace supplies the wait lines that the budget is checked against.
  const auto result = wallctl({"--yes", "--json", "--trace", "calibrate", "--noise", "0"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto json = result.json();

  const sim::Wall& wall = savedWall();
  EXPECT_LT(WhiteRange(wall), 0.01);
  // Stored gains take effect on the wall only once they are applied, so each page is compared in
  // both places. A run that left out the apply step for one cabinet would fail here with the
  // cabinet and page named.
  for (int cabinet = 0; cabinet < kCabinets; ++cabinet) {
    for (int page = 0; page < 2 * kPages; page += 2) {
      ASSERT_EQ(wall.cabinet(cabinet).displayedGainWords(page), wall.cabinet(cabinet).gainWords(page))
          << "cabinet " << cabinet << " page " << page << " is stored but not shown";
    }
  }
  // Every page of a fresh wall (all gains 127) changes.
  EXPECT_EQ(json["pagesWritten"], kCabinets * kPages);
  // Side by side, the bus's time for the writes is the most of it; the
  // waits stated are those the wall saw, but for the clock's whole ms (up to
  // one for each wait).
  EXPECT_EQ(json["order"], "side by side");
  // Rounded up once for the whole wall and not for each cabinet: (12 * 17 + 2) * 1.45 = 298.7 ms a
  // cabinet, 2389.6 ms for eight, so 2390. Rounding each cabinet first would give 2392.
  EXPECT_EQ(json["budgetBusMs"], std::ceil(kCabinets * kCabinetWritesBusMs));
  // The number of waits serves as the tolerance in ms: if 100 waits were traced, the stated and
  // traced totals may differ by up to 100 ms.
  const auto waits = std::count_if(json["trace"].begin(), json["trace"].end(),
                                   [](const auto& line) { return line.template get<std::string>().starts_with("wait "); });
  EXPECT_NEAR(json["budgetWaitMs"].get<double>(), static_cast<double>(TracedWaits(json)), static_cast<double>(waits));
  EXPECT_EQ(json["budgetMs"], json["budgetBusMs"].get<long long>() + json["budgetWaitMs"].get<long long>());
  // Eight cabinets written one after another would wait 8 * 2840 = 22720 ms, so the limit is 11360
  // ms with the bus time included. It can be met only if the cabinets' waits overlap.
  EXPECT_LT(json["budgetMs"].get<long long>(), kCabinets * (kPages * kPageWaits + kApplyWaits) / 2);
  EXPECT_EQ(json["figures"]["after"]["source"], "measured");
  EXPECT_NEAR(json["figures"]["before"]["luminanceRange"].get<double>(), before, 1e-9);
  EXPECT_TRUE(json["pass"].get<bool>());

  const std::string modules = ReadFile(json["files"]["modules"]);
  // One header line and a row for each of the 24 modules of a cabinet: 1 + 8 * 24 = 193 line
  // feeds, so the last row must end its line too.
  EXPECT_EQ(Count(modules, "\n"), 1 + kCabinets * 24);
  // The text must begin with the first column's name; a byte order mark or a title line in front
  // would fail this.
  EXPECT_EQ(modules.substr(0, 15), "cabinet,module,");
  ExpectModulesCsvColours(modules, "measured");
  EXPECT_EQ(json["files"]["heatmaps"].size(), 8u);
  for (const auto& png : json["files"]["heatmaps"]) {
    // A PNG file starts with one byte that is not text, followed by the letters "PNG", hence the
    // three characters from position 1.
    EXPECT_EQ(ReadFile(png).substr(1, 3), "PNG") << png;
  }
  const std::string html = ReadFile(json["files"]["html"]);
  // The eight maps listed in the JSON must also be inside the page itself as base64, not merely
  // named by it.
  EXPECT_EQ(Count(html, "src=\"data:image/png;base64,"), 8);
  EXPECT_EQ(Count(html, "src=\"http"), 0) << "the report must stand alone";
}

// The kept backup holds the gains from before; restoring it gives the wall
// back, shown.
TEST_F(CalibrationJobsTest, RestoreFromTheKeptBackupUndoesTheCalibration) {
  // Gives one cabinet gains unlike the other cabinets' 127, so a restore that merely reset the
  // wall to its defaults would not pass.
  ASSERT_EQ(wallctl({"--yes", "cabinet", "set", "2", "100", "110", "120"}).exitCode, 0);
  // A copy, because savedWall() hands out a reference and this state must outlast the two runs
  // that follow.
  const sim::Wall original = savedWall();
  const auto calibrate = wallctl({"--yes", "--json", "calibrate"});
  ASSERT_EQ(calibrate.exitCode, 0) << calibrate.err;
  const std::string kept = calibrate.json()["backup"];
  // The pattern ends at the six digits of the time, so this also checks that no number was added
  // where the name was free.
  ASSERT_TRUE(std::regex_search(kept, std::regex("before-calibration-\\d{4}-\\d\\d-\\d\\d-\\d{6}\\.txt$"))) << kept;

  const auto restore = wallctl({"--yes", "--json", "restore", "--from", kept});
  ASSERT_EQ(restore.exitCode, 0) << restore.err;

  const sim::Wall& wall = savedWall();
  for (int cabinet = 0; cabinet < kCabinets; ++cabinet) {
    for (int module = 0; module < sim::kModulesPerCabinet; ++module) {
      ASSERT_EQ(wall.cabinet(cabinet).moduleGains(module), original.cabinet(cabinet).moduleGains(module))
          << "cabinet " << cabinet << " module " << module;
      // The shown gains are compared with the original's stored ones: the restore has to apply
      // what it stores, or the wall would go on showing the calibrated gains.
      ASSERT_EQ(wall.cabinet(cabinet).shownGains(module), original.cabinet(cabinet).moduleGains(module));
    }
  }
}

// One cabinet changed since the backup: the restore names it in the singular.
TEST_F(CalibrationJobsTest, RestoreOfOneCabinetSaysCabinet) {
  // With no --output the backup goes to the default file, the one the restore below names with
  // --from.
  ASSERT_EQ(wallctl({"--yes", "backup"}).exitCode, 0);
  ASSERT_EQ(wallctl({"--yes", "cabinet", "set", "2", "100", "110", "120"}).exitCode, 0);

  const auto restore = wallctl({"--yes", "restore", "--from", "FlashDataFiles/FlashDataFiles.txt"});

  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  // Setting the whole cabinet from 127 to 100, 110 and 120 changes each of its twelve pages, which
  // is where the 12 comes from.
  EXPECT_NE(restore.out.find("12 gain pages that differed, in cabinet 2 side by side"), std::string::npos) << restore.out;
}

// A second pass stores exactly the pages whose words change, nothing else.
// The dated backup names of this second and the next few, as calibrate
// forms them.
std::vector<std::string> DatedBackupNames(int seconds) {
  // Uses local time and the same format as calibrate's own names, so a name made here is the one a
  // run in that second would choose first. The stamp takes 17 characters and its closing null,
  // well within the 32.
  std::vector<std::string> names;
  const std::time_t now = std::time(nullptr);
  for (int s = 0; s < seconds; ++s) {
    const std::time_t at = now + s;
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", std::localtime(&at));
    names.push_back(std::string("before-calibration-") + stamp + ".txt");
  }
  return names;
}

// A dated backup that another run made in the same second is never
// replaced: this run's gains before go to a name of its own, and its undo
// points there.
TEST_F(CalibrationJobsTest, DatedBackupTakesANameOfItsOwn) {
  // Five names cover this second and the next four. The two short runs below and the start of
  // calibrate have to fall within that time, because a later second would have a free name and get
  // no "-2".
  const std::vector<std::string> taken = DatedBackupNames(5);
  // Each stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the next run looks for the file.
  for (const std::string& name : taken) std::ofstream(name, std::ios::binary) << "another wall's gains\n";
  ASSERT_EQ(wallctl({"--yes", "cabinet", "set", "2", "100", "110", "120"}).exitCode, 0);
  // Taken after the gains were set and before calibrate, so it holds exactly what calibrate's own
  // backup must hold.
  ASSERT_EQ(wallctl({"--yes", "backup", "--output", "own.txt"}).exitCode, 0);

  const auto result = wallctl({"--yes", "--json", "calibrate"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string kept = result.json()["backup"];
  // The first name for the second is taken, so the run must add "-2" before the extension and
  // leave the stamp as it was.
  EXPECT_TRUE(std::regex_search(kept, std::regex("before-calibration-\\d{4}-\\d\\d-\\d\\d-\\d{6}-2\\.txt$"))) << kept;
  EXPECT_EQ(ReadFile(kept), ReadFile("own.txt"));
  // The names that were taken keep their text, which shows that the run neither replaced nor added
  // to another run's backup.
  for (const std::string& name : taken) EXPECT_EQ(ReadFile(name), "another wall's gains\n") << name;
  EXPECT_NE(result.out.find(kept), std::string::npos);
}

// Two walls calibrated from one folder at once: each run's backup holds its
// own wall's gains before.
TEST_F(CalibrationJobsTest, RunsAtOnceKeepEachTheirOwnBackup) {
  const std::vector<std::string> walls{"a.txt", "b.txt", "c.txt", "d.txt"};
  // Each wall gets a different red gain, 90 to 93, so its backup differs from the other three. If
  // two runs shared one backup file, the comparison with the wall's own copy would fail.
  for (std::size_t i = 0; i < walls.size(); ++i) {
    ASSERT_EQ(wallctl({"--wall", walls[i], "sim", "reset", "--yes", "--cabinets", "2"}).exitCode, 0);
    const std::string red = std::to_string(90 + static_cast<int>(i));
    ASSERT_EQ(wallctl({"--wall", walls[i], "--yes", "cabinet", "set", "1", red, "110", "120"}).exitCode, 0);
    ASSERT_EQ(wallctl({"--wall", walls[i], "--yes", "backup", "--output", "own-" + walls[i]}).exitCode, 0);
  }
  // All four runs are started before the first is waited for. Finishing each one inside the
  // starting loop would run them in turn and they would not compete for a name.
  std::vector<StartedWallctl> runs;
  for (const std::string& wall : walls) {
    runs.push_back(StartWallctl({"--fast", "--json", "--yes", "--wall", wall, "calibrate"}, "run-" + wall));
  }
  // A set drops duplicates, so its size equals the number of walls only if the four backup names
  // are all different.
  std::set<std::string> backups;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const WallctlResult result = FinishWallctl(runs[i]);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string kept = result.json()["backup"];
    EXPECT_EQ(ReadFile(kept), ReadFile("own-" + walls[i])) << kept;
    backups.insert(kept);
  }
  EXPECT_EQ(backups.size(), walls.size());
}

// The gains after of every module as report/latest/modules.csv gives them.
std::vector<sim::Gains> ReportedGains(const std::string& modulesCsv) {
  std::vector<sim::Gains> gains;
  std::istringstream lines(modulesCsv);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::vector<int> fields;
    std::istringstream cells(line);
    // Stops after ten cells, since std::stoi throws on a cell that does not begin with a number
    // and the later columns hold text such as "measured".
    for (std::string cell; std::getline(cells, cell, ',') && fields.size() < 10;) fields.push_back(std::stoi(cell));
    gains.push_back({fields[7], fields[8], fields[9]});
  }
  return gains;
}

// A run killed at any moment leaves no report of gains that the state file
// does not hold: the report is written only after the state is saved.
TEST_F(CalibrationJobsTest, KilledRunLeavesNoReportOfUnsavedGains) {
  const std::string original = ReadFile(kStateFile);
  int reports = 0;
  for (int delayMs = 0; delayMs < 400; delayMs += 20) {
    // Both are put back for each attempt: the old gains, so that a report of new gains without a
    // saved state would differ, and an empty report folder, so that a report found below comes
    // from this run.
    std::ofstream(kStateFile, std::ios::binary) << original;
    std::filesystem::remove_all("report");
    const StartedWallctl run = StartWallctl({"--fast", "--yes", "calibrate", "--report", "report"}, "killed");
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(run.pid, SIGKILL);
    // The killed process is still waited for, so it is gone before its files are read and the next
    // attempt begins. Its exit code is not checked, as being killed is expected.
    FinishWallctl(run);
    // No report yet is a proper outcome of an early kill. Once the page exists, the CSV beside it
    // must be complete and agree with the state.
    if (!std::filesystem::exists("report/latest/report.html")) continue;
    ++reports;
    const std::vector<sim::Gains> reported = ReportedGains(ReadFile("report/latest/modules.csv"));
    ASSERT_EQ(reported.size(), static_cast<std::size_t>(kCabinets * sim::kModulesPerCabinet));
    const sim::Wall& wall = savedWall();
    for (std::size_t i = 0; i < reported.size(); ++i) {
      // The row number gives the place on the wall, with 24 modules to a cabinet: row 30 is
      // cabinet 1, module 6.
      const int cabinet = static_cast<int>(i) / sim::kModulesPerCabinet, module = static_cast<int>(i) % sim::kModulesPerCabinet;
      ASSERT_EQ(wall.cabinet(cabinet).moduleGains(module), reported[i])
          << "killed at " << delayMs << " ms: the report gives gains of cabinet " << cabinet << " module " << module
          << " that the state file does not hold";
    }
  }
  // Without this the test would pass even if each run were killed before its report, having
  // compared nothing.
  EXPECT_GT(reports, 0) << "no run got as far as its report";
}

// The elements <tag ...>...</tag> of the page, in order (none nested in
// another of its tag).
std::vector<std::string> Elements(const std::string& html, const std::string& tag) {
  std::vector<std::string> found;
  const std::string close = "</" + tag + ">";
  for (std::size_t at = html.find("<" + tag); at != std::string::npos; at = html.find("<" + tag, at + 1)) {
    // The character after the name has to end it; otherwise a search for "th" would also take
    // "<thead>".
    const char after = html[at + tag.size() + 1];
    if (after != ' ' && after != '>') continue;
    const std::size_t end = html.find(close, at);
    if (end == std::string::npos) break;
    found.push_back(html.substr(at, end + close.size() - at));
    // The search goes on from the closing tag, so the contents of an element already taken are not
    // searched again.
    at = end;
  }
  return found;
}

// Every src= and href= of the page that is not a data URI.
int ExternalReferences(const std::string& html) {
  int references = 0;
  for (const std::string attribute : {"src=\"", "href=\""}) {
    for (std::size_t at = html.find(attribute); at != std::string::npos; at = html.find(attribute, at + 1)) {
      // Looks at the five characters after the opening quote; anything but "data:" adds one.
      references += html.compare(at + attribute.size(), 5, "data:") != 0 ? 1 : 0;
    }
  }
  return references;
}

// A dry run with --report writes the predicted report; each report goes to a
// dated folder of its own and is the latest until the next.
TEST_F(CalibrationJobsTest, DryRunReportIsAPredictionAndNoReportReplacesAnother) {
  // There is no --yes here: a dry run has nothing to confirm, so it must finish without one.
  const auto dry = wallctl({"--json", "calibrate", "--dry-run", "--noise", "0", "--report", "reports"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_TRUE(FilesIn("FlashDataFiles").empty());
  const std::string predicted = dry.json()["files"]["html"];
  // The unescaped dots after "reports" and after the stamp stand for the path separator, which may
  // be a slash or a backslash.
  ASSERT_TRUE(std::regex_search(predicted, std::regex("^reports.\\d{4}-\\d\\d-\\d\\d-\\d{6}.report\\.html$"))) << predicted;
  const std::string html = ReadFile(predicted);
  EXPECT_NE(html.find("<h1>Predicted wall calibration report</h1>"), std::string::npos);
  EXPECT_NE(html.find("nothing was written to the wall"), std::string::npos);
  ExpectModulesCsvColours(ReadFile(dry.json()["files"]["modules"]), "predicted");

  // The header: date, wall, software, instrument, target, tolerances, sources.
  const std::vector<std::string> tables = Elements(html, "table");
  ASSERT_EQ(tables.size(), 2u) << "a header and one figures table";
  // Each text is the start of a header cell. The date is matched by its first two digits alone and
  // the software by its name, so the test does not depend on the day or the version.
  for (const char* field : {"<th>date</th><td>20", "<th>wall</th><td>8 cabinets, 12 per row</td>",
                            "<th>software</th><td>wallctl ", "<th>instrument</th><td>instrument on the simulated wall (noise × 0, seed 1)",
                            "<th>target</th><td>target white x ", "<th>tolerances</th><td>luminance within ±2.0 %",
                            "<th>after-figures</th><td>predicted</td>"}) {
    EXPECT_NE(tables[0].find(field), std::string::npos) << field << "\n" << tables[0];
  }
  // The figures once, before beside after, with each tolerance's verdict.
  EXPECT_EQ(Count(html, "luminance (max - min) / mean"), 1);
  EXPECT_NE(tables[1].find("<tr><th></th><th>before (measured)</th><th>after (predicted)</th></tr>"), std::string::npos);
  EXPECT_NE(tables[1].find("<tr><th>neighbour steps within 3.0 %</th><td>"), std::string::npos);
  // Each figure's maps side by side, before and after of the same figure;
  // the after maps on their own scale alone.
  const std::vector<std::string> groups = Elements(html, "div");
  // Three groups hold a before and an after map and two hold a single after map: 3 * 2 + 2 = 8
  // images, the same number the JSON lists.
  ASSERT_EQ(groups.size(), 5u);
  int pairs = 0;
  for (const std::string& group : groups) {
    const std::vector<std::string> captions = Elements(group, "figcaption");
    EXPECT_EQ(Count(group, "src=\"data:image/png;base64,"), static_cast<int>(captions.size()));
    // A map on its own scale has no before map beside it, since the two could not be compared by
    // colour.
    if (captions.size() == 1) {
      EXPECT_NE(captions[0].find("after (predicted), own scale"), std::string::npos) << captions[0];
      continue;
    }
    ASSERT_EQ(captions.size(), 2u) << group.substr(0, 300);
    ++pairs;
    EXPECT_NE(captions[0].find("before"), std::string::npos);
    EXPECT_NE(captions[1].find("after"), std::string::npos);
    // The captions begin with the name of their figure, so equal first 30 characters mean that the
    // pair shows the same figure.
    EXPECT_EQ(captions[0].substr(0, 30), captions[1].substr(0, 30));
  }
  EXPECT_EQ(pairs, 3);
  EXPECT_EQ(ExternalReferences(html), 0) << "the report must stand alone";

  // This run may start in the same second as the dry run, and must still get a folder of its own.
  const auto written = wallctl({"--yes", "--json", "calibrate", "--noise", "0", "--report", "reports"});
  ASSERT_EQ(written.exitCode, 0) << written.err;
  const std::string measured = written.json()["files"]["html"];
  EXPECT_NE(measured, predicted);
  EXPECT_EQ(ReadFile(predicted), html) << "the earlier report stays as it was";
  // make_preferred turns the slashes into the platform's separator, the form in which wallctl
  // prints its paths.
  EXPECT_EQ(written.json()["files"]["latest"], std::filesystem::path("reports/latest/report.html").make_preferred().string());
  EXPECT_EQ(ReadFile("reports/latest/modules.csv"), ReadFile(written.json()["files"]["modules"]));
  // Two dated folders and "latest". A third dated folder or a stray file would show up in this
  // count.
  EXPECT_EQ(FilesIn("reports").size(), 3u);
}

// The layout given once to sim reset or layout is the one every later job
// takes: the neighbour and zone figures need no --width.
TEST_F(CalibrationJobsTest, LayoutKeptWithTheWall) {
  // Works by dry runs, so the wall's gains stay the same between calls, and with noise 0, so that
  // two results differ only through the layout.
  const auto figuresAt = [&](std::vector<std::string> width) {
    std::vector<std::string> args{"--json", "calibrate", "--dry-run", "--noise", "0"};
    args.insert(args.end(), width.begin(), width.end());
    const auto result = wallctl(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.json()["figures"];
  };
  // Two cabinets to a row puts the eight in four rows, which gives them other neighbours and zones
  // than one row of eight does.
  ASSERT_EQ(wallctl({"--yes", "sim", "reset", "--cabinets", "8", "--width", "2"}).exitCode, 0);
  const auto kept = figuresAt({});
  EXPECT_EQ(kept, figuresAt({"--width", "2"}));
  EXPECT_NE(kept, figuresAt({"--width", "8"}));
  // The control for the comparisons around it: two equal calls give equal figures, so the
  // difference found above comes from the width.
  EXPECT_EQ(figuresAt({"--width", "8"}), figuresAt({"--width", "8"}));
  // The file ends its line as the platform does, so the expected text is built with kLineEnd.
  EXPECT_EQ(ReadFile("simulated-wall-layout.txt"), std::string("cabinets-per-row 2") + platform::kLineEnd);

  const auto shown = wallctl({"--json", "layout"});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(shown.json()["cabinetsPerRow"], 2);
  EXPECT_TRUE(shown.json()["kept"].get<bool>());

  // Changes the layout of the existing wall without a reset; the next dry run without --width must
  // follow it.
  ASSERT_EQ(wallctl({"layout", "--width", "8"}).exitCode, 0);
  EXPECT_EQ(figuresAt({}), figuresAt({"--width", "8"}));

  // A new wall given no width forgets the old wall's layout.
  ASSERT_EQ(wallctl({"--yes", "sim", "reset", "--cabinets", "8"}).exitCode, 0);
  EXPECT_FALSE(std::filesystem::exists("simulated-wall-layout.txt"));
  // With nothing kept, the width falls back to 12 cabinets per row, more than this wall has.
  EXPECT_EQ(figuresAt({}), figuresAt({"--width", "12"}));

  // Zero is just below the allowed range. The job must stop with exit code 1 and name the file,
  // not quietly take the default width.
  std::ofstream("simulated-wall-layout.txt", std::ios::binary) << "cabinets-per-row 0\n";
  const auto damaged = wallctl({"calibrate", "--dry-run"});
  EXPECT_EQ(damaged.exitCode, 1);
  EXPECT_NE(damaged.err.find("simulated-wall-layout.txt: not a wall layout ('cabinets-per-row N', N from 1 to 64)"),
            std::string::npos)
      << damaged.err;
  // 65 is just above the range. As a wrong argument it gives exit code 2, though the damaged file
  // is still in place.
  const auto refused = wallctl({"layout", "--width", "65"});
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_NE(refused.err.find("--width: '65' is not a number from 1 to 64"), std::string::npos) << refused.err;
}

// A report that cannot be written leaves the calibration kept and says so.
TEST_F(CalibrationJobsTest, ReportThatCannotBeWrittenSaysTheGainsAreKept) {
  // A plain file with the folder's name makes it impossible to create the report folder, whatever
  // rights the user has.
  std::ofstream("taken", std::ios::binary) << "a file where the report folder would be\n";
  const auto result = wallctl({"--yes", "calibrate", "--noise", "0", "--report", "taken"});
  // The run reports failure although the wall is calibrated, so the message and the wall are
  // checked as well as the code.
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("the new gains are written and kept"), std::string::npos) << result.err;
  EXPECT_LT(WhiteRange(savedWall()), 0.01);
}

// Calibrates, disturbs one module and calibrates again, then counts the pages whose words differ.
// The stores of each cabinet must equal its own count, so storing a page again with the same words
// would be noticed.
TEST_F(CalibrationJobsTest, SecondPassWritesOnlyThePagesThatChange) {
  ASSERT_EQ(wallctl({"--yes", "calibrate", "--noise", "0"}).exitCode, 0);
  // --apply puts the changed gains on show as well as in the store, so the second run measures a
  // wall that really has one module out of line.
  ASSERT_EQ(wallctl({"module", "set", "3", "9", "90", "90", "90", "--apply"}).exitCode, 0);
  // Copied before the second run, as both the words and the store counts from before are needed
  // for the differences.
  const sim::Wall before = savedWall();

  const auto result = wallctl({"--yes", "--json", "calibrate", "--noise", "0"});
  ASSERT_EQ(result.exitCode, 0) << result.err;

  const sim::Wall& after = savedWall();
  int changed = 0;
  for (int cabinet = 0; cabinet < kCabinets; ++cabinet) {
    int changedHere = 0;
    for (int page = 0; page < 2 * kPages; page += 2) {
      changedHere += before.cabinet(cabinet).gainWords(page) != after.cabinet(cabinet).gainWords(page) ? 1 : 0;
    }
    EXPECT_EQ(StoresOf(after, cabinet) - StoresOf(before, cabinet), changedHere) << "cabinet " << cabinet;
    changed += changedHere;
  }
  // The two limits give the equalities above their meaning: at least one page was written, and
  // fewer than 8 * 12 / 4 = 24 of the wall's 96.
  EXPECT_GE(changed, 1);
  EXPECT_LT(changed, kCabinets * kPages / 4);
  EXPECT_EQ(result.json()["pagesWritten"], changed);
}

TEST_F(CalibrationJobsTest, RestoreWritesOnlyTheCabinetThatDiffers) {
  // Replaces the fixture's eight cabinets with 96, so that leaving the equal ones alone makes a
  // large difference in time.
  saveWall({.cabinetCount = 96});
  ASSERT_EQ(wallctl({"backup"}).exitCode, 0);
  ASSERT_EQ(wallctl({"cabinet", "set", "41", "10", "20", "30"}).exitCode, 0);
  const sim::Wall before = savedWall();

  const auto result = wallctl({"--yes", "--json", "--trace", "restore"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto json = result.json();
  EXPECT_EQ(json["cabinetsWritten"], nlohmann::json::array({41}));
  EXPECT_EQ(json["pagesWritten"], kPages);
  // Only cabinet 41 is written: 12 * 225 + 140 = 2840 ms.
  EXPECT_EQ(json["waitMs"], kPages * kPageWaits + kApplyWaits);
  EXPECT_EQ(json["budgetWaitMs"], TracedWaits(json));
  // The waits and the bus time rounded up: 2840 + 299 = 3139 ms.
  EXPECT_EQ(json["budgetMs"], kPages * kPageWaits + kApplyWaits + std::ceil(kCabinetWritesBusMs));
  // At least fifty times quicker than writing the whole wall: 2840 * 50 = 142000, against 272640.
  EXPECT_LE(json["waitMs"].get<long long>() * 50, kFullRestoreWaits);
  const sim::Wall& after = savedWall();
  for (int cabinet = 0; cabinet < 96; ++cabinet) {
    EXPECT_EQ(StoresOf(after, cabinet) - StoresOf(before, cabinet), cabinet == 41 ? kPages : 0) << cabinet;
  }
  // Shown and not merely stored: the gains of 10, 20 and 30 must have left the display too.
  EXPECT_EQ(after.cabinet(41).shownGains(0), (sim::Gains{127, 127, 127}));
}

// Cabinets 1 and 6 both differ from the backup, and 6 is silent. A restore that checked each
// cabinet just before writing it would have changed cabinet 1 by the time it reached 6.
TEST_F(CalibrationJobsTest, RestoreRefusesASilentCabinetBeforeAnyWrite) {
  ASSERT_EQ(wallctl({"backup"}).exitCode, 0);
  ASSERT_EQ(wallctl({"cabinet", "set", "1", "10", "20", "30"}).exitCode, 0);
  ASSERT_EQ(wallctl({"cabinet", "set", "6", "10", "20", "30"}).exitCode, 0);
  sim::Wall& wall = savedWall();
  wall.setCabinetPresent(6, false);
  // wallctl reads the wall from the state file, so the missing cabinet has to be saved there
  // before the run can meet it.
  ASSERT_TRUE(wall.save(kStateFile));
  const std::vector<int> state = GainState(wall);

  const auto result = wallctl({"--yes", "restore"});
  EXPECT_EQ(result.exitCode, 4);
  EXPECT_NE(result.err.find("cabinet 6 does not answer"), std::string::npos) << result.err;
  // Compared inside EXPECT_TRUE, so a failure does not print two long lists of gain words.
  EXPECT_TRUE(GainState(savedWall()) == state);
}

TEST_F(CalibrationJobsTest, DryRunWritesNothing) {
  const std::vector<int> state = GainState(savedWall());
  const auto result = wallctl({"--json", "calibrate", "--dry-run"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto json = result.json();
  // The plan must still be complete, 8 * 12 = 96 pages, so the unchanged wall below is not the
  // result of having had nothing to do.
  EXPECT_EQ(json["pagesToWrite"], kCabinets * kPages);
  EXPECT_EQ(json["figures"]["after"]["source"], "predicted");
  EXPECT_TRUE(GainState(savedWall()) == state);
  EXPECT_TRUE(DatedBackups().empty());
  // No --report was given, so the default folder must stay empty or absent; FilesIn treats the two
  // alike.
  EXPECT_TRUE(FilesIn("calibration-report").empty());
}

TEST_F(CalibrationJobsTest, CalibrateAsksFirst) {
  // Without --yes the run must stop at the question with exit code 3, before its first write.
  const std::vector<int> state = GainState(savedWall());
  const auto result = wallctl({"calibrate"});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_TRUE(GainState(savedWall()) == state);
}

// The measurement file is the wall's light as an exact instrument sees it,
// and is what calibrate takes from another instrument.
TEST_F(CalibrationJobsTest, MeasuredFileCalibratesTheWall) {
  ASSERT_EQ(wallctl({"measure", "--noise", "0", "--output", "wall.csv"}).exitCode, 0);
  const sim::Wall& wall = savedWall();
  std::ifstream csv("wall.csv");
  std::string header, row;
  std::getline(csv, header);
  EXPECT_EQ(header, "cabinet,module,pattern,X,Y,Z,gainRed,gainGreen,gainBlue");
  int rows = 0;
  while (std::getline(csv, row)) {
    int cabinet = 0, module = 0;
    // Room for seven letters and the closing null, which is what %7[a-z] can write at most.
    char pattern[8] = {};
    double X = 0, Y = 0, Z = 0;
    // Six fields are converted and the gain columns after them are left unread. A pattern with a
    // capital letter would end the conversion early and fail here.
    ASSERT_EQ(std::sscanf(row.c_str(), "%d,%d,%7[a-z],%lf,%lf,%lf", &cabinet, &module, pattern, &X, &Y, &Z), 6) << row;
    // White drives all three colours fully and the others drive one: "red" becomes 1, 0, 0. The
    // expected light then comes from the simulation itself.
    const std::string name = pattern;
    const sim::Drive drive{name == "white" || name == "red" ? 1.0 : 0, name == "white" || name == "green" ? 1.0 : 0,
                           name == "white" || name == "blue" ? 1.0 : 0};
    EXPECT_NEAR(Y, wall.emitted(cabinet, module, drive).Y, 1e-9) << row;
    ++rows;
  }
  // Four patterns for each module: 8 * 24 * 4 = 768 rows.
  EXPECT_EQ(rows, kCabinets * 24 * 4);

  const auto result = wallctl({"--yes", "--json", "calibrate", "--measurements", "wall.csv"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.json()["measurements"], "wall.csv");
  EXPECT_LT(WhiteRange(savedWall()), 0.01);
}

// A spreadsheet's save of the same file: every field quoted, spaces after
// the separators, "White", a blank line between rows and at the end.
TEST_F(CalibrationJobsTest, SpreadsheetSavedFileCalibratesTheSame) {
  ASSERT_EQ(wallctl({"measure", "--noise", "0", "--output", "wall.csv"}).exitCode, 0);
  // Quotes go on first: "0,5,red" becomes "\"0\",\"5\",\"red\"". If the spaces were added before
  // them, they would end up inside the quotes.
  std::string text = std::regex_replace(ReadFile("wall.csv"), std::regex("([^,\r\n]+)"), "\"$1\"");
  text = std::regex_replace(text, std::regex(","), ", ");
  text = std::regex_replace(text, std::regex("\"white\""), "\"White\"");
  // Doubles the first line feed only, which puts the blank line directly after the header.
  text = std::regex_replace(text, std::regex("\n"), "\n\n", std::regex_constants::format_first_only);
  std::ofstream("spreadsheet.csv", std::ios::binary) << text << "\n";

  const auto original = wallctl({"--json", "calibrate", "--dry-run", "--measurements", "wall.csv"});
  const auto saved = wallctl({"--json", "calibrate", "--dry-run", "--measurements", "spreadsheet.csv"});

  ASSERT_EQ(saved.exitCode, 0) << saved.err;
  // The figures must be equal, not just close: the changed layout of the file may not alter a
  // single value that is read.
  EXPECT_EQ(saved.json()["figures"], original.json()["figures"]);
}

// A colour temperature target: its chromaticity on the Planckian locus, its
// CCT and Duv in the report, Δu'v' also in JNCD, the centre and zone figures
// and the step tolerance in the verdict.
TEST_F(CalibrationJobsTest, ColourTemperatureTargetAndTheStandardFigures) {
  // Width 4 puts the eight cabinets in two rows. Each is 4 modules wide and 6 high, which gives
  // the 16 x 12 modules named below.
  const auto result = wallctl({"--json", "calibrate", "--dry-run", "--noise", "0", "--white", "6500K", "--width", "4"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto json = result.json();
  EXPECT_NEAR(json["target"]["x"].get<double>(), 0.3135, 3e-4);
  EXPECT_NEAR(json["target"]["y"].get<double>(), 0.3237, 3e-4);
  const auto& figures = json["figures"];
  EXPECT_NEAR(figures["target"]["cct"].get<double>(), 6500, 1);
  EXPECT_NEAR(figures["target"]["duv"].get<double>(), 0, 1e-5);
  EXPECT_EQ(figures["tolerances"]["neighbourStepPercent"], 3.0);
  // 8 cabinets 4 wide: 16 x 12 modules, a 5 x 5 grid of zones.
  EXPECT_EQ(figures["before"]["zoneGrid"], (nlohmann::json{{"columns", 5}, {"rows", 5}}));
  EXPECT_EQ(figures["before"]["zones"].size(), 25u);
  // Both sides are needed to show that the calibration improves the worst zone, and not just that
  // the report gives a number for it.
  EXPECT_GT(figures["before"]["worstZone"]["deltaE00ToCentre"].get<double>(),
            figures["after"]["worstZone"]["deltaE00ToCentre"].get<double>());
  EXPECT_GT(figures["before"]["maxDeltaE00ToCentre"].get<double>(), 0);
  EXPECT_TRUE(figures["after"]["neighbourStepPass"].get<bool>());

  const auto text = wallctl({"calibrate", "--dry-run", "--noise", "0", "--white", "6500K", "--width", "4"});
  EXPECT_NE(text.out.find("target white x 0.3135, y 0.3237: CCT 6500 K, Duv +0.0000"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find(" JNCD)"), std::string::npos);
  EXPECT_NE(text.out.find("worst of 5 x 5 zones"), std::string::npos);
  EXPECT_NE(text.out.find("after: luminance pass, colour pass, steps pass"), std::string::npos) << text.out;

  // A limit of 0.01 % is tighter than the corrected wall can meet. The verdict turns to fail while
  // the exit code stays 0, because missing a tolerance is a result and not an error of the run.
  const auto strict = wallctl({"--json", "calibrate", "--dry-run", "--noise", "0", "--tolerance-step", "0.01"});
  ASSERT_EQ(strict.exitCode, 0) << strict.err;
  EXPECT_FALSE(strict.json()["figures"]["after"]["neighbourStepPass"].get<bool>());
  EXPECT_FALSE(strict.json()["pass"].get<bool>());
}

// The noise repeats from the seed and the wall's state (its reading counter).
TEST_F(CalibrationJobsTest, SeededNoiseRepeatsAndDiffersFromTheExactReading) {
  const auto overwrite = std::filesystem::copy_options::overwrite_existing;
  // Measuring moves the reading counter on, so the state is put back before each seeded run.
  // Without that, the same seed would give other noise the second time.
  std::filesystem::copy_file(kStateFile, "before.txt");
  ASSERT_EQ(wallctl({"measure", "--seed", "4", "-o", "a.csv"}).exitCode, 0);
  // copy_file throws when the target exists unless it is told to overwrite.
  std::filesystem::copy_file("before.txt", kStateFile, overwrite);
  ASSERT_EQ(wallctl({"measure", "--seed", "4", "-o", "b.csv"}).exitCode, 0);
  std::filesystem::copy_file("before.txt", kStateFile, overwrite);
  ASSERT_EQ(wallctl({"measure", "--seed", "5", "-o", "c.csv"}).exitCode, 0);
  // The state is not put back for this run: noise scaled by 0 does not depend on the counter.
  ASSERT_EQ(wallctl({"measure", "--noise", "0", "-o", "exact.csv"}).exitCode, 0);
  EXPECT_EQ(ReadFile("a.csv"), ReadFile("b.csv"));
  EXPECT_NE(ReadFile("a.csv"), ReadFile("c.csv"));
  EXPECT_NE(ReadFile("a.csv"), ReadFile("exact.csv"));
}

// One refused run: the arguments after "calibrate", the exit code and a part of the error text.
// The name becomes part of the test's name.
struct BadCalibration {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  const char* message;
  // Empty for the rows that measure the fresh wall, so they need not mention it.
  std::vector<std::string> setUp = {};  // a wallctl run before the measurement
};

// The measurement with one row's X, Y and Z replaced: "0,5,red" -> "0,5,red,VALUES", the gains kept.
std::string WithReading(const std::string& text, const std::string& row, const std::string& values) {
  // The line feed in front ties the match to the start of a row, so "0,5,red" cannot match the end
  // of "10,5,red". The three groups after it take X, Y and Z and stop before the gains.
  return std::regex_replace(text, std::regex("\n" + row + ",[^,]+,[^,]+,[^,]+"), "\n" + row + "," + values,
                            std::regex_constants::format_first_only);
}

// GoogleTest finds this function by the type's namespace and prints the name; otherwise it would
// show the row as raw bytes.
void PrintTo(const BadCalibration& row, std::ostream* out) { *out << row.name; }

// Joins the fixture's fresh wall with the table's parameter, so each row starts from an untouched
// wall.
class BadCalibrationTest : public CalibrationJobsTest, public ::testing::WithParamInterface<BadCalibration> {};

// Refused with a clear reason before the first byte goes to the wall or a
// backup is written.
TEST_P(BadCalibrationTest, RefusedBeforeAnyWrite) {
  // Runs before the measurement, so that the gains it sets are the ones written into the gain
  // columns of good.csv.
  if (!GetParam().setUp.empty()) {
    ASSERT_EQ(wallctl(GetParam().setUp).exitCode, 0);
  }
  ASSERT_EQ(wallctl({"measure", "--noise", "0", "-o", "good.csv"}).exitCode, 0);
  std::string text = ReadFile("good.csv");
  // Cuts the text at the last row of cabinet 7 module 23, so the file ends before the wall's last
  // module is complete.
  std::ofstream("short.csv", std::ios::binary) << text.substr(0, text.rfind("7,23,"));
  std::ofstream("negative.csv", std::ios::binary) << std::regex_replace(text, std::regex("\n0,5,red,[0-9.]+"), "\n0,5,red,-1", std::regex_constants::format_first_only);
  // Each value is still a finite double, but the largest is about 1.8e308, so adding two of them
  // overflows.
  std::ofstream("largest.csv", std::ios::binary) << WithReading(text, "0,5,white", "1.7e308,1.7e308,1.7e308");
  std::ofstream("overflowing.csv", std::ios::binary) << WithReading(text, "0,5,red", "1.7e308,1e308,0");
  // 1e307 is finite and the row's sum is too. Its test sets the module's gains to 1 first, and
  // scaling such a reading to a gain 18 times higher already passes the largest double.
  std::ofstream("scaled.csv", std::ios::binary) << WithReading(text, "0,5,red", "1e307,0,0");
  std::ofstream("semicolons.csv", std::ios::binary) << std::regex_replace(text, std::regex(","), ";");
  // Taken after the set-up run and the measurement, so the comparison below covers the calibrate
  // run alone.
  const std::vector<int> state = GainState(savedWall());
  std::vector<std::string> args{"--yes", "calibrate"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());

  const auto result = wallctl(args);
  EXPECT_EQ(result.exitCode, GetParam().exitCode);
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
  EXPECT_TRUE(GainState(savedWall()) == state);
  // Calibrate keeps a dated backup before it writes, so finding none shows that it was refused
  // before that step.
  EXPECT_TRUE(DatedBackups().empty());
}

// Exit code 2 goes with a wrong argument and 1 with a measurement file that is missing or cannot
// be used. The messages are compared as parts of the output, so a row gives just as much text as
// identifies its reason.
INSTANTIATE_TEST_SUITE_P(
    Wallctl, BadCalibrationTest,
    ::testing::Values(BadCalibration{"MissingModule", {"--measurements", "short.csv"}, 1, "short.csv"},
                      BadCalibration{"NegativeValue", {"--measurements", "negative.csv"}, 1, "negative.csv:"},
                      BadCalibration{"NoSuchFile", {"--measurements", "none.csv"}, 1, "no measurement file none.csv"},
                      BadCalibration{"WhiteNotAChromaticity", {"--white", "0.7,0.5"}, 2,
                                     "--white 0.7,0.5 is not a chromaticity a light can have: x + y is 1.2, it must "
                                     "be below 1"},
                      BadCalibration{"WhiteAtZero", {"--white", "0,0"}, 2,
                                     "--white 0,0 is not a chromaticity a light can have: x is 0, it must be above 0"},
                      BadCalibration{"WhiteNotTwoNumbers", {"--white", "0.3127;0.3290"}, 2,
                                     "--white 0.3127;0.3290: give the chromaticity as x,y"},
                      BadCalibration{"WhiteTemperatureOutOfRange", {"--white", "40000K"}, 2,
                                     "--white 40000K: the colour temperature must be 1667 K to 25000 K"},
                      BadCalibration{"StepToleranceZero", {"--tolerance-step", "0"}, 2, "--tolerance-step: '0' is not"},
                      BadCalibration{"SemicolonFile", {"--measurements", "semicolons.csv"}, 1,
                                     "semicolons.csv:1: the header must be 'cabinet,module,pattern,X,Y,Z' or "
                                     "'cabinet,module,pattern,X,Y,Z,gainRed,gainGreen,gainBlue' (fields "
                                     "separated by ';'"},
                      // Arguments that are no number, or none the arithmetic carries.
                      BadCalibration{"WhiteVanishingY", {"--white", "0.3,1e-320"}, 2, "--white 0.3,1e-320 is not"},
                      BadCalibration{"WhiteNotANumber", {"--white", "nan,0.3"}, 2, "--white"},
                      BadCalibration{"WhiteInfinite", {"--white", "0.3,inf"}, 2, "--white"},
                      BadCalibration{"LuminanceHuge", {"--luminance", "1e308"}, 2, "--luminance: '1e308' is not"},
                      BadCalibration{"LuminanceNotANumber", {"--luminance", "nan"}, 2, "--luminance: 'nan' is not"},
                      BadCalibration{"LuminanceInfinite", {"--luminance", "inf"}, 2, "--luminance: 'inf' is not"},
                      BadCalibration{"LuminanceZero", {"--luminance", "0"}, 2, "--luminance: '0' is not"},
                      BadCalibration{"ClipNotANumber", {"--clip", "nan"}, 2, "--clip: 'nan' is not"},
                      BadCalibration{"ToleranceNotANumber", {"--tolerance-luminance", "nan"}, 2, "--tolerance-luminance"},
                      BadCalibration{"DuvToleranceInfinite", {"--tolerance-duv", "inf"}, 2, "--tolerance-duv"},
                      BadCalibration{"NoiseNotANumber", {"--noise", "nan"}, 2, "--noise: 'nan' is not"},
                      // Readings near the largest double: refused, never "solved" to a plan.
                      BadCalibration{"ReadingNearTheLargest", {"--measurements", "largest.csv"}, 1,
                                     "largest.csv:22: the reading is too large"},
                      BadCalibration{"ReadingsOverflowTheirSum", {"--measurements", "overflowing.csv"}, 1,
                                     "overflowing.csv:23: the reading is too large"},
                      BadCalibration{"ReadingOverflowsAtItsGain",
                                     {"--measurements", "scaled.csv"},
                                     1,
                                     "cabinet 0 module 5: red X 1e+307 is beyond any instrument's range",
                                     {"--yes", "module", "set", "0", "5", "1", "1", "1", "--apply"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace walltest
