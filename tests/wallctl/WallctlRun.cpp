/*
 * Runs the wallctl binary from a test and hands back its exit code and its output. RunWallctl goes
 * through the shell and waits; StartWallctl spawns the process directly and returns at once, and
 * its result has to be collected with FinishWallctl. Both pass output through files with relative
 * names, so the current folder must be the test's own and must not change before the result is
 * read. The fixture methods share the wall with wallctl through the state file: saveWall writes it
 * before a run and savedWall loads it afterwards.
 */
#include "tests/wallctl/WallctlRun.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "sim/Trace.h"

namespace walltest {
namespace {

// Wraps an argument in single quotes, where the shell expands nothing. A quote inside has to close
// the string, add an escaped quote and open it again: it's becomes 'it'\''s'. An empty argument
// becomes '' and so still counts as one.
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

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// After a parse failure the caller gets a null document, and the test goes on with the failure
// recorded.
nlohmann::json WallctlResult::json() const {
  try {
    return nlohmann::json::parse(out);
  } catch (const nlohmann::json::exception& error) {
    ADD_FAILURE() << "not JSON: " << error.what() << "\n" << out;
    return {};
  }
}

WallctlResult RunWallctl(const std::vector<std::string>& args, const std::string& input) {
  // The temporary stream closes at the end of this statement, so the input is fully on disk before
  // the command opens it.
  std::ofstream("wallctl.in", std::ios::binary) << input;
  // Under LeakSanitizer, the font library's caches are not leaks of wallctl.
  std::string command = "LSAN_OPTIONS=suppressions=" WALLCTL_LSAN_SUPPRESSIONS ":print_suppressions=0 " WALLCTL_BINARY;
  for (const std::string& arg : args) command += " " + Quote(arg);
  // The shell's own status is that of the final echo. A non-zero exit of wallctl therefore arrives
  // through wallctl.rc, and system() reports non-zero just when the shell itself has trouble.
  command += " >wallctl.out 2>wallctl.err <wallctl.in; echo $? >wallctl.rc";
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot run " << command;
  WallctlResult result;
  // The leading zero keeps stoi from throwing on an empty file and does not change a code: "03"
  // reads as 3 in base ten.
  result.exitCode = std::stoi("0" + ReadFile("wallctl.rc"));
  result.out = ReadFile("wallctl.out");
  result.err = ReadFile("wallctl.err");
  return result;
}

StartedWallctl StartWallctl(const std::vector<std::string>& args, const std::string& name) {
  setenv("LSAN_OPTIONS", "suppressions=" WALLCTL_LSAN_SUPPRESSIONS ":print_suppressions=0", 1);
  std::vector<std::string> words{WALLCTL_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  // These pointers lead into the strings of words, which must stay alive and unchanged until the
  // spawn call has returned.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, (name + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, STDERR_FILENO, (name + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  if (posix_spawn(&pid, WALLCTL_BINARY, &files, nullptr, argv.data(), environ) != 0) {
    ADD_FAILURE() << "cannot start " WALLCTL_BINARY;
  }
  posix_spawn_file_actions_destroy(&files);
  return {pid, name};
}

WallctlResult FinishWallctl(const StartedWallctl& run) {
  WallctlResult result;
  int status = 0;
  // waitpid takes a pid of 0 or below as a group of children, so such a run is not waited for and
  // the result keeps its exit code of -1.
  if (run.pid <= 0 || waitpid(run.pid, &status, 0) != run.pid) return result;
  // Follows the shell's convention: a run ended by signal 9 gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.out = ReadFile(run.name + ".out");
  result.err = ReadFile(run.name + ".err");
  return result;
}

WallctlResult WallctlTest::wallctl(std::vector<std::string> args, const std::string& input) {
  args.insert(args.begin(), "--fast");
  return RunWallctl(args, input);
}

// Loads into the one wall of the process and returns a reference to it. The next call overwrites
// what an earlier reference shows, so a test that compares before and after must copy the first
// wall.
sim::Wall& WallctlTest::savedWall() {
  EXPECT_TRUE(wall().load(kStateFile)) << "no state file";
  return wall();
}

void WallctlTest::saveWall(const sim::WallSettings& settings) {
  ResetWall(settings);
  ASSERT_TRUE(wall().save(kStateFile));
}

long long TracedWaits(const nlohmann::json& json) {
  // Takes the prefix from the formatter itself: "wait 0" without its last character is "wait ", so
  // a line "wait 75" adds 75.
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
