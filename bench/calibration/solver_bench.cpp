// One calibration pass on the default wall (96 cabinets of 24 modules), with
// a wall made here from a seeded generator with the spread of real modules:
// measure at gains 127, solve, and compare the wall's true white before and
// after.
//
// Targets, exact instrument: white luminance (max - min) / mean from >= 8 %
// before to <= 1.0 % after; max Δu'v' to the target <= 0.002; max Δu'v'
// between neighbours <= 0.002; mean luminance >= 98 % of the highest every
// module reaches. Default instrument noise: std / mean <= 0.5 %, max Δu'v'
// <= 0.003. Solving 2,304 modules <= 5 ms. The *_floor counters are what a
// perfect instrument leaves (the 7-bit gain steps). Heap allocations per
// module solved: 0 (a solve takes the same few whatever the wall's size).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "bench/support/AllocationCounter.h"
#include "bench/support/PassCounters.h"
#include "calibration/Solver.h"
#include "calibration/Uniformity.h"

namespace {

using calibration::Chromaticity;
using calibration::Gains;
using calibration::ModuleInput;
using calibration::NeighbourPair;
using calibration::Xyz;

constexpr int kCabinetColumns = 12;
constexpr int kCabinetRows = 8;
constexpr int kModuleColumns = 4;  // modules numbered row by row
constexpr int kModuleRows = 6;
using formats::kModulesPerCabinet;
static_assert(kModuleColumns * kModuleRows == kModulesPerCabinet);
constexpr int kCabinets = kCabinetColumns * kCabinetRows;
constexpr int kWallColumns = kCabinetColumns * kModuleColumns;
constexpr int kWallRows = kCabinetRows * kModuleRows;

// Typical LED primaries (xy, cd/m² at full drive and gain 127).
struct Primary {
  Chromaticity xy;
  double luminance;
};
constexpr Primary kTypical[3] = {{{0.690, 0.305}, 250}, {{0.170, 0.700}, 680}, {{0.135, 0.055}, 70}};

constexpr double kModuleSpread = 0.03;    // luminance, per module and primary
constexpr double kBatchSpread = 0.02;     // luminance, per cabinet and primary
constexpr double kColourSpread = 0.0015;  // x and y, per module and primary
constexpr double kNoiseLuminance = 0.002;
constexpr double kNoiseChromaticity = 0.0003;

// Red lies next to the spectrum locus: a spread or a noisy reading must not
// carry it off the diagram (x + y > 1 would be a negative Z).
Chromaticity OnDiagram(double x, double y) { return {x, std::min(y, 0.999 - x)}; }

struct Module {
  int cabinet;
  int module;
  Xyz primaries[3];
};

Xyz Scaled(const Xyz& v, double f) { return {v.X * f, v.Y * f, v.Z * f}; }
Xyz Plus(const Xyz& a, const Xyz& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }

Xyz WhiteAt(const Module& m, const Gains& g) {
  const int gains[3] = {g.red, g.green, g.blue};
  Xyz white;
  for (int c = 0; c < 3; ++c) white = Plus(white, Scaled(m.primaries[c], gains[c] / 127.0));
  return white;
}

// Module index on the wall from its place: cabinets row by row, modules row
// by row inside a cabinet.
int IndexAt(int column, int row) {
  const int cabinet = (row / kModuleRows) * kCabinetColumns + column / kModuleColumns;
  return cabinet * kModulesPerCabinet + (row % kModuleRows) * kModuleColumns + column % kModuleColumns;
}

std::vector<NeighbourPair> Neighbours() {
  std::vector<NeighbourPair> pairs;
  for (int row = 0; row < kWallRows; ++row) {
    for (int column = 0; column < kWallColumns; ++column) {
      const auto here = static_cast<std::size_t>(IndexAt(column, row));
      if (column + 1 < kWallColumns) pairs.emplace_back(here, static_cast<std::size_t>(IndexAt(column + 1, row)));
      if (row + 1 < kWallRows) pairs.emplace_back(here, static_cast<std::size_t>(IndexAt(column, row + 1)));
    }
  }
  return pairs;
}

std::vector<Module> DefaultWall(unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<double> unit(0.0, 1.0);
  std::vector<Module> wall;
  for (int cabinet = 0; cabinet < kCabinets; ++cabinet) {
    double batch[3];
    for (double& b : batch) b = 1 + kBatchSpread * unit(random);
    for (int module = 0; module < kModulesPerCabinet; ++module) {
      Module m{cabinet, module, {}};
      for (int c = 0; c < 3; ++c) {
        const double x = kTypical[c].xy.x + kColourSpread * unit(random);
        const double y = kTypical[c].xy.y + kColourSpread * unit(random);
        const double luminance = kTypical[c].luminance * batch[c] * (1 + kModuleSpread * unit(random));
        m.primaries[c] = calibration::FromChromaticity(OnDiagram(x, y), luminance);
      }
      wall.push_back(m);
    }
  }
  return wall;
}

class Instrument {
 public:
  Instrument(bool noisy, unsigned seed) : noisy_(noisy), random_(seed) {}

