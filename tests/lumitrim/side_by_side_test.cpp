// The page plan written side by side on a wall whose cabinets are busy in
// their stores and take-ups, with the bridge's default bus time: each
// cabinet gets what it gets when written alone, in order, with at least its
// waits after each write; stopped at any moment, every page is old or new
// and the result names the new ones.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "lumitrim/LumitrimPort.h"
#include "lumitrim/PagePlan.h"
#include "tests/lumitrim/GainWall.h"

namespace {

using lumitrim::WriteOrder;

constexpr int kCabinets = 6;
constexpr long long kNsPerMs = 1'000'000;
// A register write at the default timing: 1 ms and 5 bytes of 9 bits at 100 kHz.
constexpr double kWriteMs = 1.45;

int BusOf(int cabinet) { return 2 * (cabinet + 16); }

// What each cabinet received, by its bus address, in order.
std::map<int, sim::Trace> ByCabinet(const sim::Trace& trace) {
  std::map<int, sim::Trace> cabinets;
  for (const sim::Access& access : trace) {
    if (access.kind == sim::AccessKind::WriteWord || access.kind == sim::AccessKind::ReadWord) {
      cabinets[access.bus].push_back(access);
    }
  }
  return cabinets;
}

// From the first transfer's start to the last one's end, in ms.
double SpanMs(const sim::Trace& trace) {
  const sim::Trace transfers = sim::Only(trace, {sim::AccessKind::WriteWord, sim::AccessKind::ReadWord});
  return static_cast<double>(transfers.back().at + transfers.back().busNs - transfers.front().at) / kNsPerMs;
}

class SideBySideTest : public walltest::GainWallTest {
 protected:
  void SetUp() override {
    GainWallTest::SetUp();
    Prepare();
  }

  // A fresh wall and the plan that changes it.
  void Prepare() {
    ResetWall({.cabinetCount = kCabinets, .busyCycles = true});
    port_.isCabinetConnectionOpen();
    for (int c = 0; c < kCabinets; ++c) SetDistinctModuleGains(c);
    now_ = lumitrim::ReadWallGains(port_, kCabinets);
    // Cabinet c changes in c + 1 of its modules, on different pages; cabinet
    // 3 not at all.
    wanted_ = now_;
    for (int c = 0; c < kCabinets; ++c) {
      if (c == 3) continue;
      for (int m = 0; m <= c; ++m) wanted_[c][static_cast<size_t>(4 * m % 24)] = {c + 90, m + 40, 7};
    }
    plan_ = lumitrim::PagesThatDiffer(now_, wanted_);
    wall().clearTrace();
  }

