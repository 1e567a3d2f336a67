// The four transfers through the simulated wall, with the heap allocations
// each one makes (target: none).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/AllocationCounter.h"
#include "platform/Clock.h"
#include "sim/SimulatedWall.h"
#include "transport/CUSB_I2C.h"
#include "transport/BusMap.h"
#include "transport/Tavlink.h"

namespace {

// On virtual time, so that the bus time the wall models passes at once and
// what is measured is the transfers' own code.
void PrepareWall() {
  platform::SetVirtualTime(true);
  sim::Wall& wall = sim::TheWall();
  wall.reset();
  wall.setTracing(false);
  EnumerateSMSCUSB2IIC(EnumerateSMSCUSB2IIC(transport::kSearchBridges) & transport::kSearchResultMask);
}

template <typename Transfer>
void RunCountingAllocations(benchmark::State& state, Transfer transfer) {
  PrepareWall();
  // Read after PrepareWall, so what the reset and the enumeration allocate stays out of the count.
  const long long before = benchsupport::allocations.load();
  for (auto _ : state) transfer();
  // An average over all iterations: one allocation in the first of 1,000 transfers shows as 0.001,
  // not 0.
  state.counters["allocs_per_transfer"] = benchmark::Counter(
      static_cast<double>(benchsupport::allocations.load() - before) / static_cast<double>(state.iterations()));
}

void BM_WriteWord(benchmark::State& state) {
  RunCountingAllocations(state, [] { transport::WriteWordAt(0x20, 141, 0x1234); });
}

void BM_ReadWord(benchmark::State& state) {
  RunCountingAllocations(state, [] { benchmark::DoNotOptimize(transport::ReadWordAt(0x20, 86)); });
}

void BM_WriteBlock(benchmark::State& state) {
  std::vector<int> values(1024, 0x155);
  // The buffer is built before counting starts and captured by reference, while the CUSB_I2C
  // temporary is made anew in each iteration, so anything its construction allocates counts.
  RunCountingAllocations(state, [&] { CUSB_I2C().WriteBlock(152, values.data(), 0, 1024); });
}

void BM_EepromWriteBlock(benchmark::State& state) {
  std::vector<int> values(128, 0xA55A);
  RunCountingAllocations(state, [&] { CUSB_I2C().WriteEepromBlock(0x100, values.data(), 0, 128); });
}

void BM_EepromReadBlock(benchmark::State& state) {
  // Sized up front, so the read fills existing storage and the vector's own allocation is not
  // counted.
  std::vector<int> values(128);
  RunCountingAllocations(state, [&] { CUSB_I2C().ReadEepromBlock(0x100, values.data(), 128); });
}

BENCHMARK(BM_WriteWord);
BENCHMARK(BM_ReadWord);
BENCHMARK(BM_WriteBlock);
BENCHMARK(BM_EepromWriteBlock);
BENCHMARK(BM_EepromReadBlock);

}  // namespace

BENCHMARK_MAIN();
