// The page plan: the wall's gain pages read without waits, the pages that
// differ from the gains wanted, written cabinet by cabinet with each
// cabinet's ApplyChanges pulse, then read back; its waits, its progress, and
// one cabinet's writes as a transfer list.
#include <gtest/gtest.h>

#include <vector>

#include "lumitrim/LumitrimPort.h"
#include "lumitrim/PagePlan.h"
#include "tests/lumitrim/GainWall.h"

namespace {

using sim::Read;
using sim::Wait;
using sim::Write;

constexpr int kCabinets = 3;

int BusOf(int cabinet) { return 2 * (cabinet + 16); }

// Page `page` of the cabinet at bus b taking the words, as every gain page
// write goes.
sim::Trace PageWrite(int b, int page, lumitrim::PairGainWords w) {
  return {Write(b, 141, page), Write(b, 147, 2), Write(b, 147, 0), Write(b, 86, w.red),  Write(b, 87, 0),
          Write(b, 88, 0),     Write(b, 89, 0),  Write(b, 90, w.green), Write(b, 91, 0), Write(b, 92, 0),
          Write(b, 93, 0),     Write(b, 94, w.blue), Write(b, 304, 0), Wait(75),  Write(b, 304, 1),
          Wait(75),            Write(b, 304, 0), Wait(75),  Write(b, 147, 3),  Write(b, 147, 0)};
}

sim::Trace ApplyPulse(int b) { return {Write(b, 388, 0), Wait(70), Write(b, 388, 1), Wait(70)}; }

sim::Trace PageReadBack(int b, int page, lumitrim::PairGainWords w) {
  return {Write(b, 141, page), Read(b, 306, w.red), Read(b, 310, w.green), Read(b, 314, w.blue)};
}

void Append(sim::Trace& trace, const sim::Trace& more) { trace.insert(trace.end(), more.begin(), more.end()); }

class PagePlanTest : public walltest::GainWallTest {
 protected:
  void SetUp() override {
    GainWallTest::SetUp();
    ResetWall({.cabinetCount = kCabinets});
    port_.isCabinetConnectionOpen();
    for (int c = 0; c < kCabinets; ++c) SetDistinctModuleGains(c);
    wall().clearTrace();
  }

  // The wall as it is, with module 3 of cabinet 1 and module 20 of cabinet 2
  // changed: pages 2 and 20.
  lumitrim::WallModuleGains Wanted(const lumitrim::WallModuleGains& now) {
    lumitrim::WallModuleGains wanted = now;
    wanted[1][3] = {100, 101, 102};
    wanted[2][20] = {5, 6, 7};
    return wanted;
  }

