// Cabinet and module gains, backup and restore, through wallctl.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

// Stores, previews, backs up and restores gains through wallctl, then looks into the saved wall to
// see what the cabinets really hold. What one run passes to the next goes through the state file
// or the backup in FlashDataFiles, so a test that changes wall() itself must save it before
// calling wallctl. Gains that should be untouched are compared with the erased value below.
// Refusals are checked by unchanged state, store counts or registers as well as by their message.
const sim::Gains kErased{127, 127, 127};  // an unwritten gain page reads all ones

TEST_F(WallctlTest, CabinetSetStoresEveryModuleOfThatCabinetOnly) {
  const auto result = wallctl({"--json", "cabinet", "set", "3", "64", "70", "80"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto json = result.json();
  EXPECT_EQ(json["cabinet"], 3);
  EXPECT_EQ(json["gains"], (nlohmann::json{{"red", 64}, {"green", 70}, {"blue", 80}}));
  // The sum is 75 + 1800 + 140 = 2015 and is compared exactly, so one wait more or less in the job
  // fails here.
  EXPECT_EQ(json["waitMs"], 75 + 12 * 150 + 140);
  const sim::Wall& saved = savedWall();
  for (int module = 0; module < 24; ++module) EXPECT_EQ(saved.cabinet(3).moduleGains(module), (sim::Gains{64, 70, 80}));
  // The neighbours on both sides would show a cabinet address that is off by one.
  EXPECT_EQ(saved.cabinet(2).moduleGains(0), kErased);
  EXPECT_EQ(saved.cabinet(4).moduleGains(0), kErased);
}

TEST_F(WallctlTest, CabinetPreviewStoresNothing) {
  const auto result = wallctl({"cabinet", "preview", "3", "1", "1", "1"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("nothing stored"), std::string::npos) << result.out;
  const sim::Cabinet& cabinet = savedWall().cabinet(3);
  // The matrix is kept in the state file apart from the stored gains, so it can be checked after
  // the run while the gains still read as erased.
  EXPECT_EQ(cabinet.matrix()[0], 129);
  EXPECT_EQ(cabinet.moduleGains(0), kErased);
}

TEST_F(WallctlTest, ModuleGainsSetInOneRunReadInTheNext) {
  ASSERT_EQ(wallctl({"module", "set", "3", "5", "64", "70", "80"}).exitCode, 0);
  const auto result = wallctl({"--json", "module", "get", "3", "5"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.json()["gains"], (nlohmann::json{{"red", 64}, {"green", 70}, {"blue", 80}}));
  EXPECT_EQ(savedWall().cabinet(3).moduleGains(4), kErased);
}

TEST_F(WallctlTest, ModuleSetWithApplyShowsTheGains) {
  ASSERT_EQ(wallctl({"module", "set", "3", "5", "64", "70", "80", "--apply"}).exitCode, 0);
  const sim::Cabinet& cabinet = savedWall().cabinet(3);
  EXPECT_EQ(cabinet.displayedGainWords(4), cabinet.gainWords(4));
  EXPECT_EQ(cabinet.applyCount(), 1);
}

TEST_F(WallctlTest, SilentCabinetIsReportedNotWritten) {
  saveWall({.cabinetCount = 96});
  wall().setCabinetPresent(5, false);
  // wallctl is a run of its own and sees the missing cabinet only through the state file.
  ASSERT_TRUE(wall().save(kStateFile));
  const auto result = wallctl({"cabinet", "set", "5", "1", "1", "1"});
  EXPECT_EQ(result.exitCode, 4);
  EXPECT_NE(result.err.find("cabinet 5 does not answer"), std::string::npos) << result.err;
  EXPECT_EQ(savedWall().cabinet(5).storesAccepted(), 0);
}

TEST_F(WallctlTest, RestoreBringsBackTheBackupOfAnEarlierRun) {
  ASSERT_EQ(wallctl({"cabinet", "set", "3", "64", "70", "80"}).exitCode, 0);
  ASSERT_EQ(wallctl({"module", "set", "7", "23", "10", "20", "30"}).exitCode, 0);
  const auto backup = wallctl({"--json", "backup", "--output", "copy.txt"});
  ASSERT_EQ(backup.exitCode, 0) << backup.err;
  EXPECT_EQ(backup.json()["cabinets"], 96);
  EXPECT_EQ(ReadFile("copy.txt"), ReadFile("FlashDataFiles/FlashDataFiles.txt"));
  // Overwrites the whole wall, so that gains found later can only have come from the backup.
  ASSERT_EQ(wallctl({"--yes", "cabinet", "set", "all", "1", "2", "3"}).exitCode, 0);

  const auto restore = wallctl({"--yes", "--json", "restore"});
  ASSERT_EQ(restore.exitCode, 0) << restore.err;
  // The time waited may stray from the budget by 5 ms at most, so a change to the waits of a
  // restore has to be made in its budget too.
  EXPECT_NEAR(restore.json()["waitMs"].get<double>(), restore.json()["budgetWaitMs"].get<double>(), 5);
  const sim::Wall& saved = savedWall();
  EXPECT_EQ(saved.cabinet(3).moduleGains(0), (sim::Gains{64, 70, 80}));
  EXPECT_EQ(saved.cabinet(7).moduleGains(23), (sim::Gains{10, 20, 30}));
  EXPECT_EQ(saved.cabinet(7).moduleGains(22), kErased);
  // The backup also holds gains nobody set: cabinet 50 goes from 127 to 1, 2, 3 and back to 127.
  EXPECT_EQ(saved.cabinet(50).moduleGains(0), kErased);
}

// One edit that spoils a good backup: `from` is replaced by `to`, and an empty `to` takes the line
// out.
struct BadBackup {
  const char* name;
  std::string from;  // a line of a good backup
  std::string to;
  const char* message;
  bool fromEnd = false;  // the last place `from` stands rather than the first
};

void PrintTo(const BadBackup& row, std::ostream* out) { *out << row.name; }

class BadBackupTest : public WallctlTest, public ::testing::WithParamInterface<BadBackup> {};

// A damaged backup is refused with the line that is wrong, before the
// question and before any write to the wall.
TEST_P(BadBackupTest, RestoreRefusesBeforeAnyWrite) {
  ASSERT_EQ(wallctl({"backup"}).exitCode, 0);
  const std::string path = "FlashDataFiles/FlashDataFiles.txt";
  std::string text = ReadFile(path);
  // The row of module 23 reads the same in each erased cabinet's block, so only a search from the
  // end reaches the one of cabinet 95.
  const size_t at = GetParam().fromEnd ? text.rfind(GetParam().from) : text.find(GetParam().from);
  // Stops here if the backup's layout no longer holds the text; replace would throw on npos.
  ASSERT_NE(at, std::string::npos);
  text.replace(at, GetParam().from.size(), GetParam().to);
  std::ofstream(path, std::ios::binary) << text;
  // Taken after the backup, which itself changes the saved wall by leaving a page selected.
  const std::string before = ReadFile(kStateFile);

  const auto result = wallctl({"--yes", "restore"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(kStateFile), before);
}

INSTANTIATE_TEST_SUITE_P(
    Wallctl, BadBackupTest,
    ::testing::Values(BadBackup{"GainAbove127", "Cabinet ID : 1\n0 :   127", "Cabinet ID : 1\n0 :   128",
                                "line 27: the gain 128"},
                      BadBackup{"MissingComma", "Cabinet ID : 2\n0 :   127,", "Cabinet ID : 2\n0 :   127 ",
                                "line 52: expected module 0 of cabinet 2"},
                      BadBackup{"EndsEarly", "Cabinet ID : 95\n", "", "line 2376: expected the header of cabinet 95"},
                      BadBackup{"EndsInTheLastBlock", "23 :   127,  127,  127\n", "",
                                "line 2400: expected module 23 of cabinet 95 (23 : red, green, blue), but the file ends",
                                true},
                      BadBackup{"TextAfterTheLastBlock", "23 :   127,  127,  127\n",
                                "23 :   127,  127,  127\n\nCabinet ID : 96\n", "line 2402: text after the last", true}),
    [](const auto& info) { return std::string(info.param.name); });

// A cabinet that did not answer when the backup was taken has a block of
// zeros; restoring it would turn the cabinet dark.
TEST_F(WallctlTest, RestoreRefusesAZeroBlockThatIncludeZeroBlocksThenWrites) {
  saveWall({.cabinetCount = 96});
  wall().setCabinetPresent(5, false);
  wall().setCabinetPresent(6, false);
  ASSERT_TRUE(wall().save(kStateFile));
  ASSERT_EQ(wallctl({"backup"}).exitCode, 0);
  // Both cabinets answer again, so it is the zero blocks that stop the restore and not their
  // silence.
  ASSERT_EQ(wallctl({"sim", "fault", "clear"}).exitCode, 0);
  ASSERT_EQ(wallctl({"cabinet", "set", "5", "64", "70", "80"}).exitCode, 0);
  // Counted after the set above, which makes stores of its own.
  const int storesBefore = savedWall().cabinet(5).storesAccepted();

  // The wall's pages are read to find what differs; nothing is stored.
  const auto refused = wallctl({"--yes", "--trace", "restore"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("only zero gains for cabinets 5-6"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("--include-zero-blocks"), std::string::npos) << refused.err;
  constexpr char kFlashCommandWrite[] = ":147 = ";  // opens a page for a store
  EXPECT_EQ(refused.out.find(kFlashCommandWrite), std::string::npos) << refused.out;
  EXPECT_EQ(savedWall().cabinet(5).storesAccepted(), storesBefore);
  EXPECT_EQ(savedWall().cabinet(5).moduleGains(0), (sim::Gains{64, 70, 80}));

  const auto written = wallctl({"--yes", "--json", "restore", "--include-zero-blocks"});
  ASSERT_EQ(written.exitCode, 0) << written.err;
  // The JSON lists the cabinets one by one, where the message joins neighbours into the range 5-6.
  EXPECT_EQ(written.json()["zeroBlocksWritten"], (nlohmann::json{5, 6}));
  const sim::Wall& saved = savedWall();
  EXPECT_EQ(saved.cabinet(5).moduleGains(0), (sim::Gains{0, 0, 0}));
  EXPECT_EQ(saved.cabinet(6).moduleGains(23), (sim::Gains{0, 0, 0}));
  EXPECT_EQ(saved.cabinet(7).moduleGains(0), kErased);
}

// The question names the cabinets whose blocks would turn them dark.
TEST_F(WallctlTest, RestoreOfZeroBlocksSaysSoWhenItAsks) {
  // Only cabinets 0 to 3 exist, so the backup gets zero blocks for the other 92, cabinets 4 to 95.
  saveWall({.cabinetCount = 4});
  ASSERT_EQ(wallctl({"backup"}).exitCode, 0);
  // Without --yes the job has to ask, and with no consent given it ends with exit code 3.
  const auto result = wallctl({"restore", "--include-zero-blocks"});
  EXPECT_EQ(result.exitCode, 3);
  EXPECT_NE(result.err.find("turns those of cabinets 4-95 that answer dark"), std::string::npos) << result.err;
}

// The backup's file cannot replace a folder: found out before any cabinet
// is read, and the folder stays.
TEST_F(WallctlTest, BackupWithAFolderAtTheFilesPathFailsBeforeAnyRegisterTraffic) {
  std::filesystem::create_directories("FlashDataFiles/FlashDataFiles.txt");
  const auto result = wallctl({"--json", "--trace", "backup"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("cannot be written"), std::string::npos) << result.err;
  ASSERT_TRUE(std::filesystem::exists(kStateFile));
  EXPECT_TRUE(std::filesystem::is_directory("FlashDataFiles/FlashDataFiles.txt"));
  // Starts from a fresh wall, so that the registers checked below come from the file the failed
  // run left.
  ResetWall({});
  ASSERT_TRUE(wall().load(kStateFile));
  constexpr int kPageSelect = 141;  // a backup leaves page 22 selected in every cabinet
  // The first and the last cabinet are looked at; a backup that had reached them would have left
  // 22 here.
  EXPECT_EQ(wall().cabinet(0).reg(kPageSelect), 0) << "no cabinet was addressed";
  EXPECT_EQ(wall().cabinet(95).reg(kPageSelect), 0);
}

TEST_F(WallctlTest, RestoreWithoutBackupSaysHowToMakeOne) {
  const auto result = wallctl({"--yes", "restore"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("wallctl backup"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace walltest
