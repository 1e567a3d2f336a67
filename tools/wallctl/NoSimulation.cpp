// wallctl for a real bridge library: no simulated wall to load, save or trace.
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Simulation.h"

namespace wallctl::simulation {

bool Built() { return false; }

void Begin(const std::string&, bool) {
  throw JobError(ExitCode::Usage, "this wallctl was built without the simulated wall; use --bridge usb");
}

void End(const std::string&) {}

measurements::Measurements Measure(const MeasureRequest&) {
  throw JobError(ExitCode::Usage,
                 "this wallctl was built without the simulated wall: give an instrument's file with --measurements");
}

std::vector<std::string> TraceLines() { return {}; }

BusTime MeasuredBusTime() { return {}; }

BridgeTiming WallTiming() { return {}; }

}  // namespace wallctl::simulation

// Without the simulated wall there are no "sim" jobs on the command line:
// the table leaves their rows out before it makes a job of them.
namespace wallctl {

std::unique_ptr<ParsedJob> MakeSimResetJob() { return nullptr; }
std::unique_ptr<ParsedJob> MakeSimStatusJob() { return nullptr; }
std::unique_ptr<ParsedJob> MakeSimFaultJob() { return nullptr; }

}  // namespace wallctl
