// The full EEPROM read and the verified write on the simulated wall with the
// real clock: elapsed time over their fixed waits (target: at most 1.003).
// Each moves the whole image with a 10 ms pause after every transfer, so a
// wait that ends late is paid 1,024 times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "bench/support/FixedWaits.h"
#include "imagewriter/ImageWriter.h"
#include "quillon/Quillon.h"
#include "sim/SimulatedWall.h"

namespace {

constexpr double kReadEepromWaitMs = 1024 * 10.0;       // 1,024 blocks of 128 bytes
constexpr double kWriteEepromWaitMs = 512 * 2 * 10.0;   // 512 blocks of 256, written and read back

// A complete image without a version text: it parses, and ReadEEPROM then
// names no dump file, so the benchmark writes nothing to the disk.
const std::vector<std::uint8_t>& ImageWithoutVersion() {
  static const std::vector<std::uint8_t> bytes = [] {
    imagewriter::ImageContent content = imagewriter::ExampleContent({.gammaSets = 3, .modes = 10, .writesPerMode = 255});
    content.version.reset();
    return imagewriter::BuildImage(content).image->bytes;
  }();
  return bytes;
}

std::unique_ptr<Quillon> ConnectToFreshWall() {
  sim::Wall& wall = sim::TheWall();
  wall.reset();
  wall.setTracing(false);
  std::copy(ImageWithoutVersion().begin(), ImageWithoutVersion().end(), wall.eeprom().begin());
  auto port = std::make_unique<Quillon>();
  port->OpenCabinetConnection();
  return port;
}

void BM_ReadEEPROM(benchmark::State& state) {
  const auto port = ConnectToFreshWall();
  benchsupport::MeasureAgainstFixedWaits(state, kReadEepromWaitMs, [&] { benchmark::DoNotOptimize(port->ReadEEPROM()); });
}

void BM_WriteEEPROM(benchmark::State& state) {
  const auto port = ConnectToFreshWall();
  std::copy(ImageWithoutVersion().begin(), ImageWithoutVersion().end(), port->Image);
  benchsupport::MeasureAgainstFixedWaits(state, kWriteEepromWaitMs,
                                         [&] { benchmark::DoNotOptimize(port->WriteEEPROM()); });
}

BENCHMARK(BM_ReadEEPROM)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteEEPROM)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
