#include "tests/wallctl/WallctlRun.h"

#include "sim/Trace.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace walltest {
namespace {

std::string Quote(const std::string& arg) {
  std::string quoted = "'";
  for (const char c : arg) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}

}  // namespace

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

nlohmann::json WallctlResult::json() const {
  try {
    return nlohmann::json::parse(out);
  } catch (const nlohmann::json::exception& error) {
    ADD_FAILURE() << "not JSON: " << error.what() << "\n" << out;
    return {};
  }
}

WallctlResult RunWallctl(const std::vector<std::string>& args, const std::string& input) {
  std::ofstream("wallctl.in", std::ios::binary) << input;
  // Under LeakSanitizer, the font library's caches are not leaks of wallctl.
  std::string command = "LSAN_OPTIONS=suppressions=" WALLCTL_LSAN_SUPPRESSIONS ":print_suppressions=0 " WALLCTL_BINARY;
  for (const std::string& arg : args) command += " " + Quote(arg);
  command += " >wallctl.out 2>wallctl.err <wallctl.in; echo $? >wallctl.rc";
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot run " << command;
  WallctlResult result;
  result.exitCode = std::stoi("0" + ReadFile("wallctl.rc"));
  result.out = ReadFile("wallctl.out");
  result.err = ReadFile("wallctl.err");
  return result;
}

WallctlResult WallctlTest::wallctl(std::vector<std::string> args, const std::string& input) {
  args.insert(args.begin(), "--fast");
  return RunWallctl(args, input);
}

sim::Wall& WallctlTest::savedWall() {
  EXPECT_TRUE(wall().load(kStateFile)) << "no state file";
  return wall();
}

void WallctlTest::saveWall(const sim::WallSettings& settings) {
  ResetWall(settings);
  ASSERT_TRUE(wall().save(kStateFile));
}

long long TracedWaits(const nlohmann::json& json) {
  const std::string waitLine = sim::Format(sim::Wait(0));
  const std::string prefix = waitLine.substr(0, waitLine.size() - 1);
  long long total = 0;
  for (const auto& line : json["trace"]) {
    const std::string text = line.get<std::string>();
    if (text.rfind(prefix, 0) == 0) total += std::stoll(text.substr(prefix.size()));
  }
  return total;
}

}  // namespace walltest
