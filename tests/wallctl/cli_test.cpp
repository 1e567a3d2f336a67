// The command line itself: bad arguments, the refusal of jobs that overwrite
// the wall or the EEPROM, failure reports, the progress bar.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <filesystem>
#include <fstream>

#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

// Runs wallctl with good and bad argument lists and checks three things: the exit code, the text
// on its two output streams, and the state file that stands for the wall. The parameterised suites
// run one test body over a table of rows. Tests that need more than one step chain several runs,
// the later ones seeing the wall as the earlier ones left it. The codes expected here are 2 for
// bad arguments, 3 for a job not confirmed, 4 for a missing bridge and 1 for a file that cannot be
// written or locked. Tests of the bar and the question start wallctl through 'script', which gives
// it a terminal, and are skipped where that tool is missing.
struct BadArguments {
  // Becomes the last part of the test's name, so it must be unique in its table and hold only
  // letters, digits and underscores, as GoogleTest demands.
  const char* name;
  std::vector<std::string> args;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of a dump
// of the struct's bytes.
void PrintTo(const BadArguments& row, std::ostream* out) { *out << row.name; }

// WithParamInterface is used and not TestWithParam, because WallctlTest already brings in the test
// base class and a second one would be ambiguous.
class BadArgumentsTest : public WallctlTest, public ::testing::WithParamInterface<BadArguments> {};

TEST_P(BadArgumentsTest, GetUsageAndTouchNothing) {
  const auto result = wallctl(GetParam().args);
  EXPECT_EQ(result.exitCode, 2) << result.err;
  EXPECT_NE(result.err.find("--help"), std::string::npos) << result.err;
  // The check means that arguments are judged before the wall is loaded or saved: a run that got
  // further would have left the file.
  EXPECT_FALSE(std::filesystem::exists(kStateFile));
}

// Number rows use the first value past the range: 128 for a gain, 112 for a cabinet, 24 for a
// module, 32 for a page, 10 for a demo mode and 0x10000 for a register. The last row does not
// spell out --fast; the same arguments pass through RunWallctl in UsbBridgeKeepsNoStateFile, so it
// is the wallctl() helper that makes them clash.
INSTANTIATE_TEST_SUITE_P(
    Wallctl, BadArgumentsTest,
    ::testing::Values(BadArguments{"NoJob", {}}, BadArguments{"UnknownJob", {"teleport"}},
                      BadArguments{"GroupWithoutJob", {"cabinet"}},
                      BadArguments{"GainAbove127", {"cabinet", "set", "3", "128", "0", "0"}},
                      BadArguments{"GainNotANumber", {"cabinet", "set", "3", "red", "0", "0"}},
                      BadArguments{"NegativeGain", {"module", "set", "3", "0", "-1", "0", "0"}},
                      BadArguments{"CabinetAbove111", {"cabinet", "set", "112", "1", "1", "1"}},
                      BadArguments{"ModuleAbove23", {"module", "set", "3", "24", "1", "1", "1"}},
                      BadArguments{"ReadFromAllCabinets", {"module", "get", "all", "0"}},
                      BadArguments{"SwitchNotOnOrOff", {"display", "id", "maybe"}},
                      BadArguments{"SerialOf16Characters", {"serial", "write", "3", "ABCDEFGHIJKLMNOP"}},
                      BadArguments{"PcTextTooShort", {"pc", "write", "3", "18DEC"}},
                      BadArguments{"PcTextAndNumbers", {"pc", "write", "3", "18DEC-S007", "--year", "18"}},
                      BadArguments{"RegisterAbove16Bits", {"register", "write", "3", "0x10000", "1"}},
                      BadArguments{"PageAbove31", {"serial", "read", "3", "--page", "32"}},
                      BadArguments{"DemoModeAbove9", {"demo", "10", "--image", "x.bin"}},
                      BadArguments{"UnknownBridge", {"--bridge", "serial", "connect"}},
                      BadArguments{"FastOnARealBridge", {"--bridge", "usb", "connect"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A leading zero is a decimal digit, not the sign of an octal number.
TEST_F(WallctlTest, LeadingZeroGainIsDecimal) {
  // Read as octal, these would give 8, 16 and 24, so the comparison below tells the two readings
  // apart.
  ASSERT_EQ(wallctl({"cabinet", "set", "3", "010", "020", "030"}).exitCode, 0);
  EXPECT_EQ(savedWall().cabinet(3).moduleGains(0), (sim::Gains{10, 20, 30}));
}

struct Refusal {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const Refusal& row, std::ostream* out) { *out << row.name; }

class RefusalTest : public WallctlTest, public ::testing::WithParamInterface<Refusal> {
 protected:
  // Gives the rows their inputs: a backup for restore and demo.bin for the EEPROM write. Without
  // them a job could fail for a missing file before the refusal is reached. A failed ASSERT here
  // keeps the test body from running.
  void SetUp() override {
    WallctlTest::SetUp();
    ASSERT_EQ(wallctl({"backup"}).exitCode, 0);
    ASSERT_EQ(wallctl({"image", "build", WALLCTL_EXAMPLES "/demo-image.json", "demo.bin"}).exitCode, 0);
  }
};

// Without a terminal to ask and without --yes, nothing goes to the wall.
TEST_P(RefusalTest, WithoutYesAndWithoutTerminal) {
  const std::string before = ReadFile(kStateFile);
  // The piped "y" must not count as consent, since it does not come from a terminal.
  const auto result = wallctl(GetParam().args, "y\n");
  EXPECT_EQ(result.exitCode, 3) << result.err;
  EXPECT_NE(result.err.find("--yes"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(kStateFile), before);
}

// These are the jobs that replace stored data wholesale or address all cabinets, a mere preview
// included. Writing to one cabinet needs no consent: LeadingZeroGainIsDecimal sets cabinet 3
// without --yes and gets exit code 0.
INSTANTIATE_TEST_SUITE_P(
    Wallctl, RefusalTest,
    ::testing::Values(Refusal{"Restore", {"restore"}}, Refusal{"EepromWrite", {"eeprom", "write", "demo.bin"}},
                      Refusal{"CabinetGainsToAll", {"cabinet", "set", "all", "1", "1", "1"}},
                      Refusal{"PreviewOnAll", {"cabinet", "preview", "all", "1", "1", "1"}},
                      Refusal{"ModuleGainsToAll", {"module", "set", "all", "3", "1", "1", "1"}},
                      Refusal{"SerialToAll", {"serial", "write", "all", "SN1"}},
                      Refusal{"PcRecordToAll", {"pc", "write", "all", "18DEC-S007"}},
                      Refusal{"RegisterOfAll", {"register", "write", "all", "388", "1"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WallctlTest, YesLetsAWriteToAllCabinetsThrough) {
  ASSERT_EQ(wallctl({"--yes", "cabinet", "set", "all", "5", "6", "7"}).exitCode, 0);
  // First, middle and last of the 96 cabinets, each at its last module, 23, so a write that stops
  // short is noticed.
  for (const int id : {0, 47, 95}) EXPECT_EQ(savedWall().cabinet(id).moduleGains(23), (sim::Gains{5, 6, 7}));
}

TEST_F(WallctlTest, FailureInJsonSaysWhatFailed) {
  // Must come before the run, which takes its wall, here one without a bridge, from the saved
  // state.
  saveWall({.cabinetCount = 96, .bridgeAttached = false});
  const auto result = wallctl({"--json", "connect"});
  EXPECT_EQ(result.exitCode, 4);
  EXPECT_NE(result.err.find("no USB-to-I2C bridge"), std::string::npos) << result.err;
  const auto json = result.json();
  EXPECT_EQ(json["exitCode"], 4);
  EXPECT_NE(json["error"].get<std::string>().find("bridge"), std::string::npos);
}

TEST_F(WallctlTest, TraceListsEveryBridgeCallOfTheJob) {
  const auto result = wallctl({"--trace", "display", "id", "on"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // The expected line is made by the simulator's own formatter, so the test does not repeat the
  // notation. The added newline ties the match to the end of the line, so a longer value that
  // merely starts with 1 does not pass.
  EXPECT_NE(result.out.find(sim::Format(sim::Write(0x12, 35, 1)) + "\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find(sim::Format(sim::Search(0))), std::string::npos) << result.out;
}

TEST_F(WallctlTest, NoProgressBarWithoutTerminal) {
  const auto result = wallctl({"cabinet", "set", "3", "1", "1", "1"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // A bar redraws itself with carriage returns, so one of them in the output would betray it. The
  // job's 2.0 s of waits are long enough for a bar on a terminal, which leaves the missing
  // terminal as the reason for its absence.
  EXPECT_EQ(result.out.find('\r'), std::string::npos);
  EXPECT_NE(result.out.find("waits: 2.0 s on hardware"), std::string::npos) << result.out;
}

bool HaveScript() { return std::system("command -v script >/dev/null") == 0; }

// On a terminal a job with more than a second of waits draws a bar against
// its known total; --quiet draws none.
TEST_F(WallctlTest, ProgressBarOnATerminal) {
  if (!HaveScript()) GTEST_SKIP() << "no 'script' to give wallctl a terminal";
  // With these options script stays quiet, runs the command and returns its exit code; /dev/null
  // takes the typescript. The %s is filled by snprintf below with nothing, --quiet or --json. The
  // redirection is appended outside the single quotes, so the file gets what the terminal showed.
  const std::string run = std::string("script -qec '") + WALLCTL_BINARY + " --fast %s cabinet set 3 1 1 1' /dev/null";
  char command[1024];
  std::snprintf(command, sizeof command, (run + " >bar.txt").c_str(), "");
  ASSERT_EQ(std::system(command), 0);
  const std::string bar = ReadFile("bar.txt");
  EXPECT_NE(bar.find("cabinet set ["), std::string::npos) << bar;
  EXPECT_NE(bar.find("100%"), std::string::npos) << bar;
  EXPECT_NE(bar.find("remaining 0:00"), std::string::npos) << bar;
  std::snprintf(command, sizeof command, (run + " >quiet.txt").c_str(), "--quiet");
  ASSERT_EQ(std::system(command), 0);
  EXPECT_EQ(ReadFile("quiet.txt").find('['), std::string::npos);
  std::snprintf(command, sizeof command, (run + " >json.txt").c_str(), "--json");
  ASSERT_EQ(std::system(command), 0);
  // Looks for the bar's full opening, not a lone bracket as in the --quiet case, because JSON may
  // hold brackets of its own.
  EXPECT_EQ(ReadFile("json.txt").find("cabinet set ["), std::string::npos) << ReadFile("json.txt");
}

// The bar goes to the terminal on standard error: standard output sent to a
// file keeps only the result.
TEST_F(WallctlTest, ProgressBarStaysOutOfRedirectedOutput) {
  if (!HaveScript()) GTEST_SKIP() << "no 'script' to give wallctl a terminal";
  // The first redirection is inside the quotes and takes just wallctl's standard output. Its
  // standard error stays on the terminal, whose content script passes on to terminal.txt.
  const std::string command =
      std::string("script -qec '") + WALLCTL_BINARY + " --fast cabinet set 3 1 1 1 >result.txt' /dev/null >terminal.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  EXPECT_NE(ReadFile("terminal.txt").find("cabinet set ["), std::string::npos) << ReadFile("terminal.txt");
  // Compared whole, so a stray piece of the bar fails the test. The figures agree with each other:
  // 0.108 s of bus time and 2.0 s of waits make 2.108 s, shown as 2.1.
  EXPECT_EQ(ReadFile("result.txt"),
            "cabinet 3: gains 1 1 1 stored for all 24 modules and applied\n"
            "stated: 2.1 s on hardware, 108 ms of bus time and 2.0 s of waits\n"
            "waits: 2.0 s on hardware (virtual time here)\n");
}

// A state file in a folder that does not exist cannot be locked, nor kept
// afterwards: the run refuses before the wall is reached.
TEST_F(WallctlTest, WallFileInAMissingFolderIsRefusedBeforeTheJob) {
  const auto result = wallctl({"--trace", "--wall", "missing/wall.txt", "pc", "write", "3", "18DEC-S007"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("missing/wall.txt.lock: No such file or directory"), std::string::npos) << result.err;
  // --trace would have listed bridge calls here, so empty output shows that none was made.
  EXPECT_EQ(result.out, "");
}

// wallctl --fast <args> on a terminal, typing `typed`; its exit code.
int OnTerminal(const std::string& args, const std::string& typed, const std::string& output) {
  // The shell's printf turns the two characters \n in `typed` into a newline. Both `typed` and
  // `args` land inside single quotes and so must not contain one.
  const std::string command = "printf '" + typed + "' | script -qec '" WALLCTL_BINARY " --fast " + args +
                              "' /dev/null >" + output;
  // std::system returns a wait status, where exit code 3 appears as 0x0300; the macro takes the
  // code out. A pipeline's status is that of its last command, here script, which passes on
  // wallctl's.
  return WEXITSTATUS(std::system(command.c_str()));
}

TEST_F(WallctlTest, ConfirmationAsksAtATerminal) {
  if (!HaveScript()) GTEST_SKIP() << "no 'script' to give wallctl a terminal";
  // The order matters: the backup must hold 1 2 3 before the wall is set to 9 9 9, so that the
  // gains show afterwards whether restore ran.
  ASSERT_EQ(wallctl({"cabinet", "set", "3", "1", "2", "3"}).exitCode, 0);
  ASSERT_EQ(wallctl({"backup"}).exitCode, 0);
  ASSERT_EQ(wallctl({"--yes", "cabinet", "set", "all", "9", "9", "9"}).exitCode, 0);

  EXPECT_EQ(OnTerminal("restore", "n\\n", "no.txt"), 3);
  EXPECT_NE(ReadFile("no.txt").find("overwrites the module gains of all 96 cabinets"), std::string::npos);
  EXPECT_EQ(savedWall().cabinet(3).moduleGains(0), (sim::Gains{9, 9, 9}));

  EXPECT_EQ(OnTerminal("restore", "y\\n", "yes.txt"), 0);
  EXPECT_EQ(savedWall().cabinet(3).moduleGains(0), (sim::Gains{1, 2, 3}));
}

// A real bridge: no state file is read or written.
TEST_F(WallctlTest, UsbBridgeKeepsNoStateFile) {
  // Calls RunWallctl directly, because the fixture's wallctl() helper leads to the --fast refusal
  // on a real bridge.
  const auto result = RunWallctl({"--bridge", "usb", "--json", "connect"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_FALSE(std::filesystem::exists(kStateFile));
}

TEST_F(WallctlTest, HelpListsTheJobs) {
  const auto result = wallctl({"--help"});
  EXPECT_EQ(result.exitCode, 0);
  // A hand-kept list: a new job is not checked until it is added here.
  for (const char* job : {"connect", "status", "cabinet", "module", "backup", "restore", "serial", "pc", "display",
                          "register", "eeprom", "image", "demo", "picture", "sim"}) {
    EXPECT_NE(result.out.find(job), std::string::npos) << job;
  }
}

struct FileWrite {
  const char* name;
  // Must name out.bin as the output, since the test puts its obstacle there.
  std::vector<std::string> args;
};

void PrintTo(const FileWrite& row, std::ostream* out) { *out << row.name; }

class FileWriteTest : public WallctlTest, public ::testing::WithParamInterface<FileWrite> {};

// Every file a job writes goes beside its target first: when it cannot take
// the target's place (here a folder stands there), the job fails and what
// stood there is left whole.
TEST_P(FileWriteTest, FailedWriteKeepsTheEarlierFile) {
  ASSERT_EQ(wallctl({"image", "build", WALLCTL_EXAMPLES "/demo-image.json", "demo.bin"}).exitCode, 0);
  // Gives the EepromRead row a valid image to read, so that its failure can come from the output
  // file alone.
  ASSERT_EQ(wallctl({"--yes", "eeprom", "write", "demo.bin"}).exitCode, 0);
  // A file cannot be renamed over a folder, and the file inside keeps the folder from being
  // removed as empty.
  std::filesystem::create_directory("out.bin");
  std::ofstream("out.bin/earlier") << "earlier";

  const auto result = wallctl(GetParam().args);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("out.bin"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile("out.bin/earlier"), "earlier");
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    // The trailing dot in the prefix spares the folder out.bin itself and catches temporary names
    // built from it.
    EXPECT_FALSE(entry.path().filename().string().starts_with("out.bin.")) << entry.path() << " is left behind";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Wallctl, FileWriteTest,
    ::testing::Values(FileWrite{"ImageBuild", {"image", "build", WALLCTL_EXAMPLES "/demo-image.json", "out.bin"}},
                      FileWrite{"EepromRead", {"eeprom", "read", "--output", "out.bin"}},
                      FileWrite{"BackupCopy", {"backup", "--output", "out.bin"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace walltest
