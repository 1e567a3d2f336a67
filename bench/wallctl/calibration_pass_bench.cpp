// One calibration pass on the simulated wall (96 cabinets of 24 modules,
// default spread, seed 1), in virtual time, through the same steps as
// `wallctl calibrate`: the colorimeter reads the wall, the solver works out
// the gains, the pages that change are written through Lumitrim's gain page
// write, and the colorimeter reads the wall again.
//
// Targets, exact instrument: white luminance (max - min) / mean from >= 8 %
// before to <= 1.0 % after; max Δu'v' to the target <= 0.002; max Δu'v'
// between neighbours <= 0.002; mean luminance >= 98 % of the highest every
// module reaches. Default instrument noise: std / mean <= 0.5 %, max Δu'v'
// <= 0.003; the *_floor counters are what an exact instrument leaves (the
// 7-bit gain steps). A second pass to the same target writes only the pages
// of modules that the deadband does not keep;
// restoring a backup after one cabinet's gains changed waits <= 1/50 of the
// full restore. Solving 2,304 modules: the SolveSimulatedWall time.
//
// The demo's calibration (scripts/demo.sh): the default instrument, every
// pattern the mean of 16 readings, the true light after: (max - min) / mean
// <= 1.0 %, max Δu'v' to the target <= 0.002. A second pass to the same
// target with fresh readings writes <= 5 % of the pages and leaves no figure
// of the true light worse.
//
// A calibration stopped part way and run again with the same readings ends
// as one uninterrupted run: the true light's (max - min) / mean within 0.05 %
// of it, and no figure worse than before.
//
// For comparison: a published camera-based point-by-point correction took
// an LED screen's luminance non-uniformity from 7.8 % to 1.2 %.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/support/PassCounters.h"
#include "calibration/Solver.h"
#include "calibration/Uniformity.h"
#include "lumitrim/LumitrimPort.h"
#include "lumitrim/PagePlan.h"
#include "lumitrim/ProcedureWaits.h"
#include "platform/Clock.h"
#include "sim/Colorimeter.h"
#include "sim/SimulatedWall.h"
#include "sim/Trace.h"
#include "tools/wallctl/WallLayout.h"

