#pragma once
// The simulated wall's side of wallctl: its state file, its trace and the
// job that sets up a new one ("sim reset", in Jobs.h). Only Simulation.cpp calls the simulated
// wall's own control API; built with WALLCTL_SIMULATED_WALL=OFF, wallctl
// needs nothing of the bridge library but its six functions.

#include <cstdint>
#include <string>
#include <vector>

#include "calibration/files/MeasurementFile.h"
#include "tools/wallctl/Job.h"

namespace wallctl::simulation {

// Whether this wallctl was built with the simulated wall.
bool Built();

// Loads the wall from its state file, or starts a new wall of 96 cabinets
// when the file does not exist yet; traces the bridge calls when asked.
void Begin(const std::string& stateFile, bool trace);
// Keeps the wall for the next run.
void End(const std::string& stateFile);
// What the simulated wall's imaging colorimeter (sim/Colorimeter.h) is to read.
struct MeasureRequest {
  std::vector<int> cabinets;   // the cabinets to read, ascending
  double noise = 1;            // times the instrument's default noise (0: exact)
  std::uint64_t seed = 1;
  int repeat = 1;              // readings per pattern, averaged
};
// Every reading draws fresh noise: from the seed and the wall's reading counter (kept in the
// wall's state file, advanced by every reading), so two runs differ and a run is reproducible from
// its state. The result covers cabinets 0 up to the last one read, the others left out; it has
// `takenAt` of every module empty: the job fills it from the wall.
measurements::Measurements Measure(const MeasureRequest& request);

// The bridge calls and waits since Begin, one line each.
std::vector<std::string> TraceLines();

// The bus's own time since Begin, on the wall's clock, in whole ms: the
// transfers alone, and from the first transfer's start to the last one's
// end (the waits between them included).
struct BusTime {
  long long busMs = 0;
  long long hardwareMs = 0;
};
BusTime MeasuredBusTime();

// The bridge's timing: a fixed cost per transfer and the I2C clock. The
// defaults are a hardware bridge's: a full-speed USB round trip, standard mode.
struct BridgeTiming {
  double transferMs = 1.0;
  int busKhz = 100;
};
// The simulated wall's, once Begin has loaded it.
BridgeTiming WallTiming();

}  // namespace wallctl::simulation
