#include "tools/wallctl/CommandLine.h"

#include <algorithm>
#include <iostream>
#include <memory>
#include <set>
#include <string_view>

#include "tools/wallctl/Completion.h"

namespace wallctl {
namespace {

constexpr char kSeeHelp[] = "Run 'wallctl --help' or 'wallctl help JOB' for more information.";
constexpr char kEndOfOptions[] = "--";

// " (needs --year, --month)", or nothing for no options.
std::string NamesAfter(const std::string& lead, const std::set<CLI::Option*>& options) {
  std::string names;
  for (const CLI::Option* option : options) names += (names.empty() ? lead : ", ") + option->get_name();
  return names.empty() ? names : names + ")";
}

// Option texts without the parser's own artefacts: "0 to 127" rather than
// "INT:0 to 127 REQUIRED", nothing for a plain text.
class HelpFormatter : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option* option) const override {
    std::string text;
    if (option->get_items_expected_min() > 0) {
      std::string type = option->get_type_name();
      // The parser puts the value type before a check's own description.
      if (const size_t colon = type.find(':'); colon != std::string::npos) type.erase(0, colon + 1);
      if (type != "TEXT") text += " " + type;
      if (!option->get_default_str().empty()) text += " (default " + option->get_default_str() + ")";
      if (option->get_required() && !option->get_positional()) text += " (required)";
    }
    text += NamesAfter(" (needs ", option->get_needs());
    text += NamesAfter(" (not with ", option->get_excludes());
    return text;
  }
};

std::vector<const CLI::App*> SubcommandsOf(const CLI::App& app) {
  return app.get_subcommands([](const CLI::App*) { return true; });
}

const CLI::App* SubcommandNamed(const CLI::App& app, const std::string& name) {
  for (const CLI::App* sub : SubcommandsOf(app)) {
    if (sub->get_name() == name) return sub;
  }
  return nullptr;
}

// Whether the option `word` names, here or in a group above, takes a value
// from the next word.
bool TakesNextWord(const CLI::App& at, const std::string& word) {
  if (word.find('=') != std::string::npos) return false;
  for (const CLI::App* app = &at; app != nullptr; app = app->get_parent()) {
    if (const CLI::Option* option = app->get_option_no_throw(word)) return option->get_items_expected_min() > 0;
  }
  return false;
}

// Letters to change, add, drop or swap to turn one word into the other.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  }
  return d[a.size()][b.size()];
}

// A word this close to a job is taken as a slip of the keyboard.
constexpr size_t kMaxSlip = 2;

std::string NearestJob(const CLI::App& at, const std::string& word) {
  std::string nearest;
  size_t best = kMaxSlip + 1;
  for (const CLI::App* sub : SubcommandsOf(at)) {
    const size_t distance = EditDistance(word, sub->get_name());
    if (distance < best) {
      best = distance;
      nearest = sub->get_name();
    }
  }
  return nearest;
}

// "wallctl cabinet"
std::string PathOf(const CLI::App& at) {
  std::string path = at.get_name();
  for (const CLI::App* app = at.get_parent(); app != nullptr; app = app->get_parent()) path = app->get_name() + " " + path;
  return path;
}

// The jobs of a group, one a line with its summary.
std::string JobList(const CLI::App& at) {
  size_t width = 0;
  for (const CLI::App* sub : SubcommandsOf(at)) width = std::max(width, sub->get_name().size());
  std::string list;
  for (const CLI::App* sub : SubcommandsOf(at)) {
    list += "\n  " + sub->get_name() + std::string(width + 2 - sub->get_name().size(), ' ') + sub->get_description();
  }
  return list;
}

// Where the words lead on the command line, and the first word that leads
// nowhere.
struct Walk {
  const CLI::App* at;
  std::string unknown;
};

Walk WalkWords(const CLI::App& app, const std::vector<std::string>& words, bool positionalOnly) {
  const CLI::App* at = &app;
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (word == kEndOfOptions) break;
    if (!positionalOnly && word.starts_with("-")) {
      if (TakesNextWord(*at, word)) ++i;
      continue;
    }
    if (SubcommandsOf(*at).empty()) break;
    const CLI::App* next = SubcommandNamed(*at, word);
    if (next == nullptr) return {at, word};
    at = next;
  }
  return {at, {}};
}

