/*
 * Gives each hardware test a reset simulated wall and an empty working folder, and offers measures
 * over traces and walls for its checks. SetUp switches to virtual time, resets the wall and enters
 * the folder; TearDown goes back and deletes it unless the test failed. The wall is one shared
 * object, so each reset replaces what the test before left.
 */
#include "tests/support/WallFixture.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <sstream>
#include <system_error>

#include "platform/Clock.h"
#include "transport/BusMap.h"
#include "transport/Tavlink.h"

namespace walltest {
namespace {

// One folder per test program run, so that programs running at the same time
// (two builds, two checkouts) never share or wipe each other's files.
const std::filesystem::path& RunFolder() {
  // Built on the first call and kept, so SetUp and TearDown get the same path throughout the run.
  static const std::filesystem::path folder = [] {
    std::random_device seed;
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    return std::filesystem::temp_directory_path() /
           ("wall-tests-" + std::to_string(seed()) + "-" + std::to_string(stamp));
  }();
  return folder;
}

}  // namespace

void WallTest::SetUp() {
  platform::SetVirtualTime(true);
  ResetWall({});
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  // Parameterized names contain slashes, which would make nested folders:
  // "Timings/Suite.Test/Defaults" becomes "Timings_Suite.Test_Defaults".
  std::replace(name.begin(), name.end(), '/', '_');
  previous_ = std::filesystem::current_path();
  scratch_ = RunFolder() / name;
  // A repeated run in the same process may find the files its failed predecessor kept.
  std::filesystem::remove_all(scratch_);
  std::filesystem::create_directories(scratch_);
  std::filesystem::current_path(scratch_);
}

void WallTest::TearDown() {
  // Leave the folder before deleting it: Windows refuses to remove a current directory.
  std::filesystem::current_path(previous_);
  // A failed test leaves its files for a look.
  if (!HasFailure()) {
    std::filesystem::remove_all(scratch_);
    // With an error code, a run folder still holding a failed test's files does not throw here.
    std::error_code ignored;
    std::filesystem::remove(RunFolder(), ignored);  // only once it is empty
  }
}

void WallTest::ResetWall(const sim::WallSettings& settings) {
  sim::TheWall().reset(settings);
  if (settings.bridgeAttached) {
    // The masked search result is the index that the second call opens.
    const int index = EnumerateSMSCUSB2IIC(transport::kSearchBridges) & transport::kSearchResultMask;
    EnumerateSMSCUSB2IIC(index);
  }
  // Comes last, so that nothing from the opening counts in the test's trace.
  sim::TheWall().clearTrace();
}

::testing::AssertionResult SameTrace(const sim::Trace& expected, const sim::Trace& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  // Stops at the shorter length when one trace begins the other: 3 accesses against 5 give 3, and
  // expected shows "<end>".
  size_t first = 0;
  while (first < expected.size() && first < actual.size() && expected[first] == actual[first]) ++first;
  std::ostringstream out;
  out << "traces differ at access " << first << " (expected " << expected.size() << " accesses, got "
      << actual.size() << ")\n";
  out << "  expected: " << (first < expected.size() ? sim::Format(expected[first]) : "<end>") << "\n";
  out << "  actual:   " << (first < actual.size() ? sim::Format(actual[first]) : "<end>") << "\n";
  out << "--- expected\n" << sim::Format(expected) << "--- actual\n" << sim::Format(actual);
  return ::testing::AssertionFailure() << out.str();
}

long long TotalWait(const sim::Trace& trace) {
  long long total = 0;
  for (const auto& access : trace) {
    if (access.kind == sim::AccessKind::Wait) total += access.value;
  }
  return total;
}

double WhiteRange(const sim::Wall& wall) {
  double low = INFINITY, high = 0, sum = 0;
  int count = 0;
  for (int cabinet = 0; cabinet < wall.cabinetCount(); ++cabinet) {
    for (int module = 0; module < sim::kModulesPerCabinet; ++module) {
      const double Y = wall.emitted(cabinet, module, {1, 1, 1}).Y;
      low = std::min(low, Y);
      high = std::max(high, Y);
      sum += Y;
      ++count;
    }
  }
  // Readings of 90, 100 and 110 give 20 / 100 = 0.2; the wall needs at least one cabinet.
  return (high - low) / (sum / count);
}

long long BusTransfers(const sim::Trace& trace) {
  using sim::AccessKind;
  return static_cast<long long>(
      sim::Only(trace, {AccessKind::WriteWord, AccessKind::ReadWord, AccessKind::WriteBlock, AccessKind::ReadBlock})
          .size());
}

}  // namespace walltest
