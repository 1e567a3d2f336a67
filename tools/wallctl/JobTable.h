#pragma once
// wallctl's jobs as one table: each row names a job, says what it reaches
// (the wall or only files), whether it overwrites what cannot be had back,
// how long its fixed waits take on hardware, and which named functions take
// its arguments, check them, run it and tell its result.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "formats/PackedValues.h"
#include "tools/wallctl/Job.h"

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

// The arguments of measure and calibrate.
struct CalibrationArgs {
  std::string measurements;  // an instrument's file instead of measuring
  bool dryRun = false;
  std::string white;         // "x,y"; empty: the wall's median white
  double luminance = 0;      // cd/m²; 0: the highest every module reaches
  double clipPercent = 0;
  double noise = 1;          // times the instrument's default noise
  double luminanceTolerance = 2.0;  // ± %
  double deltaUvTolerance = 0.004;
  std::string reportFolder = "calibration-report";
  int columns = 0;           // cabinets per row of the wall
};

// A seeded fault of the simulated wall ("sim fault").
struct SimFault {
  std::string kind;  // list, clear, eeprom-read, eeprom-lost-write, gamma-loss, silent, eeprom-noise
  int address = 0;   // EEPROM byte
  int mask = 0;      // bits a read of it flips
  int uploads = 0;   // gamma uploads to lose a value
  int index = 0;     // the value they lose
  int cabinet = 0;   // a cabinet that stops answering
  unsigned seed = 0;
  double probability = 0;  // a read byte's chance of one flipped bit
};

// Every argument a job may take; each job's row uses the fields it needs.
struct JobArgs {
  int cabinet = 0;
  int module = 0;
  formats::ModuleGains gains;
  bool on = false;     // a display switch's state
  bool apply = false;  // --apply: pulse ApplyChanges after the write
  int reg = 0;
  int value = 0;
  int page = 0;
  std::string text;  // a serial number or PC record text
  int year = -1;
  int month = -1;
  int number = -1;
  std::string file;    // the file the job reads or writes
  std::string output;  // --output: where else the result goes
  std::string backup;  // picture: a backup file instead of the wall
  std::string description;  // image build: the JSON description
  std::string png;
  std::string svg;
  int mode = 0;
  int columns = 0;
  int cabinets = 0;
  std::vector<int> missing;
  bool noBridge = false;
  std::uint64_t seed = 1;  // the simulated wall's spread, or the instrument's noise
  double transferMs = 0;   // sim reset: the bridge's cost per transfer
  int busKhz = 0;          // sim reset: the I2C clock
  CalibrationArgs calibration;
  bool includeZeroBlocks = false;  // restore: write all-zero blocks too
  bool oneAtATime = false;         // restore, calibrate: one cabinet after another
  SimFault fault;
  // Found out by the check, before the wall is touched.
  std::string version;
  int gammaLoads = 0;
  std::vector<int> zeroBlocks;  // restore: cabinets whose block holds only zeros
};

// A job's result: the data --json prints, from which the text is told.
using Result = nlohmann::json;
using Lines = std::vector<std::string>;

struct JobRow {
  std::string_view group;  // empty for a job of its own
  std::string_view name;
  std::string_view summary;
  Reach reach;
  Destructive destructive;
  // Fixed waits on hardware, in ms; nullptr for a job without waits.
  long long (*budget)(const JobArgs&);
  void (*arguments)(CLI::App&, JobArgs&);
  // Before the wall or any file is touched: checks files and arguments
  // (throwing JobError) and finds out what the question and budget need.
  void (*check)(JobArgs&);
  // What a destructive job overwrites, as the question says it.
  std::string (*loss)(const JobArgs&);
  void (*run)(Session&, const JobArgs&, Result&);
  Lines (*tell)(const Result&);
};

struct JobGroup {
  std::string_view name;
  std::string_view summary;
};

std::span<const JobRow> JobTable();
std::span<const JobGroup> JobGroups();

// "cabinet set"
std::string JobName(const JobRow& row);
bool NeedsWall(const JobRow& row, const JobArgs& args);
bool AsksFirst(const JobRow& row, const JobArgs& args, const Options& options);

// A job on the command line, once parsing has chosen it.
struct ChosenJob {
  const JobRow* row = nullptr;
  JobArgs* args = nullptr;
};

// Adds every job of the table as a subcommand; `chosen` names the one that
// parsing selects. `args` must outlive parsing: one entry per row.
void AddJobs(CLI::App& app, std::vector<JobArgs>& args, ChosenJob& chosen);

}  // namespace wallctl
