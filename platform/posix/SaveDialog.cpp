// The desktop's save dialog on Linux: zenity, or else kdialog, started
// directly (never through a shell, so no text of the options or the
// environment is ever interpreted), its answer read from its standard output.
// Without a display, or with neither program installed, the dialog counts as
// cancelled.
#include "platform/SaveDialog.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "platform/Files.h"

extern char** environ;

namespace platform {
namespace {

constexpr const char* kTitle = "Save As";

bool HasDisplay() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

// The program's full path from PATH, empty when it is not installed. Empty
// PATH entries (the current folder) are skipped: a dialog is never started
// from wherever the host happens to run.
std::string FindProgram(std::string_view name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string_view rest(path);
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (!folder.empty() && folder.front() == '/') {
      std::string candidate = std::string(folder) + "/" + std::string(name);
      if (FileExists(candidate) && access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return {};
}

// A Windows filter list: pairs of description and pattern, each ending in a
// zero byte, the list in a second one.
std::vector<std::pair<std::string, std::string>> FilterPairs(const char* filter) {
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const char* at = filter; at != nullptr && *at != '\0';) {
    std::string description(at);
    at += description.size() + 1;
    std::string pattern(at);
    at += pattern.size() + 1;
    pairs.emplace_back(std::move(description), std::move(pattern));
  }
  return pairs;
}

std::string SpaceSeparated(std::string patterns) {
  for (char& c : patterns) {
    if (c == ';') c = ' ';
  }
  return patterns;
}

std::vector<std::string> ZenityArguments(const SaveDialogOptions& options, const std::string& initialName) {
  std::vector<std::string> args = {"zenity", "--file-selection", "--save", std::string("--title=") + kTitle};
  if (!initialName.empty()) args.push_back("--filename=" + initialName);
  if (options.overwritePrompt) args.emplace_back("--confirm-overwrite");
  for (const auto& [description, pattern] : FilterPairs(options.filter)) {
    args.push_back("--file-filter=" + description + " | " + SpaceSeparated(pattern));
  }
  return args;
}

// kdialog asks before replacing a file on its own.
std::vector<std::string> KdialogArguments(const SaveDialogOptions& options, const std::string& initialName) {
  std::vector<std::string> args = {"kdialog", "--title", kTitle, "--getsavefilename",
                                   initialName.empty() ? std::string(".") : initialName};
  std::string filters;
  for (const auto& [description, pattern] : FilterPairs(options.filter)) {
    if (!filters.empty()) filters += "\n";
    filters += description + " (" + SpaceSeparated(pattern) + ")";
  }
  if (!filters.empty()) args.push_back(filters);
  return args;
}

bool SetCloseOnExec(int fd) { return fcntl(fd, F_SETFD, FD_CLOEXEC) == 0; }

// Runs the program with its standard output on a pipe; its output when it
// exits with 0, nothing otherwise.
std::optional<std::string> RunForAnswer(const std::string& program, const std::vector<std::string>& args) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return std::nullopt;
  const int readEnd = pipeFds[0];
  const int writeEnd = pipeFds[1];
  if (!SetCloseOnExec(readEnd) || !SetCloseOnExec(writeEnd)) {
    close(readEnd);
    close(writeEnd);
    return std::nullopt;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, writeEnd, STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(writeEnd);
  if (spawned != 0) {
    close(readEnd);
    return std::nullopt;
  }

  std::string output;
  char buffer[4096];
  for (;;) {
    const ssize_t got = read(readEnd, buffer, sizeof buffer);
    if (got > 0) {
      output.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      break;
    }
  }
  close(readEnd);

  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  if (!output.empty() && output.back() == '\n') output.pop_back();
  if (output.empty()) return std::nullopt;
  return output;
}

bool HasExtension(const std::string& path) {
  const size_t nameStart = path.find_last_of('/') + 1;
  return path.find('.', nameStart) != std::string::npos;
}

}  // namespace

std::optional<std::string> ShowSystemSaveDialog(const SaveDialogOptions& options) {
  if (!HasDisplay()) return std::nullopt;
  std::string program = FindProgram("zenity");
  auto arguments = ZenityArguments;
  if (program.empty()) {
    program = FindProgram("kdialog");
    arguments = KdialogArguments;
  }
  if (program.empty()) return std::nullopt;

  const std::string extension = options.defaultExtension != nullptr ? options.defaultExtension : "";
  std::string initialName = options.initialName != nullptr ? options.initialName : "";
  for (;;) {
    std::optional<std::string> chosen = RunForAnswer(program, arguments(options, initialName));
    if (!chosen || extension.empty() || HasExtension(*chosen)) return chosen;
    // The name was typed without an extension: add the default one. A file
    // of that name already there is offered again, so that the dialog asks
    // before it is replaced.
    std::string named = *chosen + "." + extension;
    if (!options.overwritePrompt || !FileExists(named)) return named;
    initialName = std::move(named);
  }
}

}  // namespace platform
