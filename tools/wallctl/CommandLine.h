#pragma once
// The command line's own words beside the jobs: --version, --help-all,
// `help [JOB]`, `completion SHELL`, the layout of the help, and the errors
// of a command line that does not parse, which name the word that is wrong.

#include <optional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "tools/wallctl/Job.h"

namespace wallctl {

struct BuiltIns {
  CLI::App* help = nullptr;
  CLI::App* completion = nullptr;
  std::vector<std::string> helpWords;
  std::string shell;
};

// The help layout for the app and every job added after this.
void UseHelpLayout(CLI::App& app);

// --version and --help-all on the whole command line, and
// the help and completion words. Call after every job has been added, so
// that help and completion know them all.
void AddBuiltIns(CLI::App& app, BuiltIns& builtIns);

// Runs help or completion when parsing chose one and gives its exit code.
std::optional<int> RunBuiltIn(const CLI::App& app, const BuiltIns& builtIns, bool json);

// What is wrong with a command line that does not parse: a word that is not
// a job (with the nearest job), a group given without one of its jobs (with
// its jobs), or else the parser's own message.
std::string UsageMessage(const CLI::App& app, const std::vector<std::string>& words, const std::string& parserMessage);

// Whether --json stands among the words, before a "--".
bool AsksForJson(const std::vector<std::string>& words);

// Tells an error on standard error and, with --json, as a JSON object with
// the exit code on standard output (beside what the job found out before it
// failed). Gives the exit code.
int ReportError(ExitCode code, const std::string& message, bool json,
                const nlohmann::json& data = nlohmann::json::object());

}  // namespace wallctl
