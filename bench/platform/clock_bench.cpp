// Accuracy of a real 10 ms wait: the median over repetitions should lie
// between 10 and 10.5 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/Clock.h"

namespace {

void BM_Wait10ms(benchmark::State& state) {
  platform::SetVirtualTime(false);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    platform::Wait(10);
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    state.SetIterationTime(elapsed.count() / 1000.0);
  }
}

BENCHMARK(BM_Wait10ms)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(50)
    ->Repetitions(10)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });

}  // namespace

BENCHMARK_MAIN();
