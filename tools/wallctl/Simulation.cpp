/*
 * Ties wallctl to the one simulated wall, sim::TheWall(), and holds the jobs that reset it and
 * report on it. Begin brings that wall to the state in its file, or sets up a new one, and End
 * writes it back; what a job changes in between is lost unless End follows. Measure, ShownGains,
 * TraceLines and the timing functions all work on this shared wall, so it must be loaded or reset
 * before them. SimResetJob needs no Begin, as it replaces the whole state, and SimStatusJob never
 * calls End.
 */
#include "tools/wallctl/Simulation.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>

#include "platform/Files.h"
#include "sim/Colorimeter.h"
#include "sim/SimulatedWall.h"
#include "sim/Trace.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/KeptLayout.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"

namespace wallctl::simulation {
namespace {

constexpr double kNsPerMs = 1e6;

// To the nearest ms: 1,499,999 ns gives 1 and 1,500,000 ns gives 2.
long long WholeMs(long long ns) { return std::llround(static_cast<double>(ns) / kNsPerMs); }

// A wall that wallctl sets up holds its cabinets and EEPROM busy in their
// cycles, as the hardware does, so that a job that does not wait them out
// shows it.
sim::WallSettings NewWallSettings() {
  sim::WallSettings settings;
  settings.busyCycles = true;
  return settings;
}

}  // namespace

bool Built() { return true; }

void Begin(const std::string& stateFile, bool trace) {
  sim::Wall& wall = sim::TheWall();
  // Found out before the job: its changes could not be kept afterwards.
  if (platform::FolderExists(stateFile)) {
    throw JobError(ExitCode::Usage, "--wall " + stateFile + " is a folder; give the state file of the simulated wall");
  }
  // Only a missing file leads to a new wall. One that exists but does not load stops the job,
  // since going on would let End overwrite it with a fresh state.
  if (platform::FileExists(stateFile)) {
    if (!wall.load(stateFile)) {
      throw Failure("the simulated wall's state file " + stateFile +
                    " cannot be read; remove it or set up a new wall with 'wallctl sim reset'");
    }
  } else {
    wall.reset(NewWallSettings());
  }
  // Cleared after the load or reset, so that TraceLines tells this job's transfers alone.
  wall.clearTrace();
  wall.setTracing(trace);
}

void End(const std::string& stateFile) {
  if (!sim::TheWall().save(stateFile)) {
    throw Failure("the simulated wall's state cannot be saved to " + stateFile);
  }
}

// Measures the requested cabinets with the simulated instrument, averaging the passes. The
// result's modules, the readings and the drives are matched by index alone, so the order in which
// each is built matters.
measurements::Measurements Measure(const MeasureRequest& request) {
  sim::Wall& wall = sim::TheWall();
  const sim::InstrumentNoise defaults;
  // `noise` scales the default spreads: 1 keeps them, 0 gives readings without noise.
  sim::InstrumentNoise instrument{request.seed, defaults.luminanceSigma * request.noise,
                                  defaults.chromaSigma * request.noise};
  // The simulated wall keeps its own drive and XYZ types.
  std::vector<sim::Drive> drives;
  for (const calibration::Pattern& p : calibration::kPatterns) {
    drives.push_back({p.drive.red, p.drive.green, p.drive.blue});
  }
  std::vector<int> cabinets;
  // IDs the wall does not have are dropped without an error. The order is kept, and the request
  // must be ascending: back() below is taken as the highest ID, and binary_search needs sorted
  // input.
  std::copy_if(request.cabinets.begin(), request.cabinets.end(), std::back_inserter(cabinets),
               [&](int c) { return c >= 0 && c < wall.cabinetCount(); });

  measurements::Measurements result;
  // The count reaches up to the highest cabinet measured, and the gaps below it go to leftOut:
  // measuring 0 and 2 gives a count of 3 with 1 left out. With nothing to measure, both stay
  // empty.
  result.wall.cabinetCount = cabinets.empty() ? 0 : cabinets.back() + 1;
  for (int c = 0; c < result.wall.cabinetCount; ++c) {
    if (!std::binary_search(cabinets.begin(), cabinets.end(), c)) result.wall.leftOut.push_back(c);
  }
  for (const int c : cabinets) {
    // Cabinet by cabinet, and module by module within each: entry i must be the module that
    // readings[i] belongs to.
    for (int module = 0; module < sim::kModulesPerCabinet; ++module) result.modules.push_back({{c, module}, {}, {}});
  }
  // Each pass reads the whole wall once more; the file keeps the mean.
  const int passes = std::max(request.repeat, 1);
  for (int pass = 0; pass < passes; ++pass) {
    // Taken anew in each pass: countReadings moves the wall's count on by modules times patterns,
    // so the next pass starts where this one ended.
    instrument.firstReading = wall.readingsTaken();
    const std::vector<sim::PatternReadings> readings = sim::MeasureCabinets(wall, cabinets, drives, instrument);
    wall.countReadings(readings.size() * drives.size());
    for (std::size_t i = 0; i < readings.size(); ++i) {
      for (std::size_t p = 0; p < calibration::kPatterns.size(); ++p) {
        // The pattern's member pointer picks the field for its colour; p is the same index the
        // drives were filled by.
        calibration::Xyz& mean = result.modules[i].readings.*calibration::kPatterns[p].reading;
        const sim::Xyz& read = readings[i][p];
        // Each pass adds its share, so the sum ends as the mean: Y of 300, 303 and 297 over 3
        // passes adds 100, 101 and 99, which is 300.
        mean.X += read.X / passes;
        mean.Y += read.Y / passes;
        mean.Z += read.Z / passes;
      }
    }
  }
  return result;
}

lumitrim::WallModuleGains ShownGains(int count) {
  const sim::Wall& wall = sim::TheWall();
  // One entry per cabinet asked for, whatever the wall's size; those beyond its last cabinet keep
  // their initial values. `count` must not be negative, as the cast would turn it into a huge
  // size.
  lumitrim::WallModuleGains gains(static_cast<std::size_t>(count));
  for (int c = 0; c < count && c < wall.cabinetCount(); ++c) {
    for (int module = 0; module < sim::kModulesPerCabinet; ++module) {
      const sim::Gains shown = wall.cabinet(c).shownGains(module);
      gains[static_cast<std::size_t>(c)][static_cast<std::size_t>(module)] = {shown.red, shown.green, shown.blue};
    }
  }
  return gains;
}

std::vector<std::string> TraceLines() {
  std::vector<std::string> lines;
  // Format gives the trace as one text; getline cuts it at the line ends and adds no empty line
  // after a final one.
  std::istringstream text(sim::Format(sim::TheWall().trace()));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

BusTime MeasuredBusTime() {
  const sim::BusFigures& figures = sim::TheWall().busFigures();
  // A negative first start means that no transfer has been made, so there is no span to work out.
  if (figures.firstStartNs < 0) return {};
  // The first figure is the bus's own time; the second runs from the first transfer's start to the
  // last one's end, pauses between them included.
  return {WholeMs(figures.busNs), WholeMs(figures.lastEndNs - figures.firstStartNs)};
}

BridgeTiming WallTiming() {
  const sim::BusTiming& timing = sim::TheWall().settings().bus;
  return {timing.transferMs, timing.busKhz};
}

}  // namespace wallctl::simulation

namespace wallctl {
namespace {

// "sim reset": Check sorts and tests the missing cabinets before anything is touched, then Run
// builds a new wall from the options and saves it over the old.
struct SimResetJob {
  struct Options {
    // The defaults are read from the simulation's own settings, so a change there carries over to
    // the command line.
    int cabinets = sim::WallSettings{}.cabinetCount;
    std::vector<int> missing;  // cabinets that do not answer
    bool noBridge = false;
    std::uint64_t seed = sim::LightSettings{}.seed;  // the modules' spread
    double transferMs = sim::BusTiming{}.transferMs;
    int busKhz = sim::BusTiming{}.busKhz;
    int columns = 0;  // cabinets per row kept with the wall; 0: none
  };
  // The cabinets that do not answer, in order.
  struct Plan {
    std::vector<int> missing;
  };
  struct Result {
    std::string stateFile;
    Options settings;
    // The sorted list from the plan; the one in `settings` keeps the order typed.
    std::vector<int> missing;
  };

