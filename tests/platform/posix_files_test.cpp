// The Linux forms of the file services: the system's reasons, a disk that
// refuses a write, the permissions of the files created, and processes that
// share a wall's files.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/FileLock.h"
#include "platform/Files.h"
#include "tests/platform/ReplacementTexts.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/WallFixture.h"

namespace walltest {
namespace {

using Result = platform::FileLock::Result;

class PosixFilesTest : public WallTest {};

TEST_F(PosixFilesTest, LastErrorTextIsTheSystemsReason) {
  errno = ENOENT;
  EXPECT_EQ(platform::LastErrorText(), "No such file or directory");
  errno = ENOSPC;
  EXPECT_EQ(platform::LastErrorText(), "No space left on device");
}

struct ReasonCase {
  const char* name;
  const char* target;
  const char* reason;
};

void PrintTo(const ReasonCase& row, std::ostream* out) { *out << row.name; }

class ReplacementReason : public PosixFilesTest, public ::testing::WithParamInterface<ReasonCase> {};

TEST_P(ReplacementReason, IsTheSystemsOwnText) {
  std::filesystem::create_directories("folder/inside");
  std::ofstream("file") << "a file";
  std::string reason;
  EXPECT_FALSE(platform::ReplaceWholeFile(GetParam().target, "new", &reason));
  EXPECT_EQ(reason, GetParam().reason);
}

INSTANTIATE_TEST_SUITE_P(
    Replacement, ReplacementReason,
    ::testing::Values(ReasonCase{"FolderMissing", "missing/wall.txt", "No such file or directory"},
                      ReasonCase{"FileWhereTheFolderBelongs", "file/wall.txt", "Not a directory"},
                      ReasonCase{"FolderWhereTheTargetBelongs", "folder", "Is a directory"}),
    [](const auto& info) { return std::string(info.param.name); });

// A full disk shows at the commit: the earlier file stays, the half-written
// replacement goes.
TEST_F(PosixFilesTest, WriteThatTheDiskRefusesKeepsTheEarlierFile) {
  std::ofstream("wall.txt") << "earlier";
  platform::Replacement replacement;
  std::FILE* file = replacement.Open("wall.txt");
  ASSERT_NE(file, nullptr);
  {
    const FileSizeLimit full(100);
    ASSERT_TRUE(full.supported());
    std::fputs(std::string(100000, 'x').c_str(), file);
    EXPECT_FALSE(replacement.Commit());
  }
  EXPECT_EQ(replacement.error(), "File too large");
  EXPECT_EQ(ReadText("wall.txt"), "earlier");
  EXPECT_EQ(NamesIn("."), Names{"wall.txt"});
}

struct UmaskCase {
  const char* name;
  mode_t umask;
  mode_t permissions;
};

void PrintTo(const UmaskCase& row, std::ostream* out) { *out << row.name; }

class CreatedFilePermissions : public PosixFilesTest, public ::testing::WithParamInterface<UmaskCase> {
 protected:
  void SetUp() override {
    PosixFilesTest::SetUp();
    previous_ = ::umask(GetParam().umask);
  }
  void TearDown() override {
    ::umask(previous_);
    PosixFilesTest::TearDown();
  }
  static mode_t PermissionsOf(const char* path) {
    struct stat info {};
    EXPECT_EQ(::stat(path, &info), 0) << path;
    return info.st_mode & 0777;
  }
  mode_t previous_ = 0;
};

// Replaced files and lock files are shared between engineers' accounts: they
// get what fopen would give, not a private 0600.
TEST_P(CreatedFilePermissions, AreTheUsualOnesLessTheUmask) {
  ASSERT_TRUE(platform::ReplaceWholeFile("wall.txt", "new"));
  platform::FileLock lock;
  ASSERT_EQ(lock.TryLock("wall.txt.lock"), Result::Locked);
  EXPECT_EQ(PermissionsOf("wall.txt"), GetParam().permissions);
  EXPECT_EQ(PermissionsOf("wall.txt.lock"), GetParam().permissions);
}

INSTANTIATE_TEST_SUITE_P(Files, CreatedFilePermissions,
                         ::testing::Values(UmaskCase{"Umask022", 022, 0644}, UmaskCase{"Umask002", 002, 0664},
                                           UmaskCase{"Umask000", 000, 0666}),
                         [](const auto& info) { return std::string(info.param.name); });

// Replacing a file keeps it as shared, or as private, as it was.
TEST_F(PosixFilesTest, ReplacedFileKeepsItsPermissions) {
  const mode_t previous = ::umask(022);
  for (const mode_t permissions : {mode_t{0666}, mode_t{0600}}) {
    SCOPED_TRACE(permissions);
    ASSERT_TRUE(platform::ReplaceWholeFile("wall.txt", "earlier"));
    ASSERT_EQ(::chmod("wall.txt", permissions), 0);
    ASSERT_TRUE(platform::ReplaceWholeFile("wall.txt", "new"));
    struct stat info {};
    ASSERT_EQ(::stat("wall.txt", &info), 0);
    EXPECT_EQ(info.st_mode & 0777, permissions);
  }
  ::umask(previous);
}

// A run that is killed while it holds the wall lets the next one in.
TEST_F(PosixFilesTest, LockOfAKilledProcessIsReleased) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    platform::FileLock lock;
    const char answer = lock.TryLock("wall.txt.lock") == Result::Locked ? 'L' : 'F';
    (void)!::write(ready[1], &answer, 1);
    ::pause();
    ::_exit(0);
  }
  char answer = 0;
  ASSERT_EQ(::read(ready[0], &answer, 1), 1);
  ASSERT_EQ(answer, 'L');

  platform::FileLock lock;
  EXPECT_EQ(lock.TryLock("wall.txt.lock"), Result::Busy);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_EQ(lock.TryLock("wall.txt.lock"), Result::Locked);
  ::close(ready[0]);
  ::close(ready[1]);
}

// Twenty runs replacing one file at once, while this process reads it: it
// always holds one whole text and no run's commit fails.
TEST_F(PosixFilesTest, ProcessesReplacingOneFileAtOnceLeaveOneWholeText) {
  constexpr int kProcesses = 20;
  constexpr int kRounds = 20;
  ASSERT_TRUE(platform::ReplaceWholeFile("wall.txt", WriterText(0, 0)));
  std::vector<pid_t> children;
  for (int writer = 0; writer < kProcesses; ++writer) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(CommitRounds("wall.txt", writer, kRounds) ? 0 : 1);
    children.push_back(child);
  }
  int mixed = 0;
  int reads = 0;
  for (std::size_t done = 0; done < children.size();) {
    if (!IsOneWholeText(ReadText("wall.txt"))) ++mixed;
    ++reads;
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, WNOHANG);
    if (ended > 0) {
      ++done;
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer's commit failed";
    }
  }
  EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
  EXPECT_TRUE(IsOneWholeText(ReadText("wall.txt")));
  EXPECT_EQ(NamesIn("."), Names{"wall.txt"});
}

}  // namespace
}  // namespace walltest
