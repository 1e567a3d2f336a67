// Cabinet and module correction on the simulated wall with the real clock:
// elapsed time over the operation's fixed waits (target: at most 1.005), so
// that transfers and sleeping add no more than half a percent.
#include <benchmark/benchmark.h>

#include <chrono>

#include "lumitrim/LumitrimPort.h"
#include "platform/Clock.h"
#include "sim/SimulatedWall.h"

namespace {

constexpr double kLumitrimWaitMs = 2015.0;         // 75 + 12 x 150 + 140
constexpr double kModuleCorrectionWaitMs = 450.0;  // two stores of 3 x 75

template <typename Operation>
void RunAgainstFixedWaits(benchmark::State& state, double fixedWaitMs, Operation operation) {
  platform::SetVirtualTime(false);
  sim::TheWall().reset();
  sim::TheWall().setTracing(false);
  LumitrimPort port;
  port.ConnectUSB();
  double elapsedMs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    operation(port);
    elapsedMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["elapsed_per_fixed_wait"] =
      benchmark::Counter(elapsedMs / (fixedWaitMs * static_cast<double>(state.iterations())));
}

void BM_Lumitrim(benchmark::State& state) {
  RunAgainstFixedWaits(state, kLumitrimWaitMs, [](LumitrimPort& port) { port.Lumitrim(3, 64, 70, 80); });
}

void BM_ModuleCorrection(benchmark::State& state) {
  RunAgainstFixedWaits(state, kModuleCorrectionWaitMs,
                       [](LumitrimPort& port) { port.ModuleCorrection(3, 5, 64, 70, 80); });
}

BENCHMARK(BM_Lumitrim)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ModuleCorrection)->Iterations(4)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
