#pragma once
// The simulated wall's side of wallctl: its state file, its trace and the
// job that sets up a new one ("sim reset", in Jobs.h). Only Simulation.cpp calls the simulated
// wall's own control API; built with WALLCTL_SIMULATED_WALL=OFF, wallctl
// needs nothing of the bridge library but its six functions.

#include <string>
#include <vector>

#include "tools/wallctl/Job.h"

namespace wallctl::simulation {

// Whether this wallctl was built with the simulated wall.
bool Built();

// Loads the wall from its state file, or starts a new wall of 96 cabinets
// when the file does not exist yet; traces the bridge calls when asked.
void Begin(const std::string& stateFile, bool trace);
// Keeps the wall for the next run.
void End(const std::string& stateFile);
// The bridge calls and waits since Begin, one line each.
std::vector<std::string> TraceLines();

}  // namespace wallctl::simulation
