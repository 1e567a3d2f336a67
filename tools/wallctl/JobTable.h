#pragma once
// wallctl's jobs as one table: each row names a job, says what it reaches
// (the wall or only files), whether it overwrites what cannot be had back,
// and makes the job, which takes its own options, checks them, states its
// waits on hardware, runs and tells its result.

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>

#include "tools/wallctl/Job.h"
#include "tools/wallctl/TypedJob.h"

namespace wallctl {

class Session;

// What a job touches. Only Wall jobs open the bridge, and only they load and
// keep the simulated wall's state.
enum class Reach {
  Wall,
  Files,
  // The wall, or a backup file instead when --backup names one.
  WallUnlessBackupFile,
  // The simulated wall's state file itself (only when it is built in).
  StateFile,
};

// Whether the job overwrites what the engineer cannot get back: such jobs
// ask first, or need --yes.
enum class Destructive {
  No,
  Yes,
  WhenAllCabinets,  // when the cabinet argument is "all"
  UnlessDryRun,     // unless --dry-run only works out what it would write
  WhenWallSaved,    // when the simulated wall's state file exists
};

struct JobRow {
  std::string_view group;  // empty for a job of its own
  std::string_view name;
  std::string_view summary;
  Reach reach;
  Destructive destructive;
  // A new job of the row, with its options at their defaults.
  std::unique_ptr<ParsedJob> (*make)();
};

struct JobGroup {
  std::string_view name;
  std::string_view summary;
};

std::span<const JobRow> JobTable();
std::span<const JobGroup> JobGroups();

// "cabinet set"
std::string JobName(const JobRow& row);
bool NeedsWall(const JobRow& row, const ParsedJob& job);
bool AsksFirst(const JobRow& row, const ParsedJob& job, const Options& options);

// A job on the command line, once parsing has chosen it.
struct ChosenJob {
  const JobRow* row = nullptr;
  ParsedJob* job = nullptr;
};

// Adds every job of the table as a subcommand; `chosen` names the one that
// parsing selects. `jobs` must outlive parsing: one entry per row.
void AddJobs(CLI::App& app, std::vector<std::unique_ptr<ParsedJob>>& jobs, ChosenJob& chosen);

}  // namespace wallctl
