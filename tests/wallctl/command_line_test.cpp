// The command line's own words: misspelt jobs named, argument errors as JSON,
// --version, help, shell completion and the man page made from the help.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

// Checks what wallctl says about its own command line, as text for people, as JSON for programs
// and as completion scripts for shells. Two tables of bad arguments go through the fixture's
// wallctl() and must end with exit code 2 and a message that names the trouble. The help tests
// compare the different ways to ask for the same text. The completion tests load the generated
// script in a real shell through Shell(), which folds exit status and output into one string. The
// man page is read as a finished file.
struct Misspelt {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> said;  // each must be in the message
};

void PrintTo(const Misspelt& row, std::ostream* out) { *out << row.name; }

class MisspeltTest : public WallctlTest, public ::testing::WithParamInterface<Misspelt> {};

TEST_P(MisspeltTest, NamesTheWordAndTheJobsThereAre) {
  const auto result = wallctl(GetParam().args);
  EXPECT_EQ(result.exitCode, 2);
  for (const std::string& said : GetParam().said) EXPECT_NE(result.err.find(said), std::string::npos) << said << "\n" << result.err;
  // The general complaint must not take the place of the one that names the word or the group.
  EXPECT_EQ(result.err.find("A subcommand is required"), std::string::npos) << result.err;
  EXPECT_FALSE(std::filesystem::exists(kStateFile));
}

