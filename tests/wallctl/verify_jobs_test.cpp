// The wall's calibration record and what an outside instrument needs, through
// wallctl: history, restore from the newest dated backup, verify, pattern.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

// Small enough to keep each test short, and part of the expected texts: "verified 4 cabinets"
// below, and pagesWritten=48 in the records, which is 4 cabinets of 12 gain pages.
constexpr int kCabinets = 4;
// Named after the wall's state file, with ".calibrations" put before the extension. The same rule
// gives hall/east.calibrations.txt for --wall hall/east.txt.
constexpr char kRecord[] = "simulated-wall.calibrations.txt";

const std::string kRecordHead = "wallctl calibration record 1\n";
// An entry is one line of key=value fields parted by tabs. The values are chosen to tell the two
// outputs apart: the text rounds 832.25 to 832.2 and cuts the 20-character digest to 12, while
// --json gives both in full.
const std::string kFirstEntry =
    "date=2027-01-02 15:04:05\ttargetX=0.3127\ttargetY=0.329\ttargetLuminance=832.25\tluminanceTolerance=2\t"
    "deltaUvTolerance=0.004\tmeasurementFile=m.csv\tmeasurementDigest=0123456789abcdef0123\t"
    "backup=./before-calibration-2027-01-02-150405.txt\tpagesWritten=48\tcompleted=yes\n";
// The other form an entry can take: completed=no, and an empty digest because the readings came
// from the instrument and not from a file. The text then has no "(digest ...)" and adds "stopped
// part way".
const std::string kStoppedEntry =
    "date=2027-01-03 09:00:00\ttargetX=0.31\ttargetY=0.33\ttargetLuminance=800\tluminanceTolerance=1.5\t"
    "deltaUvTolerance=0.003\tmeasurementFile=instrument on the simulated wall\tmeasurementDigest=\t"
    "backup=./before-calibration-2027-01-03-090000.txt\tpagesWritten=7\tcompleted=no\n";

// Replaces any file already there. Binary mode keeps each "\n" a single byte, and the temporary
// stream is closed at the end of the statement, so the text is on disk before the next wallctl run
// reads it.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class VerifyJobsTest : public WallctlTest {
 protected:
  // Overriding SetUp replaces the base's, so it has to be called by name here. No record is
  // written: a test that needs one writes it itself, and the others count on there being none.
  void SetUp() override {
    WallctlTest::SetUp();
    saveWall({.cabinetCount = kCabinets});
  }
};

