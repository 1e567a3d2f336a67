// The image parser against copying the bytes it must touch, the size of the
// port object, and the heap allocations its operations make after
// construction (target: none outside file operations).
//
// Target: PasingEEPROM of a full image at most 1.5 times the copy; the ratio
// is printed after the run (meaningful in an optimised build).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "imagewriter/ImageWriter.h"
#include "platform/Clock.h"
#include "quillon/ImageFormat.h"
#include "quillon/Quillon.h"
#include "sim/SimulatedWall.h"

namespace {

namespace fmt = quillon::image;

// Three gamma sets and ten modes of 255 writes.
const imagewriter::BuiltImage& FullImage() {
  static const imagewriter::BuiltImage built =
      *imagewriter::BuildImage(
           imagewriter::ExampleContent({.version = "V1.0", .gammaSets = 3, .modes = 10, .writesPerMode = 255}))
           .image;
  return built;
}

std::unique_ptr<Quillon> LoadedPort() {
  auto q = std::make_unique<Quillon>();
  std::memcpy(q->Image, FullImage().bytes.data(), sizeof q->Image);
  return q;
}

// The image sections a parse reads: offset and size of each.
std::vector<fmt::Field> TouchedSections() {
  const imagewriter::Layout& layout = FullImage().layout;
  std::vector<fmt::Field> sections{{0, fmt::header::Size}, {layout.version, fmt::version::Size(4)}};
  for (int offset : layout.gamma) sections.push_back({offset, fmt::gamma::Size});
  sections.push_back({layout.modeHeader, fmt::mode_header::Size(10)});
  for (int offset : layout.modes) sections.push_back({offset, fmt::mode::Size(255)});
  return sections;
}

void BM_PasingEEPROM(benchmark::State& state) {
  auto q = LoadedPort();
  for (auto _ : state) {
    benchmark::DoNotOptimize(q->PasingEEPROM());
    benchmark::ClobberMemory();
  }
}

// The same bytes moved with memcpy: the sections in, the raw gamma tables,
// combined tables and mode records out.
void BM_CopyTouchedBytes(benchmark::State& state) {
  auto source = LoadedPort();
  source->PasingEEPROM();
  auto target = std::make_unique<Quillon>();
  const std::vector<fmt::Field> sections = TouchedSections();
  std::vector<unsigned char> scratch(sizeof source->Image);
  for (auto _ : state) {
    size_t at = 0;
    for (const fmt::Field& section : sections) {
      std::memcpy(scratch.data() + at, source->Image + section.offset, static_cast<size_t>(section.size));
      at += static_cast<size_t>(section.size);
    }
    std::memcpy(target->GammaRaw, source->GammaRaw, sizeof source->GammaRaw);
    std::memcpy(target->GammaTables, source->GammaTables, sizeof source->GammaTables);
    std::memcpy(target->Modes, source->Modes, sizeof source->Modes);
    benchmark::DoNotOptimize(scratch.data());
    benchmark::ClobberMemory();
  }
}

// Every operation of the port that touches no file, on the simulated wall in
// virtual time; ReadEEPROM reads an image whose header is broken, so that it
// makes no dump.
void BM_AllocationsAfterConstruction(benchmark::State& state) {
  platform::SetVirtualTime(true);
  sim::Wall& wall = sim::TheWall();
  wall.reset();
  wall.setTracing(false);
  auto q = std::make_unique<Quillon>();
  std::vector<int> block(1024, 0x155);
  const long long before = benchsupport::allocations.load();
  for (auto _ : state) {
    q->OpenCabinetConnection();
    benchmark::DoNotOptimize(q->CheckEn());
    q->SendOneData(388, 1);
    q->SendMultiData(152, block.data(), 0, 1024);
    q->SendMultiData_EP(0x100, block.data(), 0, 128);
    q->ReadMultiData_EP(0x100, block.data(), 256);
    std::memcpy(q->Image, FullImage().bytes.data(), sizeof q->Image);
    benchmark::DoNotOptimize(q->PasingEEPROM());
    benchmark::DoNotOptimize(q->WriteEEPROM());
    benchmark::DoNotOptimize(q->CheckVersion());
    wall.eeprom()[0] ^= 0xFF;
    benchmark::DoNotOptimize(q->ReadEEPROM());
  }
  state.counters["allocations"] = static_cast<double>(benchsupport::allocations.load() - before);
  platform::SetVirtualTime(false);
}

BENCHMARK(BM_PasingEEPROM);
BENCHMARK(BM_CopyTouchedBytes);
BENCHMARK(BM_AllocationsAfterConstruction)->Iterations(3);

// Prints parse time over copy time once both have run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With repetitions, the median (reported after the single runs) counts.
      if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median") {
        times_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const auto parse = times_.find("BM_PasingEEPROM");
    const auto copy = times_.find("BM_CopyTouchedBytes");
    if (parse == times_.end() || copy == times_.end() || copy->second <= 0) return;
    std::printf("PasingEEPROM / copy of the touched bytes: %.2f (target <= 1.5)\n", parse->second / copy->second);
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("sizeof(Quillon)", std::to_string(sizeof(Quillon)) + " bytes");
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
