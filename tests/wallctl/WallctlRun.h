#pragma once
// Runs the real wallctl binary in the test's scratch folder, on the simulated
// wall kept in the folder's state file, in virtual time.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/SimulatedWall.h"
#include "tests/support/WallFixture.h"

namespace walltest {

struct WallctlResult {
  int exitCode = -1;
  std::string out;
  std::string err;
  // stdout as JSON (a test failure when it is not).
  nlohmann::json json() const;
};

// The state file wallctl keeps the simulated wall in, by default.
constexpr const char* kStateFile = "simulated-wall.txt";

// wallctl with the given arguments, standard input from `input` (no terminal).
WallctlResult RunWallctl(const std::vector<std::string>& args, const std::string& input = {});

// A wallctl run started without waiting for it, standard input empty; its
// output goes to NAME.out and NAME.err.
struct StartedWallctl {
  int pid = -1;
  std::string name;
};
StartedWallctl StartWallctl(const std::vector<std::string>& args, const std::string& name);
// Waits for the run to end: its output, and its exit code or 128 + the
// signal that ended it.
WallctlResult FinishWallctl(const StartedWallctl& run);

class WallctlTest : public WallTest {
 protected:
  // wallctl --fast <args>.
  WallctlResult wallctl(std::vector<std::string> args, const std::string& input = {});
  // The simulated wall as the last run left it in the state file.
  sim::Wall& savedWall();
  // Starts the state file from a wall set up in the test.
  void saveWall(const sim::WallSettings& settings);
};

std::string ReadFile(const std::string& path);

// The milliseconds of every wait in a --trace --json document.
long long TracedWaits(const nlohmann::json& json);

}  // namespace walltest
