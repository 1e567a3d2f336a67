// Linux waits lower the thread's timer slack while they sleep; the host's
// thread must get its own setting back, whatever it was.
#include <sys/prctl.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/Clock.h"

namespace {

// Each row gives the calling thread a known timer slack, runs a short platform wait in real time
// and reads the slack back. The fixture saves the thread's own value before that and restores it
// afterwards, so no row's setting leaks into later tests.
struct SlackCase {
  const char* name;
  unsigned long slackNanoseconds;
};

class TimerSlack : public ::testing::TestWithParam<SlackCase> {
 protected:
  void SetUp() override {
    platform::SetVirtualTime(false);
    original_ = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    // prctl answers -1 when it fails; a fatal failure here keeps the test body from running.
    ASSERT_GT(original_, 0);
  }
  void TearDown() override { prctl(PR_SET_TIMERSLACK, static_cast<unsigned long>(original_), 0, 0, 0); }
  int original_ = 0;
};

TEST_P(TimerSlack, AWaitGivesTheThreadItsSlackBack) {
  const SlackCase& c = GetParam();
  ASSERT_EQ(prctl(PR_SET_TIMERSLACK, c.slackNanoseconds, 0, 0, 0), 0);
  platform::Wait(2);
  EXPECT_EQ(prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0), static_cast<int>(c.slackNanoseconds));
}

// Setting a slack of 0 means the thread's default, so 1 ns is the smallest real value.
INSTANTIATE_TEST_SUITE_P(Slacks, TimerSlack,
                         ::testing::Values(SlackCase{"KernelDefault", 50'000}, SlackCase{"Coarse", 2'000'000},
                                           SlackCase{"AlreadyMinimal", 1}),
                         [](const ::testing::TestParamInfo<SlackCase>& info) { return std::string(info.param.name); });

}  // namespace
