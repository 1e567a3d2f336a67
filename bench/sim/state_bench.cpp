// What the simulated wall costs in memory: the heap a default wall holds,
// and the heap peak of a job that opens the wall (loads its state file) and
// keeps it (saves it), for a fresh default wall and for one that holds gains
// on every module, nine gamma tables on every cabinet and a full EEPROM.
// Target: at most 30 MB for the default wall, in both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/PeakMemory.h"
#include "sim/CabinetRegisters.h"
#include "sim/SimulatedWall.h"
#include "transport/BusMap.h"

namespace heap {
std::atomic<long long> live{0};
std::atomic<long long> peak{0};

// Each block carries its size in front, so that a free knows what it gives back.
struct alignas(std::max_align_t) Header {
  std::size_t size;
};

void* Allocate(std::size_t size) {
  auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
  if (header == nullptr) throw std::bad_alloc();
  header->size = size;
  const long long now = live += static_cast<long long>(size);
  long long high = peak.load();
  while (now > high && !peak.compare_exchange_weak(high, now)) {
  }
  return header + 1;
}

void Free(void* p) {
  if (p == nullptr) return;
  auto* header = static_cast<Header*>(p) - 1;
  live -= static_cast<long long>(header->size);
  std::free(header);
}
}  // namespace heap

void* operator new(std::size_t size) { return heap::Allocate(size); }
void* operator new[](std::size_t size) { return heap::Allocate(size); }
void operator delete(void* p) noexcept { heap::Free(p); }
void operator delete[](void* p) noexcept { heap::Free(p); }
void operator delete(void* p, std::size_t) noexcept { heap::Free(p); }
void operator delete[](void* p, std::size_t) noexcept { heap::Free(p); }

namespace {

namespace reg = sim::reg;
constexpr double kMegabyte = 1e6;
const std::string kStateFile = "sim_state_bench.state";
const std::string kSavedFile = "sim_state_bench.saved";

void Write(sim::Wall& wall, int number, int value) {
  const unsigned char data[transport::kWordBytes] = {static_cast<unsigned char>(value >> 8),
                                                     static_cast<unsigned char>(value)};
  wall.setFpga(transport::kAllCabinetsBus, number, data, transport::kWordBytes);
}

// Every module's gains stored and shown, three gamma sets uploaded to every
// cabinet, the EEPROM written through.
void Calibrate(sim::Wall& wall) {
  wall.enumerate(wall.settings().bridgeIndex);
  for (int id = 0; id < wall.cabinetCount(); ++id) {
    for (int module = 0; module < sim::kModulesPerCabinet; ++module) {
      wall.cabinet(id).setModuleGains(module, {100 + module, 110, 120});
    }
  }
  for (int value : {0, 1}) Write(wall, reg::ApplyChanges, value);
  std::vector<int> table(sim::kGammaEntries);
  for (int i = 0; i < sim::kGammaEntries; ++i) table[static_cast<std::size_t>(i)] = i * 16;
  // The three sets a demo mode may need: device #0 and #1, target #1.
  for (const auto& [device, select] : {std::pair{true, 0}, std::pair{true, 1}, std::pair{false, 1}}) {
    for (const sim::GammaPort& port : sim::kGammaPorts) {
      if (port.device != device) continue;
      Write(wall, device ? reg::DeviceGammaSelect : reg::TargetGammaSelect, select);
      Write(wall, reg::LutLoadSelect, port.mask);
      wall.setFpgaWords(transport::kAllCabinetsBus, port.reg, table.data(), sim::kGammaEntries);
      Write(wall, reg::LutLoadSelect, 0);
    }
  }
  for (auto& byte : wall.eeprom()) byte = 0x5A;
}

// The state file's job: load the wall, save it again.
void OpenAndKeep(benchmark::State& state, bool calibrated) {
  {
    sim::Wall wall;
    wall.setTracing(false);
    if (calibrated) Calibrate(wall);
    wall.save(kStateFile);
  }
  sim::Wall& wall = sim::TheWall();
  long long peakBytes = 0;
  for (auto _ : state) {
    const long long before = heap::live.load();
    heap::peak = before;
    if (!wall.load(kStateFile) || !wall.save(kSavedFile)) state.SkipWithError("state file not loaded or saved");
    peakBytes = std::max(peakBytes, heap::peak.load() - before);
  }
  state.counters["job_heap_peak_MB"] = static_cast<double>(peakBytes) / kMegabyte;
  benchsupport::ReportMaxRss(state, kMegabyte);
  std::remove(kStateFile.c_str());
  std::remove(kSavedFile.c_str());
}

void BM_DefaultWallHolds(benchmark::State& state) {
  long long bytes = 0;
  for (auto _ : state) {
    const long long before = heap::live.load();
    sim::Wall wall;
    bytes = heap::live.load() - before;
    benchmark::DoNotOptimize(wall);
  }
  state.counters["wall_MB"] = static_cast<double>(bytes) / kMegabyte;
}

void BM_JobOpensADefaultWall(benchmark::State& state) { OpenAndKeep(state, false); }
void BM_JobOpensACalibratedWall(benchmark::State& state) { OpenAndKeep(state, true); }

BENCHMARK(BM_DefaultWallHolds)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobOpensADefaultWall)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JobOpensACalibratedWall)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
