#pragma once
// What every job of wallctl shares: the global options, the exit codes, the
// failure that ends a job, and the argument types of the command line.

#include <stdexcept>
#include <string>

#include <CLI/CLI.hpp>

#include "lumitrim/CabinetIds.h"

namespace wallctl {

enum class ExitCode : int {
  Done = 0,
  Failed = 1,        // an operation reported failure, or a file was unusable
  Usage = 2,         // bad arguments
  NotConfirmed = 3,  // a job that overwrites the wall or the EEPROM was not confirmed
  NoConnection = 4,  // no bridge, the screen or the cabinet does not answer, or another run holds the wall
  OutOfTolerance = 5,  // measured out of tolerance
};
// Stopped between two transfers by SIGHUP, SIGINT (Ctrl-C) or SIGTERM: this
// plus the signal's number (129, 130, 143), as the shells count a process
// the signal ended.
constexpr int kSignalExitBase = 128;

// Ends a job with a message that says what failed.
class JobError : public std::runtime_error {
 public:
  JobError(ExitCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  ExitCode code() const { return code_; }

 private:
  ExitCode code_;
};

inline JobError Failure(const std::string& message) { return JobError(ExitCode::Failed, message); }

// The bridges of tools/wallctl/Bridges.h.
enum class BridgeKind { Simulated, Library, I2cDev };

struct Options {
  std::string wallFile = "simulated-wall.txt";
  BridgeKind bridge = BridgeKind::Simulated;
  std::string bridgeTarget;  // what --bridge names after the bridge: the i2c-dev adapter
  bool fast = false;
  bool trace = false;
  bool json = false;
  bool quiet = false;
  bool yes = false;
  bool noWait = false;  // refuse at once when another run holds the wall
};

// Cabinet ID argument value for all cabinets at once, and the highest ID of
// a single cabinet.
using lumitrim::kAllCabinets;
using lumitrim::kMaxCabinetId;

// A group of jobs ("cabinet set", "cabinet preview"): one of them must follow.
CLI::App* AddGroup(CLI::App& app, const std::string& name, const std::string& description);

// Arguments read as decimal numbers (and 0x hexadecimal where allowed), so
// that a leading zero never turns a gain into an octal number.
CLI::Option* AddNumber(CLI::App* app, const std::string& name, int& target, int min, int max,
                       const std::string& description, bool hex = false);
// A number from min to max, refused in plain numbers ("'51' is not a number
// from 0 to 50"), as the engineer typed them.
CLI::Validator InRange(double min, double max);
// A cabinet ID 0..111, or "all" when allowAll (stored as kAllCabinets).
CLI::Validator CabinetId(bool allowAll);
// The positional cabinet argument.
CLI::Option* AddCabinet(CLI::App* app, int& target, bool allowAll, const std::string& description);
// "on" or "off".
CLI::Option* AddSwitch(CLI::App* app, bool& target);

std::string CabinetName(int cabinetId);

}  // namespace wallctl
