// The wall's calibration record and what an outside instrument needs, through
// wallctl: history, restore from the newest dated backup, verify, pattern.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

constexpr int kCabinets = 4;
constexpr char kRecord[] = "simulated-wall.calibrations.txt";

const std::string kRecordHead = "wallctl calibration record 1\n";
const std::string kFirstEntry =
    "date=2027-01-02 15:04:05\ttargetX=0.3127\ttargetY=0.329\ttargetLuminance=832.25\tluminanceTolerance=2\t"
    "deltaUvTolerance=0.004\tmeasurementFile=m.csv\tmeasurementDigest=0123456789abcdef0123\t"
    "backup=./before-calibration-2027-01-02-150405.txt\tpagesWritten=48\tcompleted=yes\n";
const std::string kStoppedEntry =
    "date=2027-01-03 09:00:00\ttargetX=0.31\ttargetY=0.33\ttargetLuminance=800\tluminanceTolerance=1.5\t"
    "deltaUvTolerance=0.003\tmeasurementFile=instrument on the simulated wall\tmeasurementDigest=\t"
    "backup=./before-calibration-2027-01-03-090000.txt\tpagesWritten=7\tcompleted=no\n";

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class VerifyJobsTest : public WallctlTest {
 protected:
  void SetUp() override {
    WallctlTest::SetUp();
    saveWall({.cabinetCount = kCabinets});
  }
};

TEST_F(VerifyJobsTest, HistoryListsTheRecordOldestFirst) {
  WriteText(kRecord, kRecordHead + kFirstEntry + kStoppedEntry);
  const auto text = wallctl({"history"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out,
            "2 calibrations of this wall, oldest first (simulated-wall.calibrations.txt):\n"
            "2027-01-02 15:04:05: target x 0.3127, y 0.3290, 832.2 cd/m² (±2.0 %, Δu'v' 0.0040); 48 gain pages "
            "written; from m.csv (digest 0123456789ab); undo: wallctl restore --from "
            "./before-calibration-2027-01-02-150405.txt\n"
            "2027-01-03 09:00:00: target x 0.3100, y 0.3300, 800.0 cd/m² (±1.5 %, Δu'v' 0.0030); 7 gain pages "
            "written, stopped part way; from instrument on the simulated wall; undo: wallctl restore --from "
            "./before-calibration-2027-01-03-090000.txt\n");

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
  WriteText(kRecord, kRecordHead + kFirstEntry);
  ASSERT_EQ(wallctl({"--wall", "hall/east.txt", "sim", "reset", "--cabinets", "2"}).exitCode, 0);
  const auto text = wallctl({"--wall", "hall/east.txt", "history"});
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_EQ(text.out, "no calibration of this wall is recorded (hall/east.calibrations.txt)\n");
  const auto json = wallctl({"--wall", "hall/east.txt", "--json", "history"});
  EXPECT_EQ(json.json()["calibrations"], nlohmann::json::array());
  EXPECT_EQ(json.json()["record"], "hall/east.calibrations.txt");
}

TEST_F(VerifyJobsTest, HistoryOfADamagedRecordNamesItsLine) {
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
  ASSERT_EQ(wallctl({"cabinet", "set", "1", "100", "101", "102"}).exitCode, 0);
  ASSERT_EQ(wallctl({"backup", "--output", "before-calibration-2027-01-02-150405.txt"}).exitCode, 0);
  ASSERT_EQ(wallctl({"cabinet", "set", "1", "90", "91", "92"}).exitCode, 0);
  ASSERT_EQ(wallctl({"backup", "--output", "before-calibration-2027-01-02-150405-2.txt"}).exitCode, 0);
  ASSERT_EQ(wallctl({"cabinet", "set", "1", "80", "81", "82"}).exitCode, 0);
  ASSERT_EQ(wallctl({"backup", "--output", "kept/before-calibration-2026-12-01-080000.txt"}).exitCode, 0);
  ASSERT_EQ(wallctl({"backup", "--output", "before-calibration-2026-12-31-235959.txt"}).exitCode, 0);
  ASSERT_EQ(wallctl({"cabinet", "set", "1", "70", "71", "72"}).exitCode, 0);

  const auto latest = wallctl({"--yes", "--json", "restore", "--from", "latest"});
  ASSERT_EQ(latest.exitCode, 0) << latest.err;
  EXPECT_EQ(latest.json()["file"], "./before-calibration-2027-01-02-150405-2.txt");
  EXPECT_EQ(savedWall().cabinet(1).shownGains(5), (sim::Gains{90, 91, 92}));

  const auto other = wallctl({"--yes", "--json", "restore", "--from", "latest", "--backup-dir", "kept"});
  ASSERT_EQ(other.exitCode, 0) << other.err;
  EXPECT_EQ(other.json()["file"], "kept/before-calibration-2026-12-01-080000.txt");
  EXPECT_EQ(savedWall().cabinet(1).shownGains(5), (sim::Gains{80, 81, 82}));
}

TEST_F(VerifyJobsTest, RestoreFromLatestWithoutDatedBackupsIsRefused) {
  const sim::Wall before = savedWall();
  std::filesystem::create_directory("empty");
  const auto none = wallctl({"--yes", "restore", "--from", "latest", "--backup-dir", "empty"});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_EQ(none.err, "wallctl: there is no dated backup (before-calibration-*.txt) in the folder empty; calibrate "
                      "makes one before it writes\n");
  const auto misplaced = wallctl({"--yes", "restore", "--backup-dir", "empty"});
  EXPECT_EQ(misplaced.exitCode, 2);
  EXPECT_NE(misplaced.err.find("--backup-dir is where --from latest looks"), std::string::npos) << misplaced.err;
  EXPECT_EQ(savedWall().cabinet(0).storesAccepted(), before.cabinet(0).storesAccepted());
}

}  // namespace
}  // namespace walltest
