// A wall measured through the simulated imaging colorimeter: the default
// wall (96 cabinets, seed 1) before the default camera (2048 x 1152, seed 1),
// its pictures extracted and compared with the light the wall truly emits.
//
// Targets: luminance error per module and pattern, mean <= 0.3 %, largest
// <= 1 %; chromaticity error <= 0.001 in x and in y. A calibration from the
// pictures: the true white's (max - min) / mean <= 1.0 %, max Δu'v' to the
// target <= 0.002. Extracting the five pictures (and the flat field) of
// 2048 x 1152 <= 1 s on one core (cpu_s_per_extraction), the process's peak
// memory <= 200 MB (process_max_rss_MB: taking the pictures included).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "bench/support/CpuTime.h"
#include "bench/support/PassCounters.h"
#include "bench/support/PeakMemory.h"
#include "calibration/Patterns.h"
#include "calibration/Solver.h"
#include "calibration/Uniformity.h"
#include "calibration/pictures/Extraction.h"
#include "tools/wallctl/SimulatedCamera.h"
#include "tools/wallctl/WallLayout.h"

namespace {

using calibration::Xyz;
using formats::kModulesPerCabinet;

constexpr int kColumns = wallctl::kDefaultCabinetColumns;
constexpr char kFolder[] = "extraction-bench-pictures";
constexpr double kMegabyte = 1024.0 * 1024.0;
constexpr double kPercent = 100;

const sim::Wall& DefaultWall() {
  static const sim::Wall wall = [] {
    sim::Wall w;
    w.reset(sim::WallSettings{});
    return w;
  }();
  return wall;
}

int Cabinets() { return DefaultWall().cabinetCount(); }

// The pictures, taken once for every benchmark of the run.
const std::string& Pictures() {
  static const std::string error =
      wallctl::TakePictures(DefaultWall(), sim::CameraSettings{}, Cabinets(), kColumns, kFolder, pictures::PictureFormat::Tiff)
          .error;
  return error;
}

Xyz TrueLight(const calibration::ModuleId& id, const calibration::PatternDrive& d) {
  const sim::Xyz l = DefaultWall().emitted(id.cabinet, id.module, {d.red, d.green, d.blue});
  return {l.X, l.Y, l.Z};
}

void ExtractAgainstTrueLight(benchmark::State& state) {
  if (!Pictures().empty()) {
    state.SkipWithError(Pictures().c_str());
    return;
  }
  pictures::Extraction extraction;
  double cpu = 0;
  for (auto _ : state) {
    const double start = benchsupport::ProcessCpuSeconds();
    extraction = pictures::ExtractFolder(kFolder, {Cabinets(), kColumns});
    cpu += benchsupport::ProcessCpuSeconds() - start;
    benchmark::DoNotOptimize(extraction);
  }
  if (!extraction.ok()) {
    state.SkipWithError(extraction.error.c_str());
    return;
  }
  double sum = 0, largest = 0, dx = 0, dy = 0;
  int readings = 0, damaged = 0;
  for (const pictures::ModuleReading& m : extraction.modules) {
    damaged += m.damage.empty() ? 0 : 1;
    for (const calibration::Pattern& p : calibration::kPatterns) {
      const Xyz truth = TrueLight(m.id, p.drive);
      const Xyz& read = m.readings.*p.reading;
      const double error = std::abs(read.Y / truth.Y - 1);
      sum += error;
      largest = std::max(largest, error);
      const calibration::Chromaticity t = calibration::ToChromaticity(truth), r = calibration::ToChromaticity(read);
      dx = std::max(dx, std::abs(t.x - r.x));
      dy = std::max(dy, std::abs(t.y - r.y));
      ++readings;
    }
  }
  state.counters["mean_luminance_error_percent"] = kPercent * sum / std::max(1, readings);
  state.counters["max_luminance_error_percent"] = kPercent * largest;
  state.counters["max_dx"] = dx;
  state.counters["max_dy"] = dy;
  state.counters["damaged_modules"] = damaged;
  state.counters["cpu_s_per_extraction"] = cpu / static_cast<double>(state.iterations());
  state.counters["pixels_per_module"] = extraction.wall.pixelsPerModule;
  benchsupport::ReportMaxRss(state, kMegabyte);
}
BENCHMARK(ExtractAgainstTrueLight)->Unit(benchmark::kMillisecond)->Iterations(3);

// Solving from the extracted readings; the counters give the wall's true
// white before and after.
void CalibrateFromPictures(benchmark::State& state) {
  if (!Pictures().empty()) {
    state.SkipWithError(Pictures().c_str());
    return;
  }
  const pictures::Extraction extraction = pictures::ExtractFolder(kFolder, {Cabinets(), kColumns});
  if (!extraction.ok()) {
    state.SkipWithError(extraction.error.c_str());
    return;
  }
  // A fresh wall shows gains 127 everywhere: the pictures were taken at them.
  std::vector<calibration::ModuleInput> inputs;
  for (const pictures::ModuleReading& m : extraction.modules) inputs.push_back({m.id, m.readings});
  calibration::Solution solution;
  for (auto _ : state) {
    solution = calibration::Solve(inputs);
    benchmark::DoNotOptimize(solution);
  }
  if (!solution.ok()) {
    state.SkipWithError(solution.error.c_str());
    return;
  }
  std::vector<Xyz> before, after;
  for (const calibration::ModuleResult& m : solution.modules) {
    before.push_back(TrueLight(m.id, calibration::kPatterns[0].drive));
    // The light is linear in each primary's gain.
    Xyz white;
    const double shares[3] = {m.gains.red / double(formats::kMaxGain), m.gains.green / double(formats::kMaxGain),
                              m.gains.blue / double(formats::kMaxGain)};
    for (std::size_t p = 1; p < calibration::kPatterns.size(); ++p) {
      const Xyz primary = TrueLight(m.id, calibration::kPatterns[p].drive);
      white = {white.X + shares[p - 1] * primary.X, white.Y + shares[p - 1] * primary.Y,
               white.Z + shares[p - 1] * primary.Z};
    }
    after.push_back(white);
  }
  const std::vector<calibration::NeighbourPair> neighbours = wallctl::NeighbourPairs(Cabinets(), kColumns);
  const calibration::UniformityReport b = calibration::MeasureUniformity(before, solution.target.xyz, neighbours);
  const calibration::UniformityReport a = calibration::MeasureUniformity(after, solution.target.xyz, neighbours);
  benchsupport::ReportPass(state, b, a, a.meanLuminance / solution.target.reachableLuminance, "");
  state.SetLabel("pictures, default camera");
}
BENCHMARK(CalibrateFromPictures)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
