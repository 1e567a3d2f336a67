#pragma once
// The process's peak resident memory, for the benchmarks that bound it.
#include <benchmark/benchmark.h>

#if defined(__linux__)
#  include <sys/resource.h>
#endif

namespace benchsupport {

// process_max_rss_MB: the peak so far, in the benchmark's own megabyte
// (1e6 or 2^20 bytes, as its goal is stated); none where the system does not
// say.
inline void ReportMaxRss(benchmark::State& state, double megabyte) {
#if defined(__linux__)
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["process_max_rss_MB"] = static_cast<double>(usage.ru_maxrss) * 1024 / megabyte;
#else
  (void)state;
  (void)megabyte;
#endif
}

}  // namespace benchsupport