  static void Arguments(CLI::App& job, Options& options) {
    job.add_option("--cabinets", options.cabinets, "number of cabinets, IDs 0 upwards")
        ->check(InRange(0, sim::kMaxCabinets));
    job.add_option("--missing", options.missing, "cabinet IDs that do not answer")
        ->delimiter(',')
        ->check(InRange(0, sim::kMaxCabinets - 1));
    job.add_flag("--no-bridge", options.noBridge, "no USB-to-I2C bridge attached");
    job.add_option("--seed", options.seed, "seed of the modules' manufacturing spread (their primaries)")
        ->default_val(options.seed);
    job.add_option("--transfer-ms", options.transferMs, "the bridge's fixed cost per transfer, in ms (a USB round trip)")
        ->check(InRange(0.0, sim::kMaxTransferMs))
        ->default_val(options.transferMs);
    job.add_option("--bus-khz", options.busKhz, "the I2C bus clock, in kHz")
        ->check(InRange(sim::kMinBusKhz, sim::kMaxBusKhz))
        ->default_val(options.busKhz);
    job.add_option("--width", options.columns, "cabinets per row, kept with the wall for every later job")
        ->check(InRange(1, kMaxLayoutColumns));
  }

  static Plan Check(const Options& options) {
    // nan compares false with both ends of a range and can slip through a plain range test, so it
    // is refused by name here, along with infinity.
    if (!std::isfinite(options.transferMs)) {
      throw JobError(ExitCode::Usage, "--transfer-ms: give the ms per transfer, 0 to " +
                                          std::to_string(static_cast<int>(sim::kMaxTransferMs)));
    }
    Plan plan{options.missing};
    // Sorted so that back() is the highest ID, and so that Ranges can join neighbours when the
    // result is told.
    std::sort(plan.missing.begin(), plan.missing.end());
    // Compared here because it depends on two options: with --cabinets 8 the parser accepts a
    // missing ID 8, but the wall ends at 7.
    if (!plan.missing.empty() && plan.missing.back() >= options.cabinets) {
      throw JobError(ExitCode::Usage, "--missing: the wall has cabinets 0 to " + std::to_string(options.cabinets - 1));
    }
    return plan;
  }

