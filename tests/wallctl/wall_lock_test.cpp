// Runs at the same time on one wall, runs killed or interrupted half way:
// every change that a run reports is kept, and the state file stays whole.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "platform/FileLock.h"
#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

using namespace std::chrono_literals;

// Starts real wallctl processes that compete for one state file, or stops them part way, and then
// checks what the file holds. Competing runs must take turns through the lock beside the state
// file, so that no change is lost. A run asked not to wait must give up without touching the file.
// Killed runs must leave a file that still loads, and interrupted ones must say how far they got,
// which is compared with the saved wall.
constexpr int kRuns = 20;
// Longer than any run here takes on a loaded machine; only a fault reaches it.
constexpr auto kPatience = 30s;

// Gives each run gains of its own, so one run's values cannot pass for another's: run 0 gives 1,
// 1, 1 and run 19 gives 20, 39, 58, all within the limit of 127.
sim::Gains GainsOfRun(int run) { return {run + 1, 2 * run + 1, 3 * run + 1}; }

// The files beside the state file that a replacement left behind.
std::vector<std::string> Leftovers() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(".new")) names.push_back(name);
  }
  return names;
}

// Polls `done` until it holds or patience runs out.
template <typename Done>
bool Eventually(Done done) {
  const auto end = std::chrono::steady_clock::now() + kPatience;
  // The condition is tried before the clock is read, so one that already holds returns at once
  // without a sleep.
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

TEST_F(WallctlTest, TwentyRunsAtOnceEachKeepTheirCabinetsChange) {
  saveWall({.cabinetCount = 96});
  std::vector<StartedWallctl> runs;
  for (int run = 0; run < kRuns; ++run) {
    const sim::Gains g = GainsOfRun(run);
    // Starting does not wait for the run to end, so all of them are under way before the first is
    // collected. Each has its own output name, or their messages would mix.
    runs.push_back(StartWallctl({"--fast", "cabinet", "set", std::to_string(run), std::to_string(g.red),
                                 std::to_string(g.green), std::to_string(g.blue)},
                                "run" + std::to_string(run)));
  }
  for (int run = 0; run < kRuns; ++run) {
    const auto result = FinishWallctl(runs[static_cast<size_t>(run)]);
    // EXPECT and not ASSERT, so that a failed run does not keep the loop from collecting the
    // others.
    EXPECT_EQ(result.exitCode, 0) << "run " << run << ": " << result.err;
  }

  const sim::Wall& saved = savedWall();
  for (int run = 0; run < kRuns; ++run) {
    // If two runs had loaded the same old state, the later save would have wiped out the earlier
    // cabinet. Modules 0 and 23 are the first and last of the 24.
    EXPECT_EQ(saved.cabinet(run).moduleGains(0), GainsOfRun(run)) << "cabinet " << run;
    EXPECT_EQ(saved.cabinet(run).moduleGains(23), GainsOfRun(run)) << "cabinet " << run;
    // One cabinet set makes 12 stores; another count would mean that the work was cut short or
    // repeated.
    EXPECT_EQ(saved.cabinet(run).storesAccepted(), 12) << "cabinet " << run;
  }
  EXPECT_EQ(saved.cabinet(kRuns).storesAccepted(), 0);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_F(WallctlTest, RunWaitsWithAMessageWhileAnotherHoldsTheWall) {
  saveWall({.cabinetCount = 8});
  platform::FileLock other;
  // The test process itself plays the other run by holding the same lock file that wallctl derives
  // from the state file's path.
  ASSERT_EQ(other.TryLock(platform::LockPathOf(kStateFile)), platform::FileLock::Result::Locked);

  const StartedWallctl waiting = StartWallctl({"--fast", "cabinet", "set", "2", "10", "20", "30"}, "waiting");
  // Waiting for the message makes sure that the run has met the lock; checking earlier could pass
  // merely because it had not got that far.
  ASSERT_TRUE(Eventually([] { return ReadFile("waiting.err").find("waiting for it") != std::string::npos; }));
  // With WNOHANG, waitpid returns 0 as long as the child is still running.
  EXPECT_EQ(waitpid(waiting.pid, nullptr, WNOHANG), 0) << "the run did not wait";
  EXPECT_EQ(savedWall().cabinet(2).storesAccepted(), 0);
  // The lock must be released before the run is collected, since the run cannot end while it waits
  // for it.
  other.Unlock();

  const auto result = FinishWallctl(waiting);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("another wallctl run is using the wall simulated-wall.txt"), std::string::npos);
  EXPECT_EQ(savedWall().cabinet(2).moduleGains(0), (sim::Gains{10, 20, 30}));
}

TEST_F(WallctlTest, NoWaitRefusesWhileAnotherHoldsTheWall) {
  saveWall({.cabinetCount = 8});
  const std::string before = ReadFile(kStateFile);
  platform::FileLock other;
  ASSERT_EQ(other.TryLock(platform::LockPathOf(kStateFile)), platform::FileLock::Result::Locked);

  // An ordinary job, a replacement of the whole wall and a seeded fault all change the state file,
  // so all three must respect the lock.
  for (const auto& args : {std::vector<std::string>{"--no-wait", "cabinet", "set", "2", "1", "1", "1"},
                           std::vector<std::string>{"--no-wait", "--yes", "sim", "reset"},
                           std::vector<std::string>{"--no-wait", "sim", "fault", "silent", "3"}}) {
    const auto result = wallctl(args);
    EXPECT_EQ(result.exitCode, 4) << args[1];
    EXPECT_NE(result.err.find("another wallctl run is using the wall"), std::string::npos) << result.err;
  }
  EXPECT_EQ(ReadFile(kStateFile), before);
}

// The refusal names the run that holds the wall, from the lock file, which
// names it only while it holds it.
TEST_F(WallctlTest, WallInUseNamesTheRunThatHoldsIt) {
  ASSERT_EQ(wallctl({"image", "build", WALLCTL_EXAMPLES "/demo-image.json", "demo.bin"}).exitCode, 0);
  saveWall({.cabinetCount = 2});
  const std::string lockFile = platform::LockPathOf(kStateFile);
  const StartedWallctl holder = StartWallctl({"--yes", "eeprom", "write", "demo.bin"}, "holder");  // ~10 s real time
  ASSERT_TRUE(Eventually([&] { return ReadFile(lockFile).starts_with("process "); }));

  const auto refused = wallctl({"--no-wait", "cabinet", "set", "1", "1", "1", "1"});
  EXPECT_EQ(refused.exitCode, 4);
  const std::regex named("another wallctl run \\(process " + std::to_string(holder.pid) +
                         ", job 'eeprom write', since [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\\) is using "
                         "the wall simulated-wall.txt; nothing was done");
  EXPECT_TRUE(std::regex_search(refused.err, named)) << refused.err;

  kill(holder.pid, SIGINT);
  EXPECT_EQ(FinishWallctl(holder).exitCode, 130);
  ASSERT_EQ(wallctl({"connect"}).exitCode, 0);
  EXPECT_EQ(ReadFile(lockFile), "") << "a run that lets go names no holder";
}

// A run killed at any moment, saving included, leaves the state file as the
// last whole run saved it, and the next run can use it.
TEST_F(WallctlTest, RunKilledAtAnyMomentLeavesTheStateFileWhole) {
  ASSERT_EQ(wallctl({"image", "build", WALLCTL_EXAMPLES "/demo-image.json", "demo.bin"}).exitCode, 0);
  saveWall({.cabinetCount = 96});
  // Delays of 0, 3, up to 57 ms give 20 kills spread over startup, writing and saving.
  for (int delayMs = 0; delayMs < 60; delayMs += 3) {
    const StartedWallctl run = StartWallctl({"--fast", "--yes", "eeprom", "write", "demo.bin"}, "killed");
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
    kill(run.pid, SIGKILL);
    // Collected only after the kill: until then the process ID still belongs to this child, even
    // if it has already ended. The result is ignored, as a run may finish before the signal
    // arrives.
    FinishWallctl(run);
    // Empties the wall in memory, so that what is checked comes from the file alone.
    ResetWall({});
    ASSERT_TRUE(wall().load(kStateFile)) << "torn after a kill at " << delayMs << " ms";
  }
  // The last run may have died holding the lock; the next one must still be able to take it.
  const auto next = wallctl({"connect"});
  EXPECT_EQ(next.exitCode, 0) << next.err;
}

// Ctrl-C in real time: the run stops at the next wait and names the block
// where the EEPROM write stopped; the wall keeps what reached it.
TEST_F(WallctlTest, CtrlCDuringAnEepromWriteSaysHowFarItGot) {
  ASSERT_EQ(wallctl({"image", "build", WALLCTL_EXAMPLES "/demo-image.json", "demo.bin"}).exitCode, 0);
  saveWall({.cabinetCount = 2});
  // Copied before the run starts, to show later which bytes were not reached.
  const std::vector<std::uint8_t> erased = wall().eeprom();
  const std::string image = ReadFile("demo.bin");

  const StartedWallctl run = StartWallctl({"--yes", "eeprom", "write", "demo.bin"}, "interrupted");
  std::this_thread::sleep_for(1500ms);  // of about 10 s of waits
  kill(run.pid, SIGINT);
  const auto result = FinishWallctl(run);

  EXPECT_EQ(result.exitCode, 130) << result.err;
  std::smatch block;
  ASSERT_TRUE(std::regex_search(result.err, block, std::regex("stopped at block ([0-9]+) of 512"))) << result.err;
  EXPECT_NE(result.err.find("write it again"), std::string::npos) << result.err;
  const int stopped = std::stoi(block[1]);
  // The signal must land in the middle, or one of the two comparisons below would have nothing to
  // check.
  ASSERT_GT(stopped, 0);
  ASSERT_LT(stopped, 512);
  const auto& saved = savedWall().eeprom();
  // Blocks before the named one were written and verified: stopping at block 75 means that the
  // first 75 * 256 = 19200 bytes must match the image.
  const size_t verifiedEnd = static_cast<size_t>(stopped) * 256;
  for (size_t at = 0; at < verifiedEnd; ++at) {
    // The image is text made of char, which may be signed; without the cast, bytes from 0x80 up
    // would compare as negative numbers.
    ASSERT_EQ(saved[at], static_cast<std::uint8_t>(image[at])) << "byte " << at;
  }
  // The named block itself is skipped, as it may hold old bytes, new ones or a mixture. Everything
  // after it must still be as before the run.
  for (size_t at = verifiedEnd + 256; at < saved.size(); ++at) ASSERT_EQ(saved[at], erased[at]) << "byte " << at;
}

// One cabinet after another, Ctrl-C lets the cabinet in flight finish the
// page it is storing and names the pages of it stored. The bus is sped up
// so that the waits take most of the real time.
TEST_F(WallctlTest, CtrlCDuringARestoreNamesTheCabinetsWritten) {
  saveWall({.cabinetCount = 96, .bus = {.transferMs = 0.05, .busKhz = 400}, .busyCycles = true});
  ASSERT_EQ(wallctl({"--yes", "cabinet", "set", "all", "10", "20", "30"}).exitCode, 0);
  ASSERT_EQ(wallctl({"backup"}).exitCode, 0);
  ASSERT_EQ(wallctl({"--yes", "cabinet", "set", "all", "1", "2", "3"}).exitCode, 0);

  const StartedWallctl run = StartWallctl({"--yes", "restore", "--one-at-a-time"}, "interrupted");
  std::this_thread::sleep_for(3500ms);  // a cabinet takes 2.84 s
  kill(run.pid, SIGINT);
  const auto result = FinishWallctl(run);

  EXPECT_EQ(result.exitCode, 130) << result.err;
  std::smatch applied;
  ASSERT_TRUE(std::regex_search(result.err, applied, std::regex("Written and applied: (none|0|0-([0-9]+));")))
      << result.err;
  const int written = applied[1] == "none" ? 0 : applied[1] == "0" ? 1 : std::stoi(applied[2]) + 1;
  std::smatch inPart;
  ASSERT_TRUE(std::regex_search(result.err, inPart,
                                std::regex("stored in part, not applied: (none|cabinet ([0-9]+) \\(gain pages ([0-9, ]+)\\));")))
      << result.err;
  const int stopped = written;
  ASSERT_LT(stopped, 95);
  const std::string stored = inPart[1] == "none" ? "" : std::string(inPart[3]);
  if (!stored.empty()) EXPECT_EQ(std::stoi(inPart[2]), stopped);
  const int notWrittenFrom = stored.empty() ? stopped : stopped + 1;
  EXPECT_NE(result.err.find("not written: " + std::to_string(notWrittenFrom) + "-95"), std::string::npos) << result.err;
  // Pages 0, 2, 4 ... in the order the restore writes them.
  const int storedPages = stored.empty() ? 0 : static_cast<int>(std::count(stored.begin(), stored.end(), ',')) + 1;
  const sim::Wall& saved = savedWall();
  for (int id = 0; id < stopped; ++id) EXPECT_EQ(saved.cabinet(id).moduleGains(23), (sim::Gains{10, 20, 30})) << id;
  // The pages named stored hold the backup's gains for both their modules,
  // the others the gains before.
  for (int page = 0; page < 12; ++page) {
    const sim::Gains wanted = page < storedPages ? sim::Gains{10, 20, 30} : sim::Gains{1, 2, 3};
    EXPECT_EQ(saved.cabinet(stopped).moduleGains(2 * page), wanted) << page;
    EXPECT_EQ(saved.cabinet(stopped).moduleGains(2 * page + 1), wanted) << page;
  }
  EXPECT_EQ(saved.cabinet(stopped + 1).moduleGains(0), (sim::Gains{1, 2, 3}));
  EXPECT_EQ(saved.cabinet(95).moduleGains(0), (sim::Gains{1, 2, 3}));
}

}  // namespace
}  // namespace walltest
