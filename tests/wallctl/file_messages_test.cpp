// Files that stand in a job's way are named with what is wrong with them, in
// words, before the wall or any other file is touched.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

// Puts folders, missing paths and a read-only folder where wallctl wants a file, then checks the
// exit code, the words on stderr and what is left on the disk. Two tables feed parameterized
// tests, one row to a run, and plain tests cover the single cases. Paths are relative, so
// obstacles must be made in the working directory before the run that meets them. The last test
// turns to jobs that fail at the wall and still show their trace.
struct FolderInstead {
  const char* name;
  std::vector<std::string> args;  // "dir" is the folder
  const char* said;
};

// GoogleTest finds PrintTo through the argument's namespace, so it must stay beside the struct;
// without it a failing row is printed as raw bytes.
void PrintTo(const FolderInstead& row, std::ostream* out) { *out << row.name; }

class FolderInsteadTest : public WallctlTest, public ::testing::WithParamInterface<FolderInstead> {};

TEST_P(FolderInsteadTest, SaysItIsAFolder) {
  saveWall({});
  const std::string before = ReadFile(kStateFile);
  std::filesystem::create_directory("dir");
  const auto result = wallctl(GetParam().args);
  EXPECT_NE(result.exitCode, 0);
  EXPECT_NE(result.err.find(GetParam().said), std::string::npos) << result.err;
  // Reading a folder through a libstdc++ stream throws an exception whose text names
  // basic_filebuf; that text must not stand in for the message.
  EXPECT_EQ(result.err.find("basic_filebuf"), std::string::npos) << result.err;
  EXPECT_EQ(ReadFile(kStateFile), before);
}

// The last argument turns a row's name into the test's suffix, so names must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Wallctl, FolderInsteadTest,
    ::testing::Values(FolderInstead{"BackupForAPicture", {"picture", "wall", "--backup", "dir"}, "the backup file dir is a folder, not a file"},
                      FolderInstead{"ImageToInspect", {"image", "inspect", "dir"}, "the image file dir is a folder, not a file"},
                      FolderInstead{"ImageToWrite", {"--yes", "eeprom", "write", "dir"}, "the image file dir is a folder, not a file"},
                      FolderInstead{"ImageOfADemo", {"demo", "0", "--image", "dir"}, "the image file dir is a folder, not a file"},
                      FolderInstead{"StateFile", {"--wall", "dir", "cabinet", "set", "3", "1", "1", "1"}, "--wall dir is a folder"}),
    [](const auto& info) { return std::string(info.param.name); });

// The state file is refused before the job: nothing reaches the wall.
TEST_F(WallctlTest, StateFolderIsRefusedBeforeTheJob) {
  std::filesystem::create_directory("dir");
  const auto result = wallctl({"--trace", "--wall", "dir", "display", "id", "on"});
  EXPECT_EQ(result.exitCode, 2);
  // --trace prints the wall's traffic on stdout, so an empty stdout shows that none was sent.
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(std::filesystem::is_empty("dir"));
}

TEST_F(WallctlTest, MissingFilesAreNamed) {
  const auto backup = wallctl({"picture", "wall", "--backup", "none.txt"});
  EXPECT_EQ(backup.exitCode, 1);
  EXPECT_NE(backup.err.find("there is no backup file none.txt"), std::string::npos) << backup.err;
  const auto image = wallctl({"image", "inspect", "none.bin"});
  EXPECT_EQ(image.exitCode, 1);
  EXPECT_NE(image.err.find("there is no image file none.bin"), std::string::npos) << image.err;
}

// A write that fails gives the system's reason.
TEST_F(WallctlTest, FailedWriteGivesTheSystemsReason) {
  const auto result = wallctl({"image", "build", WALLCTL_EXAMPLES "/demo-image.json", "missing/out.bin"});
  EXPECT_EQ(result.exitCode, 1);
  // The reason is taken from strerror, since its wording belongs to the C library.
  EXPECT_NE(result.err.find(std::string("missing/out.bin: ") + std::strerror(ENOENT)), std::string::npos) << result.err;
}

struct CopyRefused {
  const char* name;
  const char* output;
  int error;  // whose text the message ends with
};

void PrintTo(const CopyRefused& row, std::ostream* out) { *out << row.name; }

class CopyRefusedTest : public WallctlTest, public ::testing::WithParamInterface<CopyRefused> {};

// The backup is taken; the copy that cannot be made says why, and nothing
// is left in its place.
TEST_P(CopyRefusedTest, BackupCopyGivesTheSystemsReason) {
  saveWall({.cabinetCount = 2});
  std::filesystem::create_directory("adir");
  std::filesystem::create_directory("ro");
  std::ofstream("afile") << "not a folder";
  std::filesystem::permissions("ro", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Root writes in spite of the permission bits, so a probe finds out whether EACCES can happen at
  // all. The other rows stop at the first condition and leave no probe in ro, which must be empty
  // at the end.
  if (GetParam().error == EACCES && std::ofstream("ro/probe").is_open()) {
    std::filesystem::permissions("ro", std::filesystem::perms::owner_all);
    GTEST_SKIP() << "this account writes into read-only folders";
  }
  const auto result = wallctl({"backup", "--output", GetParam().output});
  // Write permission comes back before the first check, so that a failure below cannot leave a
  // folder that resists removal.
  std::filesystem::permissions("ro", std::filesystem::perms::owner_all);

  EXPECT_EQ(result.exitCode, 1);
  const std::string said = std::string("the backup file ./FlashDataFiles/FlashDataFiles.txt cannot be copied to ") +
                           GetParam().output + ": " + std::strerror(GetParam().error);
  EXPECT_NE(result.err.find(said), std::string::npos) << result.err;
  // Exit code 1 is for the copy alone: the backup itself must still stand.
  EXPECT_TRUE(std::filesystem::is_regular_file("FlashDataFiles/FlashDataFiles.txt"));
  EXPECT_TRUE(std::filesystem::is_empty("adir"));
  EXPECT_TRUE(std::filesystem::is_empty("ro"));
}

// The errno follows from what the test set up: adir is a folder, ro lacks the write bit, none is
// never made, and afile is a plain file used as a folder.
INSTANTIATE_TEST_SUITE_P(Wallctl, CopyRefusedTest,
                         ::testing::Values(CopyRefused{"ToAFolder", "adir", EISDIR},
                                           CopyRefused{"IntoAReadOnlyFolder", "ro/b.txt", EACCES},
                                           CopyRefused{"IntoAMissingFolder", "none/b.txt", ENOENT},
                                           CopyRefused{"BelowAFile", "afile/b.txt", ENOTDIR}),
                         [](const auto& info) { return std::string(info.param.name); });

// What a failed job sent to the wall is shown, as text and in the JSON.
TEST_F(WallctlTest, TraceOfAFailedJob) {
  const std::string read = sim::Format(sim::Read(0x26, 352, 0xFFFF));
  const auto text = wallctl({"--trace", "pc", "read", "3"});
  EXPECT_EQ(text.exitCode, 1);
  EXPECT_NE(text.out.find(read), std::string::npos) << text.out;
  const auto json = wallctl({"--json", "--trace", "pc", "read", "3"});
  EXPECT_EQ(json.exitCode, 1);
  const auto trace = json.json()["trace"];
  // In the JSON the entry must equal a whole element of the trace array; in the text above it may
  // be part of a longer output.
  EXPECT_NE(std::find(trace.begin(), trace.end(), read), trace.end()) << trace.dump();
  EXPECT_EQ(json.json()["exitCode"], 1);
}

}  // namespace
}  // namespace walltest
