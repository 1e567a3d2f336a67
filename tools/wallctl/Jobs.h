#pragma once
// The areas of wallctl's jobs; each adds its subcommands.

#include <CLI/CLI.hpp>

#include "tools/wallctl/Job.h"

namespace wallctl {

// connect, status, display, register
void AddWallJobs(CLI::App& app, Jobs& jobs);
// cabinet, module, backup, restore
void AddGainJobs(CLI::App& app, Jobs& jobs);
// serial, pc
void AddRecordJobs(CLI::App& app, Jobs& jobs);
// eeprom, demo
void AddEepromJobs(CLI::App& app, Jobs& jobs);
// image inspect, build, plot
void AddImageJobs(CLI::App& app, Jobs& jobs);
// picture
void AddPictureJobs(CLI::App& app, Jobs& jobs);

}  // namespace wallctl