namespace {

constexpr int kCabinets = 96;
constexpr int kChangedCabinet = 41;
constexpr int kDemoRepeat = 16;
constexpr double kGainPages = kCabinets * 12;

// Every module's readings of the patterns, in the table's order: the mean
// of `repeat` readings each, numbered on from the wall's count as
// `wallctl measure --repeat` takes them.
std::vector<calibration::Readings> Read(const sim::InstrumentNoise& noise, int repeat = 1) {
  std::vector<sim::Drive> drives;
  for (const calibration::Pattern& p : calibration::kPatterns) {
    drives.push_back({p.drive.red, p.drive.green, p.drive.blue});
  }
  std::vector<calibration::Readings> readings(static_cast<std::size_t>(kCabinets * sim::kModulesPerCabinet));
  sim::InstrumentNoise instrument = noise;
  for (int pass = 0; pass < repeat; ++pass) {
    instrument.firstReading = sim::TheWall().readingsTaken();
    const auto taken = sim::MeasureWall(sim::TheWall(), kCabinets, drives, instrument);
    sim::TheWall().countReadings(taken.size() * drives.size());
    for (std::size_t i = 0; i < taken.size(); ++i) {
      for (std::size_t p = 0; p < calibration::kPatterns.size(); ++p) {
        calibration::Xyz& mean = readings[i].*calibration::kPatterns[p].reading;
        mean.X += taken[i][p].X / repeat;
        mean.Y += taken[i][p].Y / repeat;
        mean.Z += taken[i][p].Z / repeat;
      }
    }
  }
  return readings;
}

std::vector<calibration::Xyz> Whites(const std::vector<calibration::Readings>& readings) {
  std::vector<calibration::Xyz> whites;
  for (const auto& r : readings) whites.push_back(r.white);
  return whites;
}

std::vector<calibration::ModuleInput> Inputs(const std::vector<calibration::Readings>& readings,
                                             const lumitrim::WallModuleGains& gains) {
  std::vector<calibration::ModuleInput> inputs;
  for (std::size_t i = 0; i < readings.size(); ++i) {
    const int cabinet = static_cast<int>(i) / sim::kModulesPerCabinet;
    const int module = static_cast<int>(i) % sim::kModulesPerCabinet;
    const auto& g = gains[static_cast<std::size_t>(cabinet)][static_cast<std::size_t>(module)];
    inputs.push_back({{cabinet, module}, readings[i], g});
  }
  return inputs;
}

lumitrim::WallModuleGains Wanted(const calibration::Solution& solution, lumitrim::WallModuleGains gains) {
  for (const auto& m : solution.modules) {
    gains[static_cast<std::size_t>(m.id.cabinet)][static_cast<std::size_t>(m.id.module)] = m.gains;
  }
  return gains;
}

struct Pass {
  std::string error;
  calibration::UniformityReport before, after;
  double meanOverReachable = 0;
  std::size_t pagesWritten = 0;
  std::size_t pagesWrittenAgain = 0;  // the second pass
  std::size_t pagesThatChangedAgain = 0;
};

Pass Failed(const std::string& error) {
  Pass pass;
  pass.error = error;
  return pass;
}

// Measures, solves and writes once on a fresh wall; then once more.
Pass CalibrationPass(LumitrimPort& port, const sim::InstrumentNoise& noise) {
  sim::TheWall().reset({});
  port.isCabinetConnectionOpen();
  Pass pass;
  // The wall's true light before, as an exact instrument sees it.
  const auto truth = Read(sim::kExactInstrument);
  const auto readings = Read(noise);
  const lumitrim::WallModuleGains present = lumitrim::ReadWallGains(port, kCabinets);
  const calibration::Solution s = calibration::Solve(Inputs(readings, present));
  if (!s.ok()) return Failed(s.error);
  calibration::SolverOptions atTarget;
  atTarget.white = s.target.white;
  const double reachable = calibration::Solve(Inputs(truth, present), atTarget).target.reachableLuminance;
  const auto plan = lumitrim::PagesThatDiffer(present, Wanted(s, present));
  pass.pagesWritten = plan.size();
  if (!lumitrim::WritePages(port, plan).empty()) return Failed("a written page read back otherwise");

  const auto neighbours = wallctl::NeighbourPairs(kCabinets, wallctl::kDefaultCabinetColumns);
  pass.before = calibration::MeasureUniformity(Whites(truth), s.target.xyz, neighbours);
  pass.after = calibration::MeasureUniformity(Whites(Read(sim::kExactInstrument)), s.target.xyz, neighbours);
  pass.meanOverReachable = pass.after.meanLuminance / reachable;

  // The second pass: a fresh look with the instrument, to the first pass's
  // target, the pages that change.
  sim::InstrumentNoise again = noise;
  again.seed += 1;
  const auto now = lumitrim::ReadWallGains(port, kCabinets);
  calibration::SolverOptions sameTarget = atTarget;
  sameTarget.luminance = s.target.luminance;
  const calibration::Solution second = calibration::Solve(Inputs(Read(again), now), sameTarget);
  if (!second.ok()) return Failed(second.error);
  const auto secondPlan = lumitrim::PagesThatDiffer(now, Wanted(second, now));
  int storesBefore = 0, storesAfter = 0;
  for (int c = 0; c < kCabinets; ++c) storesBefore += sim::TheWall().cabinet(c).storesAccepted();
  if (!lumitrim::WritePages(port, secondPlan).empty()) return Failed("a written page read back otherwise");
  for (int c = 0; c < kCabinets; ++c) storesAfter += sim::TheWall().cabinet(c).storesAccepted();
  pass.pagesWrittenAgain = static_cast<std::size_t>(storesAfter - storesBefore);
  pass.pagesThatChangedAgain = secondPlan.size();
  return pass;
}

void Report(benchmark::State& state, const Pass& pass, const std::string& suffix) {
  benchsupport::ReportPass(state, pass.before, pass.after, pass.meanOverReachable, suffix);
  state.counters["pages_first_pass" + suffix] = static_cast<double>(pass.pagesWritten);
  state.counters["pages_second_pass" + suffix] = static_cast<double>(pass.pagesWrittenAgain);
  state.counters["pages_changed_second_pass" + suffix] = static_cast<double>(pass.pagesThatChangedAgain);
}

// The whole pass in virtual time; arg 0: exact instrument, 1: default noise.
void CalibrateSimulatedWall(benchmark::State& state) {
  platform::SetVirtualTime(true);
  const bool noisy = state.range(0) != 0;
  const sim::InstrumentNoise noise = noisy ? sim::InstrumentNoise{} : sim::kExactInstrument;
  LumitrimPort port;
  Pass pass;
  for (auto _ : state) {
    pass = CalibrationPass(port, noise);
    benchmark::DoNotOptimize(pass);
  }
  const Pass floor = noisy ? CalibrationPass(port, sim::kExactInstrument) : Pass{};
  benchsupport::ReportPasses(state, pass, floor, noisy, Report);
}
BENCHMARK(CalibrateSimulatedWall)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

struct DemoPass {
  std::string error;
  calibration::UniformityReport first, second;  // the true light after each pass
  std::size_t pagesFirst = 0, pagesSecond = 0;
};

DemoPass DemoFailed(const std::string& error) {
  DemoPass pass;
  pass.error = error;
  return pass;
}

// Solves from the readings at the gains the wall holds and writes the pages
// that change; the solution, or an error.
calibration::Solution SolveAndWrite(LumitrimPort& port, const calibration::SolverOptions& options,
                                    std::size_t* pages) {
  const auto present = lumitrim::ReadWallGains(port, kCabinets);
  const calibration::Solution s = calibration::Solve(Inputs(Read({}, kDemoRepeat), present), options);
  if (!s.ok()) return s;
  const auto plan = lumitrim::PagesThatDiffer(present, Wanted(s, present));
  *pages = plan.size();
  calibration::Solution failed;
  failed.error = "a written page read back otherwise";
  return lumitrim::WritePages(port, plan).empty() ? s : failed;
}

// The demo: a fresh wall calibrated from the mean of 16 readings, then a
// second pass to the first one's target.
DemoPass DemoCalibration(LumitrimPort& port) {
  sim::TheWall().reset({});
  port.isCabinetConnectionOpen();
  DemoPass pass;
  const calibration::Solution first = SolveAndWrite(port, {}, &pass.pagesFirst);
  if (!first.ok()) return DemoFailed(first.error);
  const auto neighbours = wallctl::NeighbourPairs(kCabinets, wallctl::kDefaultCabinetColumns);
  pass.first = calibration::MeasureUniformity(Whites(Read(sim::kExactInstrument)), first.target.xyz, neighbours);
  calibration::SolverOptions again;
  again.white = first.target.white;
  again.luminance = first.target.luminance;
  const calibration::Solution second = SolveAndWrite(port, again, &pass.pagesSecond);
  if (!second.ok()) return DemoFailed(second.error);
  pass.second = calibration::MeasureUniformity(Whites(Read(sim::kExactInstrument)), first.target.xyz, neighbours);
  return pass;
}

void CalibrateLikeTheDemo(benchmark::State& state) {
  platform::SetVirtualTime(true);
  LumitrimPort port;
  DemoPass pass;
  for (auto _ : state) {
    pass = DemoCalibration(port);
    benchmark::DoNotOptimize(pass);
  }
  if (!pass.error.empty()) {
    state.SkipWithError(pass.error.c_str());
    return;
  }
  const calibration::UniformityReport& a = pass.first;
  const calibration::UniformityReport& b = pass.second;
  state.counters["range_after"] = a.luminanceRange;
  state.counters["max_duv"] = a.maxDeltaUv;
  state.counters["std_over_mean"] = a.luminanceDeviation;
  state.counters["max_neighbour_duv"] = a.maxNeighbourDeltaUv;
  state.counters["second_range_after"] = b.luminanceRange;
  state.counters["second_max_duv"] = b.maxDeltaUv;
  state.counters["second_max_neighbour_duv"] = b.maxNeighbourDeltaUv;
  state.counters["pages_first_pass"] = static_cast<double>(pass.pagesFirst);
  state.counters["pages_second_pass"] = static_cast<double>(pass.pagesSecond);
  state.counters["second_pass_share"] = static_cast<double>(pass.pagesSecond) / kGainPages;
  // 1 when the second pass left every figure of the true light as good.
  state.counters["second_not_worse"] = b.luminanceRange <= a.luminanceRange && b.maxDeltaUv <= a.maxDeltaUv &&
                                       b.luminanceDeviation <= a.luminanceDeviation &&
                                       b.maxNeighbourDeltaUv <= a.maxNeighbourDeltaUv;
  state.SetLabel("default noise, mean of 16");
}
BENCHMARK(CalibrateLikeTheDemo)->Unit(benchmark::kMillisecond)->Iterations(1);

// A calibration stopped part way (as by Ctrl-C, after `stopAfter` pages
// asked for) and run again with the same readings: solved from the gains
// they were taken at, against the gains the wall holds now, to the first
// run's target, as `wallctl calibrate` does on a re-run. Beside it the same
// readings written in one uninterrupted run.
int gPagesBeforeStop = 0;
bool StopWhenCounted() { return gPagesBeforeStop-- <= 0; }

struct RerunPass {
  std::string error;
  calibration::UniformityReport before, uninterrupted, rerun;
  std::size_t pagesStopped = 0, pagesRerun = 0, pagesPlanned = 0;
};

std::vector<calibration::ModuleInput> InputsAt(const std::vector<calibration::Readings>& readings,
                                               const lumitrim::WallModuleGains& takenAt,
                                               const lumitrim::WallModuleGains& present) {
  std::vector<calibration::ModuleInput> inputs = Inputs(readings, takenAt);
  for (calibration::ModuleInput& m : inputs) {
    m.present = present[static_cast<std::size_t>(m.id.cabinet)][static_cast<std::size_t>(m.id.module)];
  }
  return inputs;
}

RerunPass InterruptedThenRerun(LumitrimPort& port, int stopAfter) {
  RerunPass pass;
  const auto neighbours = wallctl::NeighbourPairs(kCabinets, wallctl::kDefaultCabinetColumns);
  std::vector<calibration::Readings> readings;
  calibration::Solution first;
  // Both runs start from the same fresh wall and read it alike: the
  // instrument's noise is numbered from the wall's reading count.
  for (const bool stopped : {false, true}) {
    sim::TheWall().reset({});
    port.isCabinetConnectionOpen();
    readings = Read({}, kDemoRepeat);
    const auto takenAt = lumitrim::ReadWallGains(port, kCabinets);
    first = calibration::Solve(Inputs(readings, takenAt));
    if (!first.ok()) {
      pass.error = first.error;
      return pass;
    }
    if (!stopped) {
      pass.before = calibration::MeasureUniformity(Whites(Read(sim::kExactInstrument)), first.target.xyz, neighbours);
    }
    const auto plan = lumitrim::PagesThatDiffer(takenAt, Wanted(first, takenAt));
    pass.pagesPlanned = plan.size();
    gPagesBeforeStop = stopAfter;
    const lumitrim::PlanWriteResult written =
        lumitrim::WritePlan(port, plan, lumitrim::WriteOrder::SideBySide, stopped ? &StopWhenCounted : nullptr);
    if (!written.mismatches.empty()) {
      pass.error = "a written page read back otherwise";
      return pass;
    }
    if (!stopped) {
      pass.uninterrupted =
          calibration::MeasureUniformity(Whites(Read(sim::kExactInstrument)), first.target.xyz, neighbours);
      continue;
    }
    for (const lumitrim::CabinetWritten& c : written.cabinets) pass.pagesStopped += c.pagesStored.size();
    calibration::SolverOptions sameTarget;
    sameTarget.white = first.target.white;
    sameTarget.luminance = first.target.luminance;
    const auto now = lumitrim::ReadWallGains(port, kCabinets);
    const calibration::Solution again = calibration::Solve(InputsAt(readings, takenAt, now), sameTarget);
    if (!again.ok()) {
      pass.error = again.error;
      return pass;
    }
    const auto rest = lumitrim::PagesThatDiffer(now, Wanted(again, now));
    pass.pagesRerun = rest.size();
    if (!lumitrim::WritePlan(port, rest, lumitrim::WriteOrder::SideBySide).mismatches.empty()) {
      pass.error = "a written page read back otherwise";
      return pass;
    }
    pass.rerun = calibration::MeasureUniformity(Whites(Read(sim::kExactInstrument)), first.target.xyz, neighbours);
  }
  return pass;
}

// Arg: the pages asked for before the stop.
void CalibrateInterruptedThenRerun(benchmark::State& state) {
  platform::SetVirtualTime(true);
  LumitrimPort port;
  RerunPass pass;
  for (auto _ : state) {
    pass = InterruptedThenRerun(port, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(pass);
  }
  if (!pass.error.empty()) {
    state.SkipWithError(pass.error.c_str());
    return;
  }
  state.counters["range_before"] = pass.before.luminanceRange;
  state.counters["range_uninterrupted"] = pass.uninterrupted.luminanceRange;
  state.counters["range_rerun"] = pass.rerun.luminanceRange;
  state.counters["max_duv_uninterrupted"] = pass.uninterrupted.maxDeltaUv;
  state.counters["max_duv_rerun"] = pass.rerun.maxDeltaUv;
  state.counters["range_difference"] = pass.rerun.luminanceRange - pass.uninterrupted.luminanceRange;
  state.counters["pages_planned"] = static_cast<double>(pass.pagesPlanned);
  state.counters["pages_before_stop"] = static_cast<double>(pass.pagesStopped);
  state.counters["pages_rerun"] = static_cast<double>(pass.pagesRerun);
  // 1 when the re-run left no figure of the true light worse than before.
  state.counters["rerun_not_worse_than_before"] = pass.rerun.luminanceRange <= pass.before.luminanceRange &&
                                                  pass.rerun.maxDeltaUv <= pass.before.maxDeltaUv;
}
BENCHMARK(CalibrateInterruptedThenRerun)->Arg(100)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Solving the 2,304 modules of the simulated wall, read by the default
// instrument.
void SolveSimulatedWall(benchmark::State& state) {
  platform::SetVirtualTime(true);
  sim::TheWall().reset({});
  LumitrimPort port;
  port.isCabinetConnectionOpen();
  const auto inputs = Inputs(Read({}), lumitrim::ReadWallGains(port, kCabinets));
  for (auto _ : state) {
    calibration::Solution s = calibration::Solve(inputs);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(SolveSimulatedWall)->Unit(benchmark::kMillisecond);

// `wallctl restore` after one cabinet's gains were changed: the waits of the
// pages that differ against the full restore's.
void RestoreOneCabinet(benchmark::State& state) {
  platform::SetVirtualTime(true);
  LumitrimPort port;
  long long waits = 0;
  std::size_t pages = 0;
  for (auto _ : state) {
    sim::TheWall().reset({});
    port.isCabinetConnectionOpen();
    const lumitrim::WallModuleGains kept = lumitrim::ReadWallGains(port, kCabinets);
    port.Lumitrim(kChangedCabinet, 10, 20, 30);
    const auto plan = lumitrim::PagesThatDiffer(lumitrim::ReadWallGains(port, kCabinets), kept);
    sim::TheWall().clearTrace();
    if (!lumitrim::WritePages(port, plan).empty()) state.SkipWithError("a restored page read back otherwise");
    waits = 0;
    for (const sim::Access& entry : sim::TheWall().trace()) waits += entry.kind == sim::AccessKind::Wait ? entry.value : 0;
    pages = plan.size();
  }
  state.counters["pages_written"] = static_cast<double>(pages);
  state.counters["waits_ms"] = static_cast<double>(waits);
  state.counters["full_restore_ms"] = static_cast<double>(lumitrim::FlashRestoreWaits());
  state.counters["share_of_full_restore"] = static_cast<double>(waits) / static_cast<double>(lumitrim::FlashRestoreWaits());
}
BENCHMARK(RestoreOneCabinet)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
