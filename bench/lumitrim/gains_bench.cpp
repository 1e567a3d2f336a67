// Cabinet and module correction on the simulated wall with the real clock:
// elapsed time over the operation's fixed waits (target: at most 1.003), so
// that transfers and sleeping add no more than 0.3 %.
#include <benchmark/benchmark.h>

#include "bench/support/FixedWaits.h"
#include "lumitrim/LumitrimPort.h"
#include "sim/SimulatedWall.h"

namespace {

constexpr double kLumitrimWaitMs = 2015.0;         // 75 + 12 x 150 + 140
constexpr double kModuleCorrectionWaitMs = 450.0;  // two stores of 3 x 75

void ConnectToFreshWall(LumitrimPort& port) {
  sim::TheWall().reset();
  sim::TheWall().setTracing(false);
  port.ConnectUSB();
}

void BM_Lumitrim(benchmark::State& state) {
  LumitrimPort port;
  ConnectToFreshWall(port);
  benchsupport::MeasureAgainstFixedWaits(state, kLumitrimWaitMs, [&] { port.Lumitrim(3, 64, 70, 80); });
}

void BM_ModuleCorrection(benchmark::State& state) {
  LumitrimPort port;
  ConnectToFreshWall(port);
  benchsupport::MeasureAgainstFixedWaits(state, kModuleCorrectionWaitMs,
                                         [&] { port.ModuleCorrection(3, 5, 64, 70, 80); });
}

BENCHMARK(BM_Lumitrim)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleCorrection)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