  LumitrimPort port_;
  lumitrim::WallModuleGains now_;
  lumitrim::WallModuleGains wanted_;
  lumitrim::PagePlan plan_;
};

TEST_F(SideBySideTest, EachCabinetGetsWhatItGetsAloneWithItsWaitsAfterEachWrite) {
  ASSERT_TRUE(lumitrim::WritePlan(port_, plan_, WriteOrder::OneAtATime).mismatches.empty());
  const sim::Trace alone = trace();
  const double aloneMs = SpanMs(alone);
  EXPECT_EQ(wall().busyAccesses(), 0);

  Prepare();
  const lumitrim::PlanWriteResult result = lumitrim::WritePlan(port_, plan_, WriteOrder::SideBySide);
  EXPECT_FALSE(result.stopped);
  EXPECT_TRUE(result.mismatches.empty());
  EXPECT_EQ(wall().busyAccesses(), 0);
  const sim::Trace together = trace();
  EXPECT_EQ(lumitrim::ReadWallGains(port_, kCabinets), wanted_);

  const std::map<int, sim::Trace> sideBySide = ByCabinet(together);
  ASSERT_EQ(sideBySide.size(), ByCabinet(alone).size());
  for (const auto& [bus, received] : ByCabinet(alone)) {
    EXPECT_TRACE(received, sideBySide.at(bus));
  }
  // The gap after each write of a cabinet to its next transfer.
  for (const int cabinet : lumitrim::CabinetsOf(plan_)) {
    const std::vector<lumitrim::BusTransfer> list = lumitrim::CabinetWriteTransfers(plan_, cabinet);
    const sim::Trace& received = sideBySide.at(BusOf(cabinet));
    for (size_t i = 0; i + 1 < list.size(); ++i) {
      const long long gapNs = received[i + 1].at - (received[i].at + received[i].busNs);
      EXPECT_GE(gapNs, list[i].delayMs * kNsPerMs) << "cabinet " << cabinet << " transfer " << i;
    }
  }
  // Five cabinets' waits overlap: far shorter than one after another.
  EXPECT_LT(SpanMs(together) * 2, aloneMs);
}

// The schedule stated for a plan is what the wall's clock shows for it,
// from the first write to the read-back that follows the last wait.
TEST_F(SideBySideTest, TheStatedScheduleIsTheWallsTime) {
  for (const WriteOrder order : {WriteOrder::SideBySide, WriteOrder::OneAtATime}) {
    Prepare();
    const lumitrim::PlanSchedule schedule = lumitrim::ScheduleOf(plan_, order, kWriteMs);
    lumitrim::WritePlan(port_, plan_, order);
    const auto readBack = trace().end() - static_cast<std::ptrdiff_t>(plan_.size()) * 4;
    const double wallMs = static_cast<double>(readBack->at - trace().front().at) / kNsPerMs;
    EXPECT_NEAR(static_cast<double>(schedule.lengthMs), wallMs, 0.01 * wallMs + 2);
    EXPECT_EQ(schedule.waitsMs, walltest::TotalWait({trace().begin(), readBack}));
  }
  EXPECT_EQ(lumitrim::ScheduleOf(plan_, WriteOrder::OneAtATime, 0).lengthMs, lumitrim::PlanWaits(plan_));
  EXPECT_EQ(lumitrim::ScheduleOf({}, WriteOrder::SideBySide, kWriteMs).lengthMs, 0);
}

// Asked to stop after a number of pages started, seeded.
int stopAfter = 0;
bool StopWhenCounted() { return --stopAfter < 0; }

// Stopped at random moments, each cabinet finishes the page it is storing,
// gets its pulse only when all its pages are stored, and the result names
// the pages of each; the plan of what still differs finishes the write.
TEST_F(SideBySideTest, StoppedAnywhereEveryPageIsOldOrNewAndNamed) {
  std::mt19937 random(24);
  for (int run = 0; run < 6; ++run) {
    for (const WriteOrder order : {WriteOrder::SideBySide, WriteOrder::OneAtATime}) {
      Prepare();
      const sim::Wall before = wall();
      stopAfter = std::uniform_int_distribution<int>(0, static_cast<int>(plan_.size()) - 1)(random);
      const lumitrim::PlanWriteResult result = lumitrim::WritePlan(port_, plan_, order, &StopWhenCounted);
      EXPECT_TRUE(result.stopped);
      EXPECT_EQ(wall().busyAccesses(), 0);
      ASSERT_EQ(result.cabinets.size(), lumitrim::CabinetsOf(plan_).size());
      for (const lumitrim::CabinetWritten& cabinet : result.cabinets) {
        const sim::Cabinet& held = wall().cabinet(cabinet.cabinet);
        const sim::Cabinet& old = before.cabinet(cabinet.cabinet);
        EXPECT_FALSE(held.flashOpen()) << cabinet.cabinet;
        EXPECT_FALSE(held.previewing()) << cabinet.cabinet;
        std::vector<int> storedNew;
        std::size_t pages = 0;
        for (const lumitrim::PageWrite& write : plan_) {
          if (write.cabinet != cabinet.cabinet) continue;
          ++pages;
          const auto words = held.gainWords(write.page);
          if (lumitrim::PairGainWords{words[0], words[1], words[2]} == write.words) {
            storedNew.push_back(write.page);
          } else {
            EXPECT_EQ(words, old.gainWords(write.page)) << "cabinet " << cabinet.cabinet << " page " << write.page;
          }
        }
        EXPECT_EQ(cabinet.pagesStored, storedNew) << "cabinet " << cabinet.cabinet;
        // Pulsed only once every page is stored; the others still show what they did.
        EXPECT_EQ(held.applyCount(), old.applyCount() + (cabinet.applied ? 1 : 0)) << cabinet.cabinet;
        if (cabinet.applied) EXPECT_EQ(storedNew.size(), pages) << cabinet.cabinet;
        for (int page = 0; page < 24 && !cabinet.applied; ++page) {
          EXPECT_EQ(held.displayedGainWords(page), old.displayedGainWords(page)) << cabinet.cabinet;
        }
      }
      const lumitrim::PagePlan rest = lumitrim::PagesThatDiffer(lumitrim::ReadWallGains(port_, kCabinets), wanted_);
      EXPECT_TRUE(lumitrim::WritePlan(port_, rest, order).mismatches.empty());
      EXPECT_EQ(lumitrim::ReadWallGains(port_, kCabinets), wanted_);
    }
  }
}

}  // namespace