  Xyz Read(const Xyz& truth) {
    if (!noisy_) return truth;
    const Chromaticity xy = calibration::ToChromaticity(truth);
    const double x = xy.x + kNoiseChromaticity * unit_(random_);
    const double y = xy.y + kNoiseChromaticity * unit_(random_);
    return calibration::FromChromaticity(OnDiagram(x, y), truth.Y * (1 + kNoiseLuminance * unit_(random_)));
  }

 private:
  bool noisy_;
  std::mt19937 random_;
  std::normal_distribution<double> unit_{0.0, 1.0};
};

std::vector<ModuleInput> Measure(const std::vector<Module>& wall, Instrument& instrument) {
  const Gains full{127, 127, 127};
  std::vector<ModuleInput> inputs;
  for (const Module& m : wall) {
    ModuleInput in;
    in.id = {m.cabinet, m.module};
    in.gains = full;
    in.readings.white = instrument.Read(WhiteAt(m, full));
    in.readings.red = instrument.Read(m.primaries[0]);
    in.readings.green = instrument.Read(m.primaries[1]);
    in.readings.blue = instrument.Read(m.primaries[2]);
    inputs.push_back(in);
  }
  return inputs;
}

struct Pass {
  std::string error;
  calibration::UniformityReport before;
  calibration::UniformityReport after;
  double meanOverReachable = 0;
};

// Measures, solves, and reports the wall's true white before and after.
Pass CalibrationPass(const std::vector<Module>& wall, bool noisy) {
  Instrument instrument(noisy, 7);
  const std::vector<ModuleInput> inputs = Measure(wall, instrument);
  const calibration::Solution s = calibration::Solve(inputs);
  if (!s.ok()) return {s.error, {}, {}, 0};
  std::vector<Xyz> before;
  std::vector<Xyz> after;
  for (std::size_t i = 0; i < wall.size(); ++i) {
    before.push_back(WhiteAt(wall[i], {127, 127, 127}));
    after.push_back(WhiteAt(wall[i], s.modules[i].gains));
  }
  // What every module truly reaches at the chromaticity aimed at.
  Instrument exact(false, 0);
  calibration::SolverOptions atTarget;
  atTarget.white = s.target.white;
  const double reachable = calibration::Solve(Measure(wall, exact), atTarget).target.reachableLuminance;

  const std::vector<NeighbourPair> neighbours = Neighbours();
  Pass pass{{},
            calibration::MeasureUniformity(before, s.target.xyz, neighbours),
            calibration::MeasureUniformity(after, s.target.xyz, neighbours), 0};
  pass.meanOverReachable = pass.after.meanLuminance / reachable;
  return pass;
}

void Report(benchmark::State& state, const Pass& pass, const char* suffix) {
  benchsupport::ReportPass(state, pass.before, pass.after, pass.meanOverReachable, suffix);
}

// Solving the whole wall; the counters give the pass's figures.
void SolveWall(benchmark::State& state) {
  const bool noisy = state.range(0) != 0;
  const std::vector<Module> wall = DefaultWall(2026);
  Instrument instrument(noisy, 7);
  const std::vector<ModuleInput> inputs = Measure(wall, instrument);
  for (auto _ : state) {
    calibration::Solution s = calibration::Solve(inputs);
    benchmark::DoNotOptimize(s);
  }
  const Pass pass = CalibrationPass(wall, noisy);
  const Pass floor = CalibrationPass(wall, false);
  benchsupport::ReportPasses(state, pass, floor, noisy, Report);
}
BENCHMARK(SolveWall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

long long AllocationsOfSolve(const std::vector<ModuleInput>& inputs) {
  const long long before = benchsupport::allocations.load();
  calibration::Solution s = calibration::Solve(inputs);
  benchmark::DoNotOptimize(s);
  return benchsupport::allocations.load() - before;
}

// Heap allocations of a solve of the default wall, and what each module
// beyond one cabinet adds (the inner loop's share: 0).
void SolveAllocations(benchmark::State& state) {
  Instrument instrument(true, 7);
  const std::vector<ModuleInput> wall = Measure(DefaultWall(2026), instrument);
  const std::vector<ModuleInput> cabinet(wall.begin(), wall.begin() + kModulesPerCabinet);
  long long perSolve = 0;
  long long perCabinet = 0;
  for (auto _ : state) {
    perSolve = AllocationsOfSolve(wall);
    perCabinet = AllocationsOfSolve(cabinet);
  }
  state.counters["allocations_per_solve"] = static_cast<double>(perSolve);
  state.counters["allocations_per_module"] =
      static_cast<double>(perSolve - perCabinet) / static_cast<double>(wall.size() - cabinet.size());
}
BENCHMARK(SolveAllocations)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
