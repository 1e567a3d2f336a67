/*
 * Checks the platform clock in its virtual and its real mode. Under virtual time a wait is added
 * to a running total and passed to the registered observers; in real mode it has to last at least
 * as long as asked. The mode and the observer slots belong to the process, so tests switch virtual
 * time off again and remove the observers they added.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/Clock.h"

namespace {

struct Recorder {
  std::vector<int> waits;
  // Static because the clock takes a plain function and a context pointer. The context leads back
  // to the Recorder, which has to outlive its registration.
  static void Observe(int milliseconds, void* context) {
    static_cast<Recorder*>(context)->waits.push_back(milliseconds);
  }
};

class ClockTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetVirtualTime(true); }
  void TearDown() override { platform::SetVirtualTime(false); }
};

TEST_F(ClockTest, VirtualTimeAddsUpWaitsAndObserversHearEachOne) {
  Recorder recorder;
  const int handle = platform::AddWaitObserver(&Recorder::Observe, &recorder);
  ASSERT_GE(handle, 0);
  const long long before = platform::Now();
  platform::Wait(75);
  platform::Wait(110000);
  // Waits of zero or less neither reach the observer nor add to the total. The final 10 ms come
  // after the removal, so they count in the total of 110085 but are not heard.
  platform::Wait(0);
  platform::Wait(-5);
  platform::RemoveWaitObserver(handle);
  platform::Wait(10);
  EXPECT_EQ(recorder.waits, (std::vector<int>{75, 110000}));
  EXPECT_EQ(platform::VirtualElapsed(), 75 + 110000 + 10);
  EXPECT_EQ(platform::Now() - before, 75 + 110000 + 10);
}

TEST_F(ClockTest, SwitchingResetsTheVirtualElapsedTime) {
  platform::Wait(500);
  platform::SetVirtualTime(true);
  EXPECT_EQ(platform::VirtualElapsed(), 0);
  EXPECT_TRUE(platform::IsVirtualTime());
}

TEST_F(ClockTest, ObserverSlotsRunOutCleanlyAndAreReused) {
  Recorder recorder;
  std::vector<int> handles;
  for (int i = 0; i < platform::kMaxWaitObservers + 1; ++i) {
    handles.push_back(platform::AddWaitObserver(&Recorder::Observe, &recorder));
  }
  // Some slots may be held by the simulated wall of this process.
  EXPECT_EQ(handles.back(), -1);
  // At least one handle in the list is -1, so RemoveWaitObserver has to accept that value too.
  for (int handle : handles) platform::RemoveWaitObserver(handle);
  const int again = platform::AddWaitObserver(&Recorder::Observe, &recorder);
  EXPECT_GE(again, 0);
  platform::RemoveWaitObserver(again);
}

// A wait that ends early would cut the pause the hardware needs.
class RealClock : public ::testing::TestWithParam<int> {};

TEST_P(RealClock, AWaitTakesAtLeastItsTime) {
  platform::SetVirtualTime(false);
  const int milliseconds = GetParam();
  const auto start = std::chrono::steady_clock::now();
  platform::Wait(milliseconds);
  const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(elapsed.count(), milliseconds);
}

INSTANTIATE_TEST_SUITE_P(Lengths, RealClock, ::testing::Values(1, 2, 10, 20),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "ms"; });

}  // namespace