// The rows differ in where the wrong word stands. In AfterGlobalOptions the search for the job
// must step over --wall together with its value w.txt. JobOfAGroup wants "preview" too, so the
// group's jobs are listed beside the guess, and NothingNear wants the list although no guess is
// close. HelpOfAMisspeltJob follows the words after help down into the group.
INSTANTIATE_TEST_SUITE_P(
    Wallctl, MisspeltTest,
    ::testing::Values(
        Misspelt{"SwappedLetters", {"cabniet", "set", "3", "1", "1", "1"}, {"'cabniet' is not a job", "did you mean 'cabinet'?"}},
        Misspelt{"JobOfAGroup", {"cabinet", "sett", "3", "1", "1", "1"},
                 {"'sett' is not a job of 'wallctl cabinet'", "did you mean 'set'?", "preview"}},
        Misspelt{"AfterGlobalOptions", {"--wall", "w.txt", "--json", "modle", "get", "3", "0"}, {"did you mean 'module'?"}},
        Misspelt{"NothingNear", {"calibrate-everything"}, {"'calibrate-everything' is not a job", "connect", "restore"}},
        Misspelt{"GroupWithoutJob", {"cabinet"}, {"'wallctl cabinet' needs one of its jobs", "set", "preview"}},
        Misspelt{"HelpOfAMisspeltJob", {"help", "eeprom", "wirte"}, {"'wirte' is not a job of 'wallctl eeprom'", "'write'"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ArgumentError {
  const char* name;
  std::vector<std::string> args;
  // A piece that must occur in the JSON's error text, not the whole message.
  const char* error;
};

void PrintTo(const ArgumentError& row, std::ostream* out) { *out << row.name; }

class JsonArgumentErrorTest : public WallctlTest, public ::testing::WithParamInterface<ArgumentError> {};

TEST_P(JsonArgumentErrorTest, IsAnObjectWithTheExitCode) {
  const auto result = wallctl(GetParam().args);
  EXPECT_EQ(result.exitCode, 2) << result.err;
  const auto json = result.json();
  EXPECT_EQ(json["exitCode"], 2);
  EXPECT_NE(json["error"].get<std::string>().find(GetParam().error), std::string::npos) << json.dump();
}

// In JsonAfterTheJob the bad gain 200 stands before --json, yet the answer must still be JSON: the
// option has to be noticed even when the arguments before it are rejected. The last three rows
// part an unknown bridge name from a known one that lacks its adapter path and from one given a
// path it does not take.
INSTANTIATE_TEST_SUITE_P(
    Wallctl, JsonArgumentErrorTest,
    ::testing::Values(ArgumentError{"GainOutOfRange", {"--json", "cabinet", "set", "3", "200", "0", "0"}, "outside 0 to 127"},
                      ArgumentError{"JsonAfterTheJob", {"cabinet", "set", "3", "200", "0", "0", "--json"}, "outside 0 to 127"},
                      ArgumentError{"MissingArgument", {"--json", "module", "get", "3"}, "module"},
                      ArgumentError{"MisspeltJob", {"--json", "cabniet"}, "'cabniet' is not a job"},
                      ArgumentError{"NoJob", {"--json"}, "no job given"},
                      ArgumentError{"UnknownOption", {"--json", "connect", "--colour"}, "--colour"},
                      ArgumentError{"FastOnARealBridge", {"--json", "--bridge", "usb", "connect"}, "--fast"},
                      ArgumentError{"UnknownBridge", {"--json", "--bridge", "serial", "connect"},
                                    "not a bridge: serial (one of sim, usb, i2c-dev:/dev/i2c-N)"},
                      ArgumentError{"BridgeWithoutItsAdapter", {"--json", "--bridge", "i2c-dev", "connect"},
                                    "i2c-dev is given as i2c-dev:/dev/i2c-N"},
                      ArgumentError{"AdapterAfterABridgeWithoutOne", {"--json", "--bridge", "usb:/dev/i2c-0", "connect"},
                                    "usb takes nothing after its name"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WallctlTest, VersionIsPrinted) {
  const auto result = wallctl({"--version"});
  EXPECT_EQ(result.exitCode, 0);
  // rfind with position 0 tests whether the text starts with the word, without searching further
  // on.
  EXPECT_EQ(result.out.rfind("wallctl ", 0), 0u) << result.out;
  // "wallctl " has eight characters, so index 8 is the first of the version. The cast is needed
  // because isdigit is undefined for negative char values.
  EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(result.out.at(8)))) << result.out;
}

TEST_F(WallctlTest, HelpOfAJobIsItsOwnHelp) {
  const auto help = wallctl({"help", "cabinet", "set"});
  ASSERT_EQ(help.exitCode, 0) << help.err;
  EXPECT_EQ(help.out, wallctl({"cabinet", "set", "--help"}).out);
  EXPECT_NE(help.out.find("Usage: wallctl cabinet set"), std::string::npos) << help.out;
  EXPECT_EQ(wallctl({"help"}).out, wallctl({"--help"}).out);
}

// The parser's own notation stays out of every job's help.
TEST_F(WallctlTest, HelpOfEveryJobWithoutParserArtefacts) {
  const auto result = wallctl({"--help-all"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Shows that the help reaches jobs inside groups. Without this, empty output would pass the
  // search for artefacts below.
  for (const char* job : {"Usage: wallctl cabinet set", "Usage: wallctl pc write", "Usage: wallctl image build"}) {
    EXPECT_NE(result.out.find(job), std::string::npos) << job;
  }
  for (const char* artefact : {"REQUIRED", "TEXT:", "INT:", "Excludes:", "Needs:"}) {
    EXPECT_EQ(result.out.find(artefact), std::string::npos) << artefact;
  }
}

std::string Shell(const std::string& command) {
  // Expects a single command: in a list, the redirection would bind to the last one only. Each
  // call overwrites shell.out.
  const int status = std::system((command + " >shell.out 2>&1").c_str());
  // A failure puts "failed: " before the output, so one comparison by the caller covers both
  // status and text, and the shell's own error shows in the report.
  return (status == 0 ? "" : "failed: ") + ReadFile("shell.out");
}

TEST_F(WallctlTest, BashCompletionLoadsAndCompletesJobs) {
  // The <( ) form is not part of plain sh, which std::system uses, hence the explicit bash.
  const std::string load = std::string("source <(") + WALLCTL_BINARY + " completion bash)";
  EXPECT_EQ(Shell("bash -c '" + load + " && complete -p wallctl'"), "complete -F _wallctl wallctl\n");
  // What Tab offers after the words typed so far.
  const auto offered = [&](const std::string& words, int current) {
    // Plays the part of Bash on Tab: COMP_WORDS holds the typed words, COMP_CWORD the index of the
    // one being completed, and the function leaves its offers in COMPREPLY. For "wallctl pc write
    // 3 --p" that index is 4. A word not yet begun is passed as an empty pair of quotes.
    return Shell("bash -c '" + load + " && COMP_WORDS=(" + words + ") && COMP_CWORD=" + std::to_string(current) +
                 " && _wallctl && echo ${COMPREPLY[*]}'");
  };
  EXPECT_EQ(offered("wallctl cab", 1), "cabinet\n");
  EXPECT_EQ(offered("wallctl cabinet \"\"", 2).find("set preview"), 0u) << offered("wallctl cabinet \"\"", 2);
  EXPECT_EQ(offered("wallctl pc write 3 --p", 4), "--page\n");
}

TEST_F(WallctlTest, CompletionForOtherShells) {
  for (const char* shell : {"zsh", "fish"}) {
    // A shell that is not installed is passed over without a word, so a green run does not prove
    // that both were tried.
    if (std::system((std::string("command -v ") + shell + " >/dev/null").c_str()) != 0) continue;
    // fish takes the script through a pipe, having no <( ) form, and is also asked for a
    // completion; zsh just loads it.
    const std::string load = std::string(shell) == "fish"
                                 ? std::string(WALLCTL_BINARY) + " completion fish | source; complete -C \"wallctl cabi\""
                                 : std::string("source <(") + WALLCTL_BINARY + " completion zsh)";
    // Other output is allowed; only the prefix that Shell() puts before a failure counts.
    EXPECT_EQ(Shell(std::string(shell) + " -c '" + load + "'").rfind("failed", 0), std::string::npos) << shell;
  }
  const auto bad = wallctl({"completion", "tcsh"});
  EXPECT_EQ(bad.exitCode, 2);
}

TEST_F(WallctlTest, ManPageIsMadeFromTheHelp) {
  const std::string page = ReadFile(WALLCTL_MAN_PAGE);
  // The report is cut to 200 characters to keep a failure readable.
  EXPECT_NE(page.find(".TH WALLCTL \"1\""), std::string::npos) << page.substr(0, 200);
  EXPECT_NE(page.find("wallctl cabinet set"), std::string::npos);
  EXPECT_NE(page.find("wallctl image build"), std::string::npos);
}

}  // namespace
}  // namespace walltest
