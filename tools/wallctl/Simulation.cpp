#include "tools/wallctl/Simulation.h"

#include <algorithm>
#include <sstream>

#include "platform/Files.h"
#include "sim/SimulatedWall.h"
#include "sim/Trace.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"

namespace wallctl::simulation {

bool Built() { return true; }

void Begin(const std::string& stateFile, bool trace) {
  sim::Wall& wall = sim::TheWall();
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

std::vector<std::string> TraceLines() {
  std::vector<std::string> lines;
  std::istringstream text(sim::Format(sim::TheWall().trace()));
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

namespace {

struct ResetArgs {
  int cabinets = sim::WallSettings{}.cabinetCount;
  std::vector<int> missing;
  bool noBridge = false;
};

}  // namespace

void AddJobs(CLI::App& app, Jobs& jobs) {
  auto* simGroup = AddGroup(app, "sim", "The simulated wall behind the bridge");
  auto args = std::make_shared<ResetArgs>();
  auto* reset = simGroup->add_subcommand(
      "reset", "Set up a new simulated wall in the state file: every cabinet erased, the EEPROM erased");
  reset->add_option("--cabinets", args->cabinets, "number of cabinets, IDs 0 upwards")
      ->check(CLI::Range(0, sim::kMaxCabinets));
  reset->add_option("--missing", args->missing, "cabinet IDs that do not answer")
      ->delimiter(',')
      ->check(CLI::Range(0, sim::kMaxCabinets - 1));
  reset->add_flag("--no-bridge", args->noBridge, "no USB-to-I2C bridge attached");
  Job& job = jobs.add(reset);
  job.usesWall = false;
  job.prepare = [args](Job&) {
    std::sort(args->missing.begin(), args->missing.end());
    if (!args->missing.empty() && args->missing.back() >= args->cabinets) {
      throw JobError(ExitCode::Usage, "--missing: the wall has cabinets 0 to " + std::to_string(args->cabinets - 1));
    }
  };
  job.run = [args](Session& session, Report& report) {
    sim::WallSettings settings;
    settings.cabinetCount = args->cabinets;
    settings.bridgeAttached = !args->noBridge;
    sim::Wall& wall = sim::TheWall();
    wall.reset(settings);
    for (const int id : args->missing) wall.setCabinetPresent(id, false);
    const std::string& file = session.options().wallFile;
    End(file);
    report.data["stateFile"] = file;
    report.data["cabinets"] = args->cabinets;
    report.data["missing"] = args->missing;
    report.data["bridgeAttached"] = !args->noBridge;
    report.say("new simulated wall in ", file, ": ", args->cabinets, " cabinets",
               args->missing.empty() ? "" : ", not answering: ", args->missing.empty() ? "" : Ranges(args->missing),
               args->noBridge ? ", no bridge attached" : "");
  };
}

}  // namespace wallctl::simulation