std::string WalkProblem(const CLI::App& app, const Walk& walk) {
  const CLI::App& at = *walk.at;
  const bool root = &at == &app;
  if (!walk.unknown.empty()) {
    std::string message = "'" + walk.unknown + "' is not " + (root ? "a job" : "a job of '" + PathOf(at) + "'");
    const std::string nearest = NearestJob(at, walk.unknown);
    if (!nearest.empty()) message += "; did you mean '" + nearest + "'?";
    return message + "\n" + (root ? std::string("The jobs:") : "The jobs of '" + PathOf(at) + "':") + JobList(at);
  }
  if (!SubcommandsOf(at).empty()) {
    return (root ? std::string("no job given; the jobs:") : "'" + PathOf(at) + "' needs one of its jobs:") + JobList(at);
  }
  return {};
}

// The help of one job or group itself, not of the job parsing chose.
std::string HelpOf(const CLI::App& at) {
  return at.get_formatter()->make_help(&at, PathOf(at), CLI::AppFormatMode::Normal);
}

// The help of the app and then of each job in full, in table order: the
// text the man page is made from.
std::string HelpOfEveryJob(const CLI::App& app) {
  std::string text = HelpOf(app);
  const auto add = [&text](const CLI::App& at, const auto& self) -> void {
    for (const CLI::App* sub : SubcommandsOf(at)) {
      if (SubcommandsOf(*sub).empty()) {
        text += "\n" + HelpOf(*sub);
      } else {
        self(*sub, self);
      }
    }
  };
  add(app, add);
  return text;
}

}  // namespace

void UseHelpLayout(CLI::App& app) { app.formatter(std::make_shared<HelpFormatter>()); }

void AddBuiltIns(CLI::App& app, BuiltIns& builtIns) {
  app.set_version_flag("--version", "wallctl " WALLCTL_VERSION, "Print the version and exit");
  app.add_flag_callback(
      "--help-all",
      [&app] {
        std::cout << HelpOfEveryJob(app);
        throw CLI::Success();
      },
      "Print the help of every job and exit");
  builtIns.help = app.add_subcommand("help", "Show the help of a job: wallctl help cabinet set");
  // The words after help name a job; they are not to run it.
  builtIns.help->fallthrough(false);
  builtIns.help->add_option("job", builtIns.helpWords, "the job, as it is typed");
  std::string shells;
  for (const std::string_view shell : kCompletionShells) shells += (shells.empty() ? "" : ", ") + std::string(shell);
  builtIns.completion = app.add_subcommand("completion", "Print a shell completion script: source <(wallctl completion bash)");
  builtIns.completion->add_option("shell", builtIns.shell, shells)
      ->required()
      ->check(CLI::IsMember(std::vector<std::string>(std::begin(kCompletionShells), std::end(kCompletionShells))));
}

std::optional<int> RunBuiltIn(const CLI::App& app, const BuiltIns& builtIns, bool json) {
  if (builtIns.completion->parsed()) {
    std::cout << CompletionScript(app, builtIns.shell);
    return static_cast<int>(ExitCode::Done);
  }
  if (!builtIns.help->parsed()) return std::nullopt;
  const Walk walk = WalkWords(app, builtIns.helpWords, true);
  if (!walk.unknown.empty()) return ReportError(ExitCode::Usage, WalkProblem(app, walk), json);
  std::cout << HelpOf(*walk.at);
  return static_cast<int>(ExitCode::Done);
}

std::string UsageMessage(const CLI::App& app, const std::vector<std::string>& words, const std::string& parserMessage) {
  const std::string problem = WalkProblem(app, WalkWords(app, words, false));
  return problem.empty() ? parserMessage : problem;
}

bool AsksForJson(const std::vector<std::string>& words) {
  const auto end = std::find(words.begin(), words.end(), kEndOfOptions);
  return std::find(words.begin(), end, "--json") != end;
}

int ReportError(ExitCode code, const std::string& message, bool json, const nlohmann::json& data) {
  std::cerr << "wallctl: " << message << '\n';
  if (code == ExitCode::Usage) std::cerr << kSeeHelp << '\n';
  if (json) {
    nlohmann::json document = data;
    document["error"] = message;
    document["exitCode"] = static_cast<int>(code);
    std::cout << document.dump(2) << '\n';
  }
  return static_cast<int>(code);
}

}  // namespace wallctl