TEST_F(VerifyJobsTest, HistoryListsTheRecordOldestFirst) {
  WriteText(kRecord, kRecordHead + kFirstEntry + kStoppedEntry);
  const auto text = wallctl({"history"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  // Compared whole, so order, rounding, units and the undo command are all pinned. The undo path
  // is the entry's backup field as it stands, "./" included.
  EXPECT_EQ(text.out,
            "2 calibrations of this wall, oldest first (simulated-wall.calibrations.txt):\n"
            "2027-01-02 15:04:05: target x 0.3127, y 0.3290, 832.2 cd/m² (±2.0 %, Δu'v' 0.0040); 48 gain pages "
            "written; from m.csv (digest 0123456789ab); undo: wallctl restore --from "
            "./before-calibration-2027-01-02-150405.txt\n"
            "2027-01-03 09:00:00: target x 0.3100, y 0.3300, 800.0 cd/m² (±1.5 %, Δu'v' 0.0030); 7 gain pages "
            "written, stopped part way; from instrument on the simulated wall; undo: wallctl restore --from "
            "./before-calibration-2027-01-03-090000.txt\n");

  // The same record as data: numbers stay unrounded, and completed turns from yes/no into a
  // boolean.
  const auto json = wallctl({"--json", "history"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json calibrations = json.json()["calibrations"];
  ASSERT_EQ(calibrations.size(), 2u);
  EXPECT_EQ(calibrations[0]["date"], "2027-01-02 15:04:05");
  EXPECT_EQ(calibrations[0]["targetLuminance"], 832.25);
  EXPECT_EQ(calibrations[0]["measurementDigest"], "0123456789abcdef0123");
  EXPECT_EQ(calibrations[0]["completed"], true);
  EXPECT_EQ(calibrations[1]["deltaUvTolerance"], 0.003);
  EXPECT_EQ(calibrations[1]["pagesWritten"], 7);
  EXPECT_EQ(calibrations[1]["completed"], false);
}

// Each wall has its record beside its state file.
TEST_F(VerifyJobsTest, HistoryOfAWallWithoutCalibrations) {
  std::filesystem::create_directory("hall");
  // The default wall gets a calibration on purpose. If history read that record for any wall, the
  // empty answer expected for hall/east.txt would fail.
  WriteText(kRecord, kRecordHead + kFirstEntry);
  ASSERT_EQ(wallctl({"--wall", "hall/east.txt", "sim", "reset", "--cabinets", "2"}).exitCode, 0);
  const auto text = wallctl({"--wall", "hall/east.txt", "history"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, "no calibration of this wall is recorded (hall/east.calibrations.txt)\n");
  const auto json = wallctl({"--wall", "hall/east.txt", "--json", "history"});
  // An empty list, not null or an absent key, so that a script can loop over it without a special
  // case. Having no record is no error either: the text run above exits with 0.
  EXPECT_EQ(json.json()["calibrations"], nlohmann::json::array());
  EXPECT_EQ(json.json()["record"], "hall/east.calibrations.txt");
}

TEST_F(VerifyJobsTest, HistoryOfADamagedRecordNamesItsLine) {
  // The first 50 characters end exactly after "targetY=0.33" (24 for the date, a tab, 12 for
  // targetX, a tab, 12 for targetY), so targetLuminance is the first field missing. Changing the
  // start of kStoppedEntry moves the cut. The sound entry before it does not save the run: one
  // damaged line makes history fail.
  WriteText(kRecord, kRecordHead + kFirstEntry + kStoppedEntry.substr(0, 50) + "\n");
  const auto result = wallctl({"history"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "wallctl: simulated-wall.calibrations.txt:3: targetLuminance is missing; the calibration "
                        "record is damaged\n");
}

// The newest dated backup by the date in its name, the second of one second
// after the first; --backup-dir names another folder.
TEST_F(VerifyJobsTest, RestoreFromLatestTakesTheNewestDatedBackup) {
  std::filesystem::create_directory("kept");
  // Each backup holds different gains of cabinet 1, so the gains shown after a restore tell which
  // file was used: 100 for the first, 90 for the "-2" one, 80 for the two dated 2026.
  ASSERT_EQ(wallctl({"cabinet", "set", "1", "100", "101", "102"}).exitCode, 0);
  ASSERT_EQ(wallctl({"backup", "--output", "before-calibration-2027-01-02-150405.txt"}).exitCode, 0);
  ASSERT_EQ(wallctl({"cabinet", "set", "1", "90", "91", "92"}).exitCode, 0);
  // Plain text order would put this name before the one without "-2", since '-' sorts below '.'.
  // The suffix has to be read as a count for this file to be the newest.
  ASSERT_EQ(wallctl({"backup", "--output", "before-calibration-2027-01-02-150405-2.txt"}).exitCode, 0);
  ASSERT_EQ(wallctl({"cabinet", "set", "1", "80", "81", "82"}).exitCode, 0);
  ASSERT_EQ(wallctl({"backup", "--output", "kept/before-calibration-2026-12-01-080000.txt"}).exitCode, 0);
  // Written last but dated earlier, so a choice by the files' modification times would take this
  // one and fail the test.
  ASSERT_EQ(wallctl({"backup", "--output", "before-calibration-2026-12-31-235959.txt"}).exitCode, 0);
  // These gains are in no backup, so the restore below has to change the cabinet to pass.
  ASSERT_EQ(wallctl({"cabinet", "set", "1", "70", "71", "72"}).exitCode, 0);

  const auto latest = wallctl({"--yes", "--json", "restore", "--from", "latest"});
  ASSERT_EQ(latest.exitCode, 0) << latest.err;
  EXPECT_EQ(latest.json()["file"], "./before-calibration-2027-01-02-150405-2.txt");
  EXPECT_EQ(savedWall().cabinet(1).shownGains(5), (sim::Gains{90, 91, 92}));

  // The cabinet is now at 90, 91, 92. Were --backup-dir ignored, the same file would be restored
  // again and the gains would not become 80, 81, 82.
  const auto other = wallctl({"--yes", "--json", "restore", "--from", "latest", "--backup-dir", "kept"});
  ASSERT_EQ(other.exitCode, 0) << other.err;
  EXPECT_EQ(other.json()["file"], "kept/before-calibration-2026-12-01-080000.txt");
  EXPECT_EQ(savedWall().cabinet(1).shownGains(5), (sim::Gains{80, 81, 82}));
}

TEST_F(VerifyJobsTest, RestoreFromLatestWithoutDatedBackupsIsRefused) {
  // A copy, not a reference as in other tests: savedWall() returns a reference, and the call at
  // the end could change the wall it refers to, leaving nothing to compare with.
  const sim::Wall before = savedWall();
  std::filesystem::create_directory("empty");
  const auto none = wallctl({"--yes", "restore", "--from", "latest", "--backup-dir", "empty"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.err, "wallctl: there is no dated backup (before-calibration-*.txt) in the folder empty; calibrate "
                      "makes one before it writes\n");
  // A folder without --from latest is a mistake in the arguments, hence 2, where a folder without
  // backups is a failure of the job, hence 1.
  const auto misplaced = wallctl({"--yes", "restore", "--backup-dir", "empty"});
  EXPECT_EQ(misplaced.exitCode, 2);
  EXPECT_NE(misplaced.err.find("--backup-dir is where --from latest looks"), std::string::npos) << misplaced.err;
  // An unchanged count of accepted stores shows that neither refused run wrote to cabinet 0, which
  // equal gains alone would not show.
  EXPECT_EQ(savedWall().cabinet(0).storesAccepted(), before.cabinet(0).storesAccepted());
}

// A calibrated wall, its calibration recorded as calibrate records it, and
// the exact instrument's reading of it.
class VerifyCalibratedWallTest : public VerifyJobsTest {
 protected:
  // The order matters: calibrate sets the gains and gives the target, the record is then written
  // over with a fixed date so that the expected texts can be exact, and the wall is measured last,
  // as calibrated. A failed ASSERT here keeps the test body from running.
  void SetUp() override {
    VerifyJobsTest::SetUp();
    const auto calibrate = wallctl({"--yes", "--json", "calibrate", "--noise", "0"});
    ASSERT_EQ(calibrate.exitCode, 0) << calibrate.err;
    target_ = calibrate.json()["target"];
    // dump() writes the numbers with enough digits to read back the same value, which lets a test
    // compare the verified luminance with target_ for equality.
    WriteText(kRecord, kRecordHead + "date=2027-01-02 15:04:05\ttargetX=" + target_["x"].dump() +
                           "\ttargetY=" + target_["y"].dump() + "\ttargetLuminance=" + target_["luminance"].dump() +
                           "\tluminanceTolerance=2\tdeltaUvTolerance=0.004\tmeasurementFile=instrument on the "
                           "simulated wall\tmeasurementDigest=\tbackup=b.txt\tpagesWritten=48\tcompleted=yes\n");
    ASSERT_EQ(wallctl({"measure", "--noise", "0", "-o", "calibrated.csv"}).exitCode, 0);
  }
  // The x, y and luminance that calibrate reported, kept unrounded for the tests to compare with.
  nlohmann::json target_;
};

TEST_F(VerifyCalibratedWallTest, PassesByTheRecordsLastTarget) {
  const auto text = wallctl({"verify", "--measurements", "calibrated.csv"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  // These figures come from the simulated wall and the target calibrate chooses for it, so a
  // change to either changes this line.
  EXPECT_EQ(text.out.substr(0, text.out.find('\n')),
            "verified 4 cabinets from calibrated.csv against the target x 0.3126, y 0.3317, 896.7 cd/m² of the "
            "calibration of 2027-01-02 15:04:05");
  EXPECT_NE(text.out.find("\nmeasured: luminance pass, colour pass, steps pass\npass\n"), std::string::npos) << text.out;

  const auto json = wallctl({"--json", "verify", "--measurements", "calibrated.csv"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const nlohmann::json result = json.json();
  EXPECT_EQ(result["pass"], true);
  EXPECT_EQ(result["targetFrom"], "2027-01-02 15:04:05");
  EXPECT_EQ(result["target"]["luminance"], target_["luminance"]);
  EXPECT_EQ(result["figures"]["tolerances"]["deltaUv"], 0.004);
  EXPECT_LT(result["figures"]["measured"]["luminanceRange"].get<double>(), 0.01);
}

// A module that went dim since the calibration: the wall the instrument
// reads now fails, and says by how much.
TEST_F(VerifyCalibratedWallTest, WallWithADimModuleFailsWithFive) {
  // Without --apply the gains would be stored but not shown, and the instrument would still read
  // the calibrated wall. Equal gains for the three colours dim the module with little shift of its
  // colour, which is why colour still passes below.
  ASSERT_EQ(wallctl({"--yes", "module", "set", "2", "7", "90", "90", "90", "--apply"}).exitCode, 0);
  ASSERT_EQ(wallctl({"measure", "--noise", "0", "-o", "dim.csv"}).exitCode, 0);
  const auto text = wallctl({"verify", "--measurements", "dim.csv"});
  EXPECT_EQ(text.exitCode, 5);
  // In text mode a failed verification is reported as an error, so the whole report moves to the
  // error output. With --json the result document is still given, with the exit code in it.
  EXPECT_EQ(text.out, "");
  EXPECT_EQ(text.err.substr(0, 39), "wallctl: measured out of tolerance: ver") << text.err;
  EXPECT_NE(text.err.find("\nmeasured: luminance FAIL, colour pass, steps FAIL\n"), std::string::npos) << text.err;

  const auto json = wallctl({"--json", "verify", "--measurements", "dim.csv"});
  EXPECT_EQ(json.exitCode, 5);
  const nlohmann::json result = json.json();
  EXPECT_EQ(result["exitCode"], 5);
  EXPECT_EQ(result["pass"], false);
  EXPECT_EQ(result["figures"]["measured"]["luminancePass"], false);
  EXPECT_LT(result["figures"]["measured"]["minLuminance"].get<double>(), 0.9 * target_["luminance"].get<double>());

  // Tolerances given take the place of the record's; the target stays its.
  const auto wide = wallctl({"--json", "verify", "--measurements", "dim.csv", "--tolerance-luminance", "50",
                             "--tolerance-step", "50"});
  // Both tolerances are widened because both checks failed above; the luminance one alone would
  // leave the steps judged by their usual limit.
  EXPECT_EQ(wide.exitCode, 0) << wide.err;
  EXPECT_EQ(wide.json()["targetFrom"], "2027-01-02 15:04:05");
  EXPECT_EQ(wide.json()["figures"]["tolerances"]["luminancePercent"], 50);
}

// One run of verify that must not pass: the arguments after "verify", and the exit code and
// message expected. The codes tell the kinds apart: 2 for the arguments, 1 for a file that cannot
// be used, 5 for a wall out of tolerance.
struct RefusedVerify {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  std::string message;  // the start of the error, after "wallctl: "
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. The suite has no name generator and its tests are only numbered; this name is what
// identifies a failing row.
void PrintTo(const RefusedVerify& row, std::ostream* out) { *out << row.name; }

class RefusedVerifyTest : public VerifyJobsTest, public ::testing::WithParamInterface<RefusedVerify> {};

TEST_P(RefusedVerifyTest, SaysWhy) {
  ASSERT_EQ(wallctl({"measure", "--noise", "0", "-o", "wall.csv"}).exitCode, 0);
  // A second wall with its own state file, half the size of the fixture's, gives a well-formed
  // measurement file that does not fit the wall being verified.
  ASSERT_EQ(wallctl({"--wall", "small.txt", "sim", "reset", "--cabinets", "2"}).exitCode, 0);
  ASSERT_EQ(wallctl({"--wall", "small.txt", "measure", "--noise", "0", "-o", "small.csv"}).exitCode, 0);
  std::vector<std::string> args{"verify"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const auto result = wallctl(args);
  EXPECT_EQ(result.exitCode, GetParam().exitCode);
  // 9 is the length of "wallctl: ". Only the start is compared, so a row may give as much of the
  // message as matters to it.
  EXPECT_EQ(result.err.substr(0, 9 + GetParam().message.size()), "wallctl: " + GetParam().message) << result.err;
}

// No row has a calibration record, so the target must come from the arguments: a white without a
// luminance is still refused. With both given verify does run, and fails with 5 because 2000 cd/m²
// is more than twice what calibrate aims for on this wall. "nan" is there because number parsers
// commonly accept it.
INSTANTIATE_TEST_SUITE_P(
    Verify, RefusedVerifyTest,
    ::testing::Values(
        RefusedVerify{"NoRecordNoTarget", {"--measurements", "wall.csv"}, 2,
                      "no calibration of this wall is recorded (simulated-wall.calibrations.txt) to take the target "
                      "from: give it with --white X,Y and --luminance CD"},
        RefusedVerify{"NoRecordOnlyWhite", {"--measurements", "wall.csv", "--white", "0.3127,0.329"}, 2,
                      "no calibration of this wall is recorded"},
        RefusedVerify{"NoRecordTargetGiven",
                      {"--measurements", "wall.csv", "--white", "0.3127,0.329", "--luminance", "2000"}, 5,
                      "measured out of tolerance: verified 4 cabinets from wall.csv against the target x 0.3127, y "
                      "0.3290, 2000.0 cd/m² (given)"},
        RefusedVerify{"WhiteNotXy", {"--measurements", "wall.csv", "--white", "0.3127"}, 2, "--white 0.3127: give the"},
        RefusedVerify{"NoMeasurementFile", {"--measurements", "none.csv"}, 1, "there is no measurement file none.csv"},
        RefusedVerify{"FileOfAnotherWall",
                      {"--measurements", "small.csv", "--white", "0.3127,0.329", "--luminance", "800"}, 1,
                      "small.csv"},
        RefusedVerify{"NoFileGiven", {}, 2, "--measurements is required"},
        RefusedVerify{"ToleranceNotANumber", {"--measurements", "wall.csv", "--tolerance-duv", "nan"}, 2,
                      "--tolerance-duv: 'nan' is not a number above 0"}));

// A colour as the two sides express it: drive 0 to 1 for the simulated wall's light, levels 0 to
// 1023 for the generator, full drive being 1023.
struct FieldColour {
  const char* name;
  sim::Drive drive;
  int red, green, blue;  // the generator's levels
};

void PrintTo(const FieldColour& row, std::ostream* out) { *out << row.name; }

class PatternJobTest : public VerifyJobsTest, public ::testing::WithParamInterface<FieldColour> {};

// What an outside instrument reads of the wall is the colour at full drive
// on every module; `pattern off` leaves the picture, which the simulated wall
// does not model, and measure's own colorimeter reads as before throughout.
TEST_P(PatternJobTest, WallShowsTheColourUntilOff) {
  // One module with unequal gains, so the wall is not uniform: a pattern that ignored the gains
  // would differ from emitted() at cabinet 1, module 3.
  ASSERT_EQ(wallctl({"--yes", "module", "set", "1", "3", "100", "90", "80", "--apply"}).exitCode, 0);
  ASSERT_EQ(wallctl({"measure", "--noise", "0", "-o", "before.csv"}).exitCode, 0);
  const FieldColour& colour = GetParam();
  const auto shown = wallctl({"--json", "pattern", colour.name});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(shown.json()["generator"], true);
  const nlohmann::json levels = {{"red", colour.red}, {"green", colour.green}, {"blue", colour.blue}};
  EXPECT_EQ(shown.json()["levels"], levels);
  const sim::Wall& wall = savedWall();
  for (int cabinet = 0; cabinet < kCabinets; ++cabinet) {
    for (int module = 0; module < sim::kModulesPerCabinet; ++module) {
      ASSERT_EQ(wall.showing(cabinet, module), wall.emitted(cabinet, module, colour.drive)) << cabinet << "-" << module;
    }
  }
  ASSERT_EQ(wallctl({"measure", "--noise", "0", "-o", "during.csv"}).exitCode, 0);
  // The files can be compared byte for byte only because --noise 0 takes out the noise, which
  // otherwise differs from one measurement to the next.
  EXPECT_EQ(ReadFile("during.csv"), ReadFile("before.csv"));

  const auto off = wallctl({"--json", "pattern", "off"});
  ASSERT_EQ(off.exitCode, 0) << off.err;
  EXPECT_EQ(off.json()["generator"], false);
  // Off is not the same as black: black shows the light of drive 0 and passes the comparison
  // above, while after off there is no shown colour at all.
  EXPECT_FALSE(savedWall().showing(1, 3));
}

INSTANTIATE_TEST_SUITE_P(Colours, PatternJobTest,
                         ::testing::Values(FieldColour{"white", {1, 1, 1}, 1023, 1023, 1023},
                                           FieldColour{"red", {1, 0, 0}, 1023, 0, 0},
                                           FieldColour{"green", {0, 1, 0}, 0, 1023, 0},
                                           FieldColour{"blue", {0, 0, 1}, 0, 0, 1023},
                                           FieldColour{"black", {0, 0, 0}, 0, 0, 0}));

TEST_F(VerifyJobsTest, PatternOfAnotherColourIsABadArgument) {
  const auto result = wallctl({"--trace", "pattern", "yellow"});
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_EQ(result.out, "");
  // The message lists every accepted word, so adding a colour changes this text as well as the
  // rows of PatternJobTest.
  EXPECT_NE(result.err.find("yellow not in {white,red,green,blue,black,off}"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace walltest
