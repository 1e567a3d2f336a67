#include "tools/wallctl/Simulation.h"

#include <algorithm>
#include <sstream>

#include "platform/Files.h"
#include "sim/Colorimeter.h"
#include "sim/SimulatedWall.h"
#include "sim/Trace.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"

namespace wallctl::simulation {

bool Built() { return true; }

void Begin(const std::string& stateFile, bool trace) {
  sim::Wall& wall = sim::TheWall();
  // Found out before the job: its changes could not be kept afterwards.
  if (platform::FolderExists(stateFile)) {
    throw JobError(ExitCode::Usage, "--wall " + stateFile + " is a folder; give the state file of the simulated wall");
  }
  if (platform::FileExists(stateFile)) {
    if (!wall.load(stateFile)) {
      throw Failure("the simulated wall's state file " + stateFile +
                    " cannot be read; remove it or set up a new wall with 'wallctl sim reset'");
    }
  } else {
    wall.reset();
  }
  wall.clearTrace();
  wall.setTracing(trace);
}

void End(const std::string& stateFile) {
  if (!sim::TheWall().save(stateFile)) {
    throw Failure("the simulated wall's state cannot be saved to " + stateFile);
  }
}

measurements::Measurements Measure(int cabinets, double noise, std::uint64_t seed) {
  const sim::InstrumentNoise defaults;
  const sim::InstrumentNoise instrument{seed, defaults.luminanceSigma * noise, defaults.chromaSigma * noise};
  // The simulated wall keeps its own drive and XYZ types.
  std::vector<sim::Drive> drives;
  for (const calibration::Pattern& p : calibration::kPatterns) {
    drives.push_back({p.drive.red, p.drive.green, p.drive.blue});
  }
  const auto xyz = [](const sim::Xyz& v) { return calibration::Xyz{v.X, v.Y, v.Z}; };
  measurements::Measurements result;
  result.wall.cabinetCount = cabinets;
  std::size_t index = 0;
  for (const sim::PatternReadings& r : sim::MeasureWall(sim::TheWall(), cabinets, drives, instrument)) {
    measurements::ModuleMeasurement& m = result.modules.emplace_back();
    m.id = {static_cast<int>(index / sim::kModulesPerCabinet), static_cast<int>(index % sim::kModulesPerCabinet)};
    for (std::size_t p = 0; p < calibration::kPatterns.size(); ++p) {
      m.readings.*calibration::kPatterns[p].reading = xyz(r[p]);
    }
    ++index;
  }
  return result;
}

std::vector<std::string> TraceLines() {
  std::vector<std::string> lines;
  std::istringstream text(sim::Format(sim::TheWall().trace()));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

}  // namespace wallctl::simulation

namespace wallctl {

void SimResetArguments(CLI::App& job, JobArgs& args) {
  args.cabinets = sim::WallSettings{}.cabinetCount;
  job.add_option("--cabinets", args.cabinets, "number of cabinets, IDs 0 upwards")
      ->check(CLI::Range(0, sim::kMaxCabinets));
  job.add_option("--missing", args.missing, "cabinet IDs that do not answer")
      ->delimiter(',')
      ->check(CLI::Range(0, sim::kMaxCabinets - 1));
  job.add_flag("--no-bridge", args.noBridge, "no USB-to-I2C bridge attached");
  args.seed = sim::LightSettings{}.seed;
  job.add_option("--seed", args.seed, "seed of the modules' manufacturing spread (their primaries)")
      ->default_val(args.seed);
}

void CheckSimReset(JobArgs& args) {
  std::sort(args.missing.begin(), args.missing.end());
  if (!args.missing.empty() && args.missing.back() >= args.cabinets) {
    throw JobError(ExitCode::Usage, "--missing: the wall has cabinets 0 to " + std::to_string(args.cabinets - 1));
  }
}

void RunSimReset(Session& session, const JobArgs& args, Result& result) {
  sim::WallSettings settings;
  settings.cabinetCount = args.cabinets;
  settings.bridgeAttached = !args.noBridge;
  settings.light.seed = args.seed;
  sim::Wall& wall = sim::TheWall();
  wall.reset(settings);
  for (const int id : args.missing) wall.setCabinetPresent(id, false);
  const std::string& file = session.options().wallFile;
  simulation::End(file);
  result["stateFile"] = file;
  result["cabinets"] = args.cabinets;
  result["missing"] = args.missing;
  result["bridgeAttached"] = !args.noBridge;
  result["seed"] = args.seed;
}

Lines TellSimReset(const Result& result) {
  const auto missing = result["missing"].get<std::vector<int>>();
  return {Line("new simulated wall in ", result["stateFile"].get<std::string>(), ": ", result["cabinets"], " cabinets",
               missing.empty() ? "" : ", not answering: " + Ranges(missing),
               result["bridgeAttached"].get<bool>() ? "" : ", no bridge attached")};
}

}  // namespace wallctl
