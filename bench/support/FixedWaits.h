#pragma once
// Operations on the simulated wall with the real clock, measured against the
// fixed waits the hardware needs: elapsed time over those waits (1 is the
// floor; what sleeping and transfers add shows above it) and the CPU time
// used per second of elapsed time.

#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/support/CpuTime.h"
#include "platform/Clock.h"

namespace benchsupport {

// Runs `operation` once per iteration; `fixedWaitMs` is the sum of the waits
// one run makes.
template <typename Operation>
void MeasureAgainstFixedWaits(benchmark::State& state, double fixedWaitMs, Operation operation) {
  platform::SetVirtualTime(false);
  double elapsedMs = 0;
  const double cpuBefore = ProcessCpuSeconds();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    operation();
    elapsedMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  const double cpuMs = (ProcessCpuSeconds() - cpuBefore) * 1000.0;
  state.counters["elapsed_per_fixed_wait"] =
      benchmark::Counter(elapsedMs / (fixedWaitMs * static_cast<double>(state.iterations())));
  state.counters["cpu_per_second"] = benchmark::Counter(elapsedMs > 0 ? cpuMs / elapsedMs : 0);
}

}  // namespace benchsupport
