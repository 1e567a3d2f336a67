#pragma once
// The figures of one calibration pass as benchmark counters, named alike in
// every calibration benchmark; `suffix` tells passes apart ("_floor").

#include <benchmark/benchmark.h>

#include <string>

#include "calibration/Uniformity.h"

namespace benchsupport {

inline void ReportPass(benchmark::State& state, const calibration::UniformityReport& before,
                       const calibration::UniformityReport& after, double meanOverReachable, const std::string& suffix) {
  state.counters["range_before" + suffix] = before.luminanceRange;
  state.counters["range_after" + suffix] = after.luminanceRange;
  state.counters["std_over_mean" + suffix] = after.luminanceDeviation;
  state.counters["max_duv" + suffix] = after.maxDeltaUv;
  state.counters["p95_duv" + suffix] = after.p95DeltaUv;
  state.counters["max_neighbour_duv" + suffix] = after.maxNeighbourDeltaUv;
  state.counters["max_neighbour_step" + suffix] = after.maxNeighbourLuminanceStep;
  state.counters["mean_over_reachable" + suffix] = meanOverReachable;
  state.counters["max_de00" + suffix] = after.maxDeltaE00;
}

// A pass and, beside a noisy one, the floor an exact instrument leaves; an
// error in either skips the benchmark.
template <typename Pass, typename Report>
void ReportPasses(benchmark::State& state, const Pass& pass, const Pass& floor, bool noisy, Report report) {
  if (!pass.error.empty() || !floor.error.empty()) {
    state.SkipWithError((pass.error + floor.error).c_str());
    return;
  }
  report(state, pass, "");
  if (noisy) report(state, floor, "_floor");
  state.SetLabel(noisy ? "default noise" : "exact instrument");
}

}  // namespace benchsupport
