// Every gain page of a 96-cabinet wall (a first calibration, or a restore
// after one: the wall's pages read, every page written and applied, read
// back) on the default simulated wall, its bus at the default timing and
// its cabinets busy in their cycles, on virtual time. Side by side against
// one cabinet after another: the hardware time on the wall's clock against
// the bus time of its transfers alone (limit 1.15), the time one at a time
// takes over it (at least 6), the transfers that met a busy cabinet (none)
// and the cabinets that received the same calls in both (all).
#include <benchmark/benchmark.h>

#include <map>

#include "lumitrim/LumitrimPort.h"
#include "lumitrim/PagePlan.h"
#include "platform/Clock.h"
#include "sim/SimulatedWall.h"

namespace {

constexpr int kCabinets = 96;
constexpr double kNsPerMs = 1e6;

struct WallWrite {
  double hardwareMs = 0;  // the wall's clock from the first transfer to the last
  double busMs = 0;       // the transfers' own time
  int busyAccesses = 0;
  std::size_t transfers = 0;
  bool verified = false;
  std::map<int, sim::Trace> byCabinet;  // the calls each bus address received
};

// Gains of a first calibration: each module its own.
lumitrim::WallModuleGains CalibratedGains() {
  lumitrim::WallModuleGains wall(kCabinets);
  for (int c = 0; c < kCabinets; ++c) {
    for (int m = 0; m < 24; ++m) wall[c][static_cast<std::size_t>(m)] = {60 + (c + m) % 40, 70 + m, 80 + c % 30};
  }
  return wall;
}

WallWrite WriteEveryPage(lumitrim::WriteOrder order) {
  sim::Wall& wall = sim::TheWall();
  wall.reset({.cabinetCount = kCabinets, .busyCycles = true});
  LumitrimPort port;
  port.isCabinetConnectionOpen();
  wall.clearTrace();
  wall.clearBusFigures();
  const lumitrim::PagePlan plan = lumitrim::PagesThatDiffer(lumitrim::ReadWallGains(port, kCabinets), CalibratedGains());
  const lumitrim::PlanWriteResult result = lumitrim::WritePlan(port, plan, order);
  WallWrite write;
  const sim::BusFigures& figures = wall.busFigures();
  write.hardwareMs = static_cast<double>(figures.lastEndNs - figures.firstStartNs) / kNsPerMs;
  write.busMs = static_cast<double>(figures.busNs) / kNsPerMs;
  write.busyAccesses = wall.busyAccesses();
  write.verified = !result.stopped && result.mismatches.empty() && plan.size() == kCabinets * 12u;
  for (const sim::Access& access : wall.trace()) {
    if (access.kind != sim::AccessKind::WriteWord && access.kind != sim::AccessKind::ReadWord) continue;
    write.byCabinet[access.bus].push_back(access);
    ++write.transfers;
  }
  return write;
}

void BM_EveryGainPageOf96Cabinets(benchmark::State& state) {
  platform::SetVirtualTime(true);
  WallWrite sideBySide;
  for (auto _ : state) {
    sideBySide = WriteEveryPage(lumitrim::WriteOrder::SideBySide);
    benchmark::DoNotOptimize(sideBySide);
  }
  const WallWrite oneAtATime = WriteEveryPage(lumitrim::WriteOrder::OneAtATime);
  if (!sideBySide.verified || !oneAtATime.verified) state.SkipWithError("a page was not written as planned");
  int identical = 0;
  for (const auto& [bus, calls] : oneAtATime.byCabinet) {
    const auto found = sideBySide.byCabinet.find(bus);
    identical += found != sideBySide.byCabinet.end() && found->second == calls ? 1 : 0;
  }
  state.counters["transfers"] = static_cast<double>(sideBySide.transfers);
  state.counters["bus_ms"] = sideBySide.busMs;
  state.counters["hardware_ms"] = sideBySide.hardwareMs;
  state.counters["hardware_over_bus"] = sideBySide.hardwareMs / sideBySide.busMs;  // limit 1.15
  state.counters["one_at_a_time_ms"] = oneAtATime.hardwareMs;
  state.counters["one_at_a_time_over_side_by_side"] = oneAtATime.hardwareMs / sideBySide.hardwareMs;  // at least 6
  state.counters["busy_accesses"] = sideBySide.busyAccesses + oneAtATime.busyAccesses;
  state.counters["cabinets_identical"] = identical;
  state.counters["cabinets"] = static_cast<double>(oneAtATime.byCabinet.size());
}
BENCHMARK(BM_EveryGainPageOf96Cabinets)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