  static std::string Loss(const Options&, const Plan&) { return "replaces the simulated wall saved in its state file"; }

  static Result Run(Session& session, const Options& options, const Plan& plan) {
    sim::WallSettings settings = simulation::NewWallSettings();
    settings.bus = {options.transferMs, options.busKhz};
    settings.cabinetCount = options.cabinets;
    settings.bridgeAttached = !options.noBridge;
    settings.light.seed = options.seed;
    sim::Wall& wall = sim::TheWall();
    wall.reset(settings);
    // Must follow the reset, which sets the wall up afresh.
    for (const int id : plan.missing) wall.setCabinetPresent(id, false);
    const std::string& file = session.options().wallFile;
    // Throws if the wall cannot be saved, so the layout is kept only beside a wall that was.
    simulation::End(file);
    KeepLayout(session, options.columns);
    return {file, options, plan.missing};
  }

  static nlohmann::json Json(const Result& result) {
    const Options& settings = result.settings;
    return {{"stateFile", result.stateFile},       {"cabinets", settings.cabinets},
            {"missing", result.missing},           {"bridgeAttached", !settings.noBridge},
            {"seed", settings.seed},               {"transferMs", settings.transferMs},
            {"busKhz", settings.busKhz},           {"cabinetsPerRow", settings.columns}};
  }

  static Lines Told(const Result& result) {
    return {Line("new simulated wall in ", result.stateFile, ": ", result.settings.cabinets, " cabinets",
                 result.settings.columns == 0 ? "" : Line(", ", result.settings.columns, " per row"),
                 result.missing.empty() ? "" : ", not answering: " + Ranges(result.missing),
                 result.settings.noBridge ? ", no bridge attached" : "")};
  }
};

// "sim status": tells the saved wall's settings and how often a transfer met a busy part.
struct SimStatusJob {
  using Options = NoOptions;
  using Plan = NoPlan;
  struct Result {
    std::string stateFile;
    sim::WallSettings settings;
    int busyAccesses = 0;  // transfers that met a busy cabinet or EEPROM
  };

  static Result Run(Session& session, const Options&, const Plan&) {
    const std::string& file = session.options().wallFile;
    // With no state file this sets up a new wall and reports that one; as End is not called, no
    // file is made.
    simulation::Begin(file, false);
    const sim::Wall& wall = sim::TheWall();
    return {file, wall.settings(), wall.busyAccesses()};
  }

  static nlohmann::json Json(const Result& result) {
    const sim::WallSettings& settings = result.settings;
    return {{"stateFile", result.stateFile},
            {"cabinets", settings.cabinetCount},
            {"bridgeAttached", settings.bridgeAttached},
            {"transferMs", settings.bus.transferMs},
            {"busKhz", settings.bus.busKhz},
            {"busyCycles", settings.busyCycles},
            {"busyAccesses", result.busyAccesses}};
  }

  static Lines Told(const Result& result) {
    const sim::WallSettings& settings = result.settings;
    // Only departures from the usual are mentioned: a missing bridge here, and busy cycles that
    // are switched off below.
    return {Line("simulated wall in ", result.stateFile, ": ", settings.cabinetCount, " cabinets",
                 settings.bridgeAttached ? "" : ", no bridge attached"),
            Line("bus: ", settings.bus.busKhz, " kHz, ", settings.bus.transferMs, " ms per transfer",
                 settings.busyCycles ? "" : ", busy cycles not modelled"),
            Line("transfers to a busy cabinet or EEPROM: ", result.busyAccesses)};
  }
};

}  // namespace

std::unique_ptr<ParsedJob> MakeSimResetJob() { return MakeJob<SimResetJob>(); }
std::unique_ptr<ParsedJob> MakeSimStatusJob() { return MakeJob<SimStatusJob>(); }

}  // namespace wallctl
