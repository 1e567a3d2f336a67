// The lock that keeps a wall to one run at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/FileLock.h"
#include "tests/support/WallFixture.h"

namespace walltest {
namespace {

using platform::FileLock;
using Result = platform::FileLock::Result;

class FileLockTest : public WallTest {
 protected:
  const std::string lockPath_ = platform::LockPathOf("simulated-wall.txt");
};

// Two opens of the lock file exclude each other, as two runs do.
TEST_F(FileLockTest, SecondHolderIsRefusedUntilTheFirstLetsGo) {
  EXPECT_EQ(lockPath_, "simulated-wall.txt.lock");
  FileLock first;
  FileLock second;
  ASSERT_EQ(first.TryLock(lockPath_), Result::Locked) << first.error();
  EXPECT_TRUE(first.locked());

  EXPECT_EQ(second.TryLock(lockPath_), Result::Busy);
  EXPECT_FALSE(second.locked());
  EXPECT_EQ(second.error(), "");

  // Moving hands over the held lock: first no longer has it, yet the path stays busy until moved
  // is unlocked.
  FileLock moved = std::move(first);
  EXPECT_FALSE(first.locked());
  EXPECT_EQ(second.TryLock(lockPath_), Result::Busy) << "the lock moves with its holder";

  moved.Unlock();
  EXPECT_EQ(second.TryLock(lockPath_), Result::Locked) << second.error();
  {
    FileLock third;
    EXPECT_EQ(third.TryLock(lockPath_), Result::Busy);
  }
  // Assigning an empty lock has to release the one that second holds, or fourth would find the
  // path busy.
  second = FileLock();
  FileLock fourth;
  EXPECT_EQ(fourth.TryLock(lockPath_), Result::Locked) << "a holder that is replaced lets go";
  EXPECT_TRUE(std::filesystem::is_regular_file(lockPath_)) << "the lock file stays";
}

// A run that finds the lock taken reads who holds it; only printable text
// of the first line comes out, whatever another account wrote there.
TEST_F(FileLockTest, LockFileNamesItsHolderWhileHeld) {
  FileLock holder;
  ASSERT_EQ(holder.TryLock(lockPath_, "process 42, job 'backup'"), Result::Locked);
  EXPECT_EQ(FileLock::Holder(lockPath_), "process 42, job 'backup'");
  FileLock waiter;
  EXPECT_EQ(waiter.TryLock(lockPath_, "process 43"), Result::Busy);
  EXPECT_EQ(FileLock::Holder(lockPath_), "process 42, job 'backup'") << "a refused run writes nothing";
  holder.Unlock();
  EXPECT_EQ(FileLock::Holder(lockPath_), "");

  std::ofstream(lockPath_, std::ios::binary) << "pro\x1b[2Jcess 7\tx\nsecond line";
  EXPECT_EQ(FileLock::Holder(lockPath_), "pro[2Jcess 7x");
  EXPECT_EQ(FileLock::Holder("missing.lock"), "");
}

TEST_F(FileLockTest, LockWaitsUntilTheHolderLetsGo) {
  FileLock holder;
  ASSERT_EQ(holder.TryLock(lockPath_), Result::Locked);
  std::atomic<bool> released{false};
  std::atomic<bool> releasedBeforeLocked{false};
  std::thread waiter([&] {
    FileLock lock;
    const Result result = lock.Lock(lockPath_);
    // True only if released was already set when Lock came back with the lock. A Lock that
    // returned early, or with Busy or Failed, leaves it false.
    releasedBeforeLocked = result == Result::Locked && released;
  });
  // Gives the waiter time to block in Lock, so that the release is what ends its wait.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Set before Unlock, because the waiter may run as soon as the lock is free and would otherwise
  // read false.
  released = true;
  holder.Unlock();
  waiter.join();
  EXPECT_TRUE(releasedBeforeLocked);
}

TEST_F(FileLockTest, LockFileThatCannotBeOpenedFailsWithTheReason) {
  // The unnamed stream closes at the end of this statement. One path below then lacks its folder
  // and the other has a file in its place; Lock has to report Failed for both and not wait for a
  // holder.
  std::ofstream("taken") << "a file where the folder belongs";
  for (const std::string path : {"missing/wall.lock", "taken/wall.lock"}) {
    SCOPED_TRACE(path);
    FileLock lock;
    EXPECT_EQ(lock.TryLock(path), Result::Failed);
    EXPECT_EQ(lock.Lock(path), Result::Failed);
    EXPECT_FALSE(lock.locked());
    EXPECT_FALSE(lock.error().empty());
  }
}

}  // namespace
}  // namespace walltest
