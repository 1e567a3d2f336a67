// wallctl for a real bridge library: no simulated wall to load, save or trace.
#include "tools/wallctl/Simulation.h"

namespace wallctl::simulation {

bool Built() { return false; }

void Begin(const std::string&, bool) {
  throw JobError(ExitCode::Usage, "this wallctl was built without the simulated wall; use --bridge usb");
}

void End(const std::string&) {}

std::vector<std::string> TraceLines() { return {}; }

void AddJobs(CLI::App&, Jobs&) {}

}  // namespace wallctl::simulation
