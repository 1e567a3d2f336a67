// What a run leaves on the disk besides its results: the replacements that
// killed runs left beside its files, and the folders it makes, which must
// survive a power cut with the files inside.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file as a run killed an hour ago (or, ahead of the clock, one still
// being written) leaves it.
void Leave(const std::string& path, fs::file_time_type::duration age = 1h) {
  std::ofstream(path) << "half a file";
  fs::last_write_time(path, fs::file_time_type::clock::now() - age);
}

TEST_F(WallctlTest, RunHoldingTheWallRemovesTheLeftoversOfItsOwnFiles) {
  saveWall({.cabinetCount = 2});
  fs::create_directory("FlashDataFiles");
  const std::vector<std::string> removed{"simulated-wall.txt.0123abcd.new", "FlashDataFiles/FlashDataFiles.txt.zz99aa00.new",
                                         "copy.txt.abcdefgh.new"};
  const std::vector<std::string> kept{
      "FlashDataFiles/FlashDataFiles.txt.ABCDEFGH.new",      // not a name a replacement gets
      "FlashDataFiles/FlashDataFiles.txt.abcdefg.new",       // 7 letters
      "FlashDataFiles/FlashDataFiles.txt.abcd-fgh.new",
      "FlashDataFiles/FlashDataFiles.txt.abcdefgh.new.bak",
      "FlashDataFiles/FlashDataFiles.txt.abcdefgh.old",
      "FlashDataFiles/before-calibration.txt.abcdefgh.new",  // a file this run does not write
      "FlashDataFiles.txt.abcdefgh.new",                     // beside another folder's file
      "simulated-wall.txt.lock.abcdefgh.new"};
  for (const std::string& path : removed) Leave(path);
  for (const std::string& path : kept) Leave(path);
  Leave("FlashDataFiles/FlashDataFiles.txt.00000000.new", -1h);  // newer than the run: still being written
  fs::create_directory("FlashDataFiles/FlashDataFiles.txt.11111111.new");
  fs::create_symlink("../simulated-wall.txt", "FlashDataFiles/FlashDataFiles.txt.22222222.new");

  const auto result = wallctl({"backup", "--output", "copy.txt"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const std::string& path : removed) EXPECT_FALSE(fs::exists(path)) << path;
  for (const std::string& path : kept) EXPECT_TRUE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists("FlashDataFiles/FlashDataFiles.txt.00000000.new"));
  EXPECT_TRUE(fs::is_directory("FlashDataFiles/FlashDataFiles.txt.11111111.new"));
  EXPECT_TRUE(fs::is_symlink("FlashDataFiles/FlashDataFiles.txt.22222222.new"));
  EXPECT_TRUE(fs::exists("simulated-wall.txt")) << "a link's target stays";
}

// A job on files alone holds no wall: another run may be writing beside them.
TEST_F(WallctlTest, RunWithoutTheWallLeavesLeftoversAlone) {
  Leave("demo.bin.abcdefgh.new");
  ASSERT_EQ(wallctl({"image", "build", WALLCTL_EXAMPLES "/demo-image.json", "demo.bin"}).exitCode, 0);
  EXPECT_TRUE(fs::exists("demo.bin.abcdefgh.new"));
}

bool HaveStrace() { return std::system("strace -V >/dev/null 2>&1") == 0; }

// The system calls of a run, one a line (without the leak check, which
// cannot run under ptrace).
std::string TracedCalls(const std::string& args) {
  const std::string command = "ASAN_OPTIONS=detect_leaks=0 strace -f -qq -o calls.txt -e trace=mkdir,openat,fsync " WALLCTL_BINARY
                              " --fast " + args + " >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return ReadFile("calls.txt");
}

struct NewFolder {
  const char* name;
  const char* args;
  const char* folder;
};

void PrintTo(const NewFolder& row, std::ostream* out) { *out << row.name; }

class NewFolderTest : public WallctlTest, public ::testing::WithParamInterface<NewFolder> {};

// The folder's entry reaches the disk (its parent synced) before any file
// is written into the folder.
TEST_P(NewFolderTest, IsPutOnTheDiskWithItsParentBeforeFilesGoIn) {
  if (!HaveStrace()) GTEST_SKIP() << "no strace to watch the system calls";
  saveWall({.cabinetCount = 2});
  const std::string calls = TracedCalls(GetParam().args);
  const std::string folder = GetParam().folder;
  std::smatch made;
  ASSERT_TRUE(std::regex_search(calls, made, std::regex("mkdir\\(\"" + folder + "\", 0777\\) += 0\n"))) << calls;
  std::smatch synced;
  const std::string after = made.suffix();
  ASSERT_TRUE(std::regex_search(after, synced,
                                std::regex("^(?:[0-9]+ +)?openat\\(AT_FDCWD, \"\\.\", O_RDONLY\\|O_CLOEXEC\\|O_DIRECTORY\\) += "
                                           "([0-9]+)\n(?:[0-9]+ +)?fsync\\(([0-9]+)\\) += 0\n")))
      << after.substr(0, 400);
  EXPECT_EQ(synced[1], synced[2]);
  EXPECT_EQ(synced.prefix().str().find(folder + "/"), std::string::npos) << "a file went in first";
}

INSTANTIATE_TEST_SUITE_P(Wallctl, NewFolderTest,
                         ::testing::Values(NewFolder{"BackupFolder", "backup", "./FlashDataFiles"},
                                           NewFolder{"ReportFolder", "--yes calibrate --report report", "report"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace walltest
