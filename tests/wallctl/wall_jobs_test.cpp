// connect, status, the display switches and raw registers through wallctl.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

// No wall is set up first, so the run meets the default simulated wall, whose bridge and screen
// both answer.
TEST_F(WallctlTest, ConnectFindsTheBridgeAndTheScreen) {
  const auto result = wallctl({"--json", "connect"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.json()["bridge"], true);
  EXPECT_EQ(result.json()["screenAnswers"], true);
}

TEST_F(WallctlTest, ConnectWithoutScreen) {
  // The reset passes without --yes because no wall has been saved yet; over a saved wall the same
  // call would exit with 3.
  ASSERT_EQ(wallctl({"sim", "reset", "--cabinets", "0"}).exitCode, 0);
  const auto result = wallctl({"connect"});
  EXPECT_EQ(result.exitCode, 4);
  EXPECT_NE(result.err.find("screen does not answer"), std::string::npos) << result.err;
}

TEST_F(WallctlTest, StatusListsTheCabinetsThatAnswer) {
  // Ids start at 0, so 40 cabinets are 0 to 39, and taking 7 and 3 away leaves 38. The ids are
  // given out of order, yet the answer comes back sorted.
  const auto reset = wallctl({"sim", "reset", "--cabinets", "40", "--missing", "7,3"});
  ASSERT_EQ(reset.exitCode, 0) << reset.err;
  const auto result = wallctl({"--json", "status"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto json = result.json();
  EXPECT_EQ(json["cabinetsAnswering"].size(), 38u);
  // Entries 0 to 2 hold cabinets 0 to 2; with 3 missing, entry 3 holds cabinet 4.
  EXPECT_EQ(json["cabinetsAnswering"][3], 4);
  // Nothing has been written to the EEPROM in this test, so the status succeeds with a null
  // version instead of failing.
  EXPECT_TRUE(json["eepromVersion"].is_null());
  EXPECT_NE(wallctl({"status"}).out.find("cabinets answering: 38 (0-2, 4-6, 8-39)"), std::string::npos);
}

// A saved wall is replaced only when the engineer says so.
TEST_F(WallctlTest, SimResetAsksBeforeReplacingASavedWall) {
  saveWall({.cabinetCount = 8});
  // The whole file is kept as text, so the comparison after the refusal catches a change to any
  // part of the saved wall, not just to its cabinet count.
  const std::string before = ReadFile(kStateFile);
  const auto refused = wallctl({"sim", "reset", "--cabinets", "4"});
  EXPECT_EQ(refused.exitCode, 3);
  EXPECT_NE(refused.err.find("replaces the simulated wall saved in its state file"), std::string::npos) << refused.err;
  EXPECT_EQ(ReadFile(kStateFile), before);
  ASSERT_EQ(wallctl({"--yes", "sim", "reset", "--cabinets", "4"}).exitCode, 0);
  EXPECT_EQ(savedWall().cabinetCount(), 4);
}

// A silent cabinet reads 0 like a register that holds 0: refused as in
// every job that addresses one cabinet.
TEST_F(WallctlTest, RegisterReadOfASilentCabinetSaysSo) {
  ASSERT_EQ(wallctl({"sim", "fault", "silent", "5"}).exitCode, 0);
  const auto result = wallctl({"register", "read", "5", "19"});
  EXPECT_EQ(result.exitCode, 4);
  EXPECT_NE(result.err.find("cabinet 5 does not answer"), std::string::npos) << result.err;
  // The same cabinet is addressed through another job, which ties the two exit codes together
  // should the code for a silent cabinet ever change.
  EXPECT_EQ(result.exitCode, wallctl({"module", "get", "5", "0"}).exitCode);
}

// One row of the rehearsal: the fault to seed, the job it must break, and the exit code and piece
// of error text that show it broke for the expected reason.
struct Rehearsal {
  const char* name;
  std::vector<std::string> fault;  // after "sim fault"
  std::vector<std::string> job;
  int exitCode;
  const char* message;
  bool imageInEeprom = true;  // the demo image written before the fault
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the row
// type. Failure messages then show the row's name instead of its raw bytes.
void PrintTo(const Rehearsal& row, std::ostream* out) { *out << row.name; }

class FaultRehearsalTest : public WallctlTest, public ::testing::WithParamInterface<Rehearsal> {
 protected:
  void SetUp() override {
    WallctlTest::SetUp();
    ASSERT_EQ(wallctl({"image", "build", WALLCTL_EXAMPLES "/demo-image.json", "demo.bin"}).exitCode, 0);
    // The image file is built for each row, but its write to the EEPROM is left out where the job
    // itself is that write. With the image already stored, a lost write would leave the same bytes
    // there and the read back would match.
    if (GetParam().imageInEeprom) {
      ASSERT_EQ(wallctl({"--yes", "eeprom", "write", "demo.bin"}).exitCode, 0);
    }
  }
};

// A fault seeded from the command line stays for the next runs, makes its
// job fail as on a real wall, and is gone once cleared.
TEST_P(FaultRehearsalTest, FailsTheJobUntilCleared) {
  std::vector<std::string> seed{"sim", "fault"};
  seed.insert(seed.end(), GetParam().fault.begin(), GetParam().fault.end());
  ASSERT_EQ(wallctl(seed).exitCode, 0);
  // Read from the saved wall, this shows that the fault reached the state file, from which the
  // next run takes it.
  EXPECT_TRUE(savedWall().faults().any());

  const auto failed = wallctl(GetParam().job);
  EXPECT_EQ(failed.exitCode, GetParam().exitCode) << failed.err;
  EXPECT_NE(failed.err.find(GetParam().message), std::string::npos) << failed.err;

  ASSERT_EQ(wallctl({"sim", "fault", "clear"}).exitCode, 0);
  EXPECT_EQ(wallctl({"sim", "fault", "list"}).out, "no faults set\n");
  // The job is repeated with the same arguments, so its success shows that the fault alone made it
  // fail, not the arguments or the set-up.
  const auto again = wallctl(GetParam().job);
  EXPECT_EQ(again.exitCode, 0) << again.err;
}

// Exit code 1 stands for a job that got through to the wall but found wrong data, 4 for a cabinet
// that does not answer. The row names become part of the test names, so they must be unique and
// made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Wallctl, FaultRehearsalTest,
    ::testing::Values(Rehearsal{"LostEepromWrite", {"eeprom-lost-write", "0x100"}, {"--yes", "eeprom", "write", "demo.bin"},
                                1, "a block read back different", false},
                      Rehearsal{"EepromReadFault", {"eeprom-read", "0", "0x01"}, {"eeprom", "read"}, 1,
                                "holds no valid image"},
                      Rehearsal{"SilentCabinet", {"silent", "3"}, {"module", "get", "3", "0"}, 4,
                                "cabinet 3 does not answer"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WallctlTest, SimFaultListsWhatIsSet) {
  ASSERT_EQ(wallctl({"sim", "fault", "eeprom-read", "0x20", "0x0F"}).exitCode, 0);
  ASSERT_EQ(wallctl({"sim", "fault", "gamma-loss", "2", "--index", "7"}).exitCode, 0);
  const auto list = wallctl({"--json", "sim", "fault", "list"});
  ASSERT_EQ(list.exitCode, 0) << list.err;
  // The extra pair of braces makes an array holding one object, while gammaLoss below is a plain
  // object. Addresses and masks given in hex come back as numbers: 0x20 is 32 and 0x0F is 15.
  EXPECT_EQ(list.json()["faults"]["eepromReadFaults"], (nlohmann::json{{{"address", 32}, {"mask", 15}}}));
  EXPECT_EQ(list.json()["faults"]["gammaLoss"], (nlohmann::json{{"uploads", 2}, {"index", 7}}));
  const sim::Faults faults = savedWall().faults();
  EXPECT_EQ(faults.gammaLossUploads, 2);
  EXPECT_EQ(faults.gammaLossIndex, 7);
  // Arguments out of range exit with 2, which keeps them apart from the 4 of a cabinet that is
  // there but silent.
  EXPECT_EQ(wallctl({"sim", "fault", "eeprom-noise", "1", "0"}).exitCode, 2);
  EXPECT_EQ(wallctl({"sim", "fault", "silent", "96"}).exitCode, 2) << "the default wall has cabinets 0 to 95";
}

TEST_F(WallctlTest, SimResetRefusesMissingCabinetsOutsideTheWall) {
  // Ten cabinets have the ids 0 to 9, so 12 names none of them.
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

// With no wall saved beforehand, each row runs on the default wall of 96 cabinets, which is why
// the test can look at cabinet 95.
class DisplaySwitchTest : public WallctlTest, public ::testing::WithParamInterface<Switch> {};

TEST_P(DisplaySwitchTest, WritesTheRegisterOfAllCabinets) {
  ASSERT_EQ(wallctl(GetParam().args).exitCode, 0);
  const sim::Wall& saved = savedWall();
  // The first and the last cabinet stand for the whole wall: a write that reached one cabinet or
  // stopped early would miss one of them.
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
  // Switched on first, so that the 0 at the end comes from the off switch and not from a register
  // that was never written.
  ASSERT_EQ(wallctl({"display", "id", "on"}).exitCode, 0);
  ASSERT_EQ(wallctl({"display", "id", "off"}).exitCode, 0);
  EXPECT_EQ(savedWall().cabinet(10).reg(35), 0);
}

TEST_F(WallctlTest, ApplyOnOneCabinet) {
  ASSERT_EQ(wallctl({"display", "apply", "--cabinet", "6"}).exitCode, 0);
  EXPECT_EQ(savedWall().cabinet(6).applyCount(), 1);
  // The neighbour's count shows that the apply went to the one cabinet and not to the whole wall.
  EXPECT_EQ(savedWall().cabinet(5).applyCount(), 0);
}

TEST_F(WallctlTest, RegisterWrittenThenRead) {
  // The two bytes of the value differ, so a swap would show as 0x0201. The register is written as
  // 0x52 and read back below as 82, the same number in decimal, which covers both notations.
  const auto write = wallctl({"--trace", "register", "write", "3", "0x52", "0x0102"});
  ASSERT_EQ(write.exitCode, 0) << write.err;
  EXPECT_NE(write.out.find(sim::Format(sim::Write(2 * (16 + 3), 0x52, 0x0102))), std::string::npos) << write.out;
  const auto read = wallctl({"--json", "register", "read", "3", "82"});
  ASSERT_EQ(read.exitCode, 0) << read.err;
  EXPECT_EQ(read.json()["value"], 0x0102);
  // The next cabinet still holds 0, so the write did not spill over to it.
  EXPECT_EQ(savedWall().cabinet(4).reg(0x52), 0);
}

// A job that fails after it reached the wall still gives, with --json, what
// it found there, beside the error.
struct FoundBeforeFailing {
  const char* name;
  std::vector<std::string> job;
  // A subset: the test compares these fields alone, and the job may report others beside them.
  nlohmann::json found;  // fields the failed job's JSON holds
};

void PrintTo(const FoundBeforeFailing& row, std::ostream* out) { *out << row.name; }

class FoundBeforeFailingTest : public WallctlTest, public ::testing::WithParamInterface<FoundBeforeFailing> {};

TEST_P(FoundBeforeFailingTest, JsonKeepsWhatTheRunFound) {
  // A directory where the backup is told to put its output file makes the copy fail after the
  // cabinets were read. The other rows do not use it.
  std::filesystem::create_directory("adir");
  const auto failed = wallctl(GetParam().job);
  ASSERT_EQ(failed.exitCode, 1) << failed.err;
  const nlohmann::json json = failed.json();
  EXPECT_TRUE(json.contains("error")) << json.dump();
  for (const auto& [key, value] : GetParam().found.items()) EXPECT_EQ(json[key], value) << key << ": " << json.dump();
}

// The first two rows rely on an EEPROM that nothing has written. The backup row still expects its
// own file and all 96 cabinets, because the failure comes at the copy that follows.
INSTANTIATE_TEST_SUITE_P(
    Wallctl, FoundBeforeFailingTest,
    ::testing::Values(FoundBeforeFailing{"ErasedEeprom", {"--json", "eeprom", "read"}, {{"parsed", false}}},
                      FoundBeforeFailing{"ErasedVersionRecord", {"--json", "eeprom", "version"}, {{"valid", false}}},
                      FoundBeforeFailing{"BackupNotCopied",
                                         {"--json", "backup", "--output", "adir"},
                                         {{"file", "./FlashDataFiles/FlashDataFiles.txt"}, {"cabinets", 96}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace walltest
