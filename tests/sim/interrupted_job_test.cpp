// A job stopped part way (Ctrl-C) and the wall saved: what reached the wall
// is kept, whole calls only, and a run that goes on from the saved file ends
// where the uninterrupted job would have.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lumitrim/LumitrimPort.h"
#include "quillon/Quillon.h"
#include "tests/sim/BridgeCalls.h"
#include "tests/support/WallFixture.h"
#include "transport/BusMap.h"

namespace {

using namespace simtest;

// Sends a recorded job's bridge calls again, from `first` up to `last`;
// waits change nothing in the wall.
void Replay(const sim::Trace& job, std::size_t first, std::size_t last) {
  for (std::size_t i = first; i < last; ++i) {
    const sim::Access& a = job[i];
    std::vector<int> words = a.data;
    std::vector<unsigned char> reply(std::max<std::size_t>(transport::kWordReplySize, static_cast<std::size_t>(a.count)));
    switch (a.kind) {
      case sim::AccessKind::Search:
        EnumerateSMSCUSB2IIC(transport::kSearchBridges);
        break;
      case sim::AccessKind::Open:
        EnumerateSMSCUSB2IIC(a.value);
        break;
      case sim::AccessKind::Close:
        CloseDevices(a.value);
        break;
      case sim::AccessKind::WriteWord:
        WriteWord(a.bus, a.reg, a.value);
        break;
      case sim::AccessKind::ReadWord:
        GetFPGA(a.bus, a.reg, reply.data());
        break;
      case sim::AccessKind::WriteBlock:
        SetFPGAW(a.bus, a.reg, words.data(), a.count);
        break;
      case sim::AccessKind::ReadBlock:
        GetFPGAW(a.bus, a.reg, reply.data(), a.count);
        break;
      case sim::AccessKind::Wait:
        break;
    }
  }
}

struct JobCase {
  const char* name;
  std::function<void()> job;
};

class InterruptedJobTest : public walltest::WallTest, public ::testing::WithParamInterface<JobCase> {
 protected:
  // Two cabinets, one of them mid-preview, and faults that the job meets.
  void PrepareWall() {
    ResetWall({.cabinetCount = 2, .light = {.seed = 4}});
    LumitrimPort port;
    port.LumitrimPreview(0, 5, 6, 7);
    wall().injectGammaLoss(1, 1000);
    wall().injectEepromLostWrite(0x1FF45);
    wall().injectEepromNoise(9, 1e-6);
    wall().clearTrace();
  }
};

// What the screen shows, module by module, and which cabinets preview.
std::vector<int> Screen(const sim::Wall& wall) {
  std::vector<int> screen;
  for (int id = 0; id < wall.cabinetCount(); ++id) {
    screen.push_back(wall.cabinet(id).previewing() ? 1 : 0);
    for (int module = 0; module < sim::kModulesPerCabinet; ++module) {
      const sim::Gains gains = wall.cabinet(id).shownGains(module);
      screen.insert(screen.end(), {gains.red, gains.green, gains.blue});
    }
  }
  return screen;
}

// The bridge calls of a part of a trace, without its waits.
sim::Trace Calls(const sim::Trace& trace, std::size_t first = 0) {
  using sim::AccessKind;
  const sim::Trace part(trace.begin() + static_cast<std::ptrdiff_t>(first), trace.end());
  return sim::Only(part, {AccessKind::Search, AccessKind::Open, AccessKind::Close, AccessKind::WriteWord,
                          AccessKind::ReadWord, AccessKind::WriteBlock, AccessKind::ReadBlock});
}

// Cut at a spread of points, among them the first and the last call. The
// run that goes on gets the same replies as the whole job and leaves the
// same wall and the same screen.
TEST_P(InterruptedJobTest, GoingOnFromTheSavedWallEndsAsTheWholeJob) {
  PrepareWall();
  GetParam().job();
  const sim::Trace job = trace();
  const std::string whole = wall().stateText();
  const std::vector<int> screen = Screen(wall());
  ASSERT_GT(job.size(), 2u);

  const std::size_t step = std::max<std::size_t>(1, job.size() / 23);
  for (std::size_t cut = 0; cut <= job.size(); cut = cut == job.size() ? cut + 1 : std::min(cut + step, job.size())) {
    SCOPED_TRACE("cut before access " + std::to_string(cut) + " of " + std::to_string(job.size()));
    PrepareWall();
    Replay(job, 0, cut);
    ASSERT_TRUE(wall().save("cut.state"));
    ResetWall({.cabinetCount = 5});
    ASSERT_TRUE(wall().load("cut.state"));

    Replay(job, cut, job.size());

    ASSERT_TRUE(walltest::SameTrace(Calls(job, cut), Calls(trace())));
    ASSERT_EQ(Screen(wall()), screen);
    ASSERT_EQ(wall().stateText(), whole);
  }
}

int Pattern(int i) { return (i * 7 + 3) & 0xFF; }

INSTANTIATE_TEST_SUITE_P(
    Jobs, InterruptedJobTest,
    ::testing::Values(JobCase{"CabinetGains", [] { LumitrimPort().Lumitrim(1000, 100, 90, 80); }},
                      JobCase{"ModuleGains", [] { LumitrimPort().ModuleCorrection(1, 5, 10, 20, 30); }},
                      JobCase{"GammaUpload",
                              [] {
                                std::vector<int> table(sim::kGammaEntries);
                                for (int i = 0; i < sim::kGammaEntries; ++i) table[static_cast<std::size_t>(i)] = i * 4;
                                auto quillon = std::make_unique<Quillon>();
                                quillon->SendDgamLut(1, table.data());
                              }},
                      JobCase{"EepromWrite",
                              [] {
                                auto quillon = std::make_unique<Quillon>();
                                for (int i = 0; i < transport::kEepromSize; ++i) {
                                  quillon->Image[i] = static_cast<unsigned char>(Pattern(i));
                                }
                                quillon->WriteEEPROM();
                              }}),
    [](const auto& info) { return std::string(info.param.name); });

class ConcurrentSaveTest : public walltest::WallTest {};

// A Ctrl-C handler saves from its own thread while the job's thread goes on:
// each save holds whole block writes, never part of one.
TEST_F(ConcurrentSaveTest, SaveFromAnotherThreadHoldsWholeCalls) {
  constexpr int kBlockWords = transport::kMaxBlockEntries;
  constexpr int kBlockBytes = 2 * kBlockWords;
  constexpr int kBlocks = transport::kEepromHalfSize / kBlockBytes;
  constexpr int kRounds = 60;
  ResetWall({.cabinetCount = 1});
  wall().setTracing(false);
  std::atomic<bool> done{false};
  std::thread job([&] {
    std::vector<int> words(kBlockWords);
    for (int round = 1; round <= kRounds; ++round) {
      std::fill(words.begin(), words.end(), round << 8 | round);
      for (int block = 0; block < kBlocks; ++block) {
        SetFPGAW(transport::kEepromLowerBus, block * kBlockBytes, words.data(), kBlockWords);
      }
    }
    done = true;
  });

  int saves = 0;
  std::string torn;
  while ((!done || saves == 0) && torn.empty()) {
    sim::Wall saved;
    if (!saved.loadStateText(wall().stateText())) torn = "a save that does not load";
    ++saves;
    for (int block = 0; block < kBlocks && torn.empty(); ++block) {
      const auto first = saved.eeprom().begin() + block * kBlockBytes;
      if (std::count(first, first + kBlockBytes, *first) != kBlockBytes) {
        torn = "block " + std::to_string(block) + " of save " + std::to_string(saves) + " is part written";
      }
    }
  }
  job.join();
  EXPECT_EQ(torn, "");
}

}  // namespace
