#include <gtest/gtest.h>

#include <vector>

#include "platform/Clock.h"

namespace {

struct Recorder {
  std::vector<int> waits;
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
  for (int handle : handles) platform::RemoveWaitObserver(handle);
  const int again = platform::AddWaitObserver(&Recorder::Observe, &recorder);
  EXPECT_GE(again, 0);
  platform::RemoveWaitObserver(again);
}

TEST(RealClock, AWaitTakesAtLeastItsTime) {
  platform::SetVirtualTime(false);
  const long long before = platform::Now();
  platform::Wait(20);
  EXPECT_GE(platform::Now() - before, 20);
}

}  // namespace