  LumitrimPort port_;
};

TEST_F(PagePlanTest, ReadingTheWallCostsNoWaits) {
  const lumitrim::WallModuleGains now = lumitrim::ReadWallGains(port_, kCabinets);
  ASSERT_EQ(now.size(), static_cast<size_t>(kCabinets));
  EXPECT_EQ(now[2][5], (formats::ModuleGains{6, 35, 65}));
  EXPECT_EQ(walltest::TotalWait(trace()), 0);
  EXPECT_EQ(sim::Only(trace(), {sim::AccessKind::WriteWord}).size(), static_cast<size_t>(kCabinets) * 12);
}

TEST_F(PagePlanTest, WritesOnlyThePagesThatDifferThenReadsThemBack) {
  const lumitrim::WallModuleGains now = lumitrim::ReadWallGains(port_, kCabinets);
  const lumitrim::PagePlan plan = lumitrim::PagesThatDiffer(now, Wanted(now));
  ASSERT_EQ(plan.size(), 2u);
  EXPECT_EQ(lumitrim::CabinetsOf(plan), (std::vector<int>{1, 2}));
  // Page 2 holds modules 2 and 3, page 20 modules 20 and 21.
  const lumitrim::PairGainWords page2{3 * 128 + 100, 32 * 128 + 101, 62 * 128 + 102};
  const lumitrim::PairGainWords page20{5 * 128 + 22, 6 * 128 + 51, 7 * 128 + 81};
  wall().clearTrace();

  EXPECT_TRUE(lumitrim::WritePages(port_, plan).empty());

  sim::Trace expected;
  Append(expected, PageWrite(BusOf(1), 2, page2));
  Append(expected, ApplyPulse(BusOf(1)));
  Append(expected, PageWrite(BusOf(2), 20, page20));
  Append(expected, ApplyPulse(BusOf(2)));
  Append(expected, PageReadBack(BusOf(1), 2, page2));
  Append(expected, PageReadBack(BusOf(2), 20, page20));
  EXPECT_TRACE(expected, trace());
  EXPECT_EQ(lumitrim::PlanWaits(plan), walltest::TotalWait(trace()));
  EXPECT_EQ(lumitrim::ReadWallGains(port_, kCabinets), Wanted(now));
}

TEST_F(PagePlanTest, GainsAlreadyThereMakeAnEmptyPlan) {
  const lumitrim::WallModuleGains now = lumitrim::ReadWallGains(port_, kCabinets);
  EXPECT_TRUE(lumitrim::PagesThatDiffer(now, now).empty());
  // Cabinets beyond either list are left alone.
  EXPECT_TRUE(lumitrim::PagesThatDiffer({}, Wanted(now)).empty());
  EXPECT_EQ(lumitrim::PlanWaits({}), 0);
}

TEST_F(PagePlanTest, APageThatDoesNotTakeItsWordsIsNamed) {
  const lumitrim::WallModuleGains now = lumitrim::ReadWallGains(port_, kCabinets);
  const lumitrim::PagePlan plan = lumitrim::PagesThatDiffer(now, Wanted(now));
  wall().setCabinetPresent(2, false);

  const std::vector<lumitrim::PageMismatch> mismatches = lumitrim::WritePages(port_, plan);

  ASSERT_EQ(mismatches.size(), 1u);
  EXPECT_EQ(mismatches[0].wanted.cabinet, 2);
  EXPECT_EQ(mismatches[0].wanted.page, 20);
  EXPECT_EQ(mismatches[0].read, (lumitrim::PairGainWords{}));
}

// Cabinet 1: two pages (225 ms each) and its pulse (140 ms), 590 ms in all;
// cabinet 4: one page and its pulse, 365 ms.
TEST(PagePlanProgress, FollowsTheWaitsCabinetByCabinet) {
  const lumitrim::PagePlan plan = {{1, 0, {}}, {1, 6, {}}, {4, 2, {}}};
  ASSERT_EQ(lumitrim::PlanWaits(plan), 955);
  struct Case {
    long long waitsDone;
    std::vector<int> written;
    int inPart;
    std::vector<int> inPartPages;
    std::vector<int> notWritten;
  };
  const Case cases[] = {
      {0, {}, 1, {}, {4}},          {224, {}, 1, {}, {4}},       {225, {}, 1, {0}, {4}},
      {589, {}, 1, {0, 6}, {4}},    {590, {1}, 4, {}, {}},       {815, {1}, 4, {2}, {}},
      {955, {1, 4}, -1, {}, {}},
  };
  for (const Case& c : cases) {
    const lumitrim::PlanProgress progress = lumitrim::ProgressOf(plan, c.waitsDone);
    EXPECT_EQ(progress.written, c.written) << c.waitsDone;
    EXPECT_EQ(progress.inPart, c.inPart) << c.waitsDone;
    EXPECT_EQ(progress.inPartPages, c.inPartPages) << c.waitsDone;
    EXPECT_EQ(progress.notWritten, c.notWritten) << c.waitsDone;
  }
}

// A cabinet's list is what the plan's write sends it, each wait carried by
// the write before it, so that a host may interleave cabinets.
TEST_F(PagePlanTest, ACabinetsTransferListIsItsPartOfTheWrite) {
  const lumitrim::WallModuleGains now = lumitrim::ReadWallGains(port_, kCabinets);
  const lumitrim::PagePlan plan = lumitrim::PagesThatDiffer(now, Wanted(now));
  const lumitrim::PagePlan cabinet2 = {plan[1]};
  wall().clearTrace();
  lumitrim::WritePages(port_, cabinet2);
  sim::Trace written = trace();
  written.resize(written.size() - PageReadBack(0, 0, {}).size());

  sim::Trace listed;
  for (const lumitrim::BusTransfer& transfer : lumitrim::CabinetWriteTransfers(plan, 2)) {
    listed.push_back(Write(transfer.bus, transfer.reg, transfer.value));
    if (transfer.delayMs > 0) listed.push_back(Wait(transfer.delayMs));
  }
  EXPECT_TRACE(written, listed);
  // A cabinet the plan does not write: its pulse alone.
  EXPECT_EQ(lumitrim::CabinetWriteTransfers(plan, 0).size(), 2u);
}

}  // namespace
