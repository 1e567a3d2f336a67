/*
 * Turns the CLI11 app tree into a completion script for bash, zsh or fish. Collect flattens the
 * tree into a list of places, and both script builders walk that list, so a job added to the app
 * before the call needs no change here. Places point into the app and do not own it, so it has to
 * stay alive and unchanged while a script is built. zsh gets the bash script behind a short
 * prologue.
 */
#include "tools/wallctl/Completion.h"

#include <vector>

namespace wallctl {
namespace {

// One place on the command line: the words that lead there from wallctl,
// and the app that takes what follows.
struct Place {
  // Empty for wallctl itself.
  std::vector<std::string> path;
  const CLI::App* app;
};

// Depth first, each app before its subcommands, so the root with its empty path comes first. The
// filter that accepts everything is needed: without one, CLI11 gives only the subcommands chosen
// on the parsed command line.
void Collect(const CLI::App& app, std::vector<std::string> path, std::vector<Place>& places) {
  places.push_back({path, &app});
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) {
    std::vector<std::string> next = path;
    next.push_back(sub->get_name());
    Collect(*sub, next, places);
  }
}

// CLI11 keeps the names without their dashes, so they are put back here. A purely positional
// argument has neither long nor short names and adds nothing.
std::vector<std::string> OptionWords(const CLI::App& app) {
  std::vector<std::string> words;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) words.push_back("--" + name);
    for (const std::string& name : option->get_snames()) words.push_back("-" + name);
  }
  return words;
}

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// Inside single quotes of fish.
std::string FishQuoted(const std::string& text) {
  // Only the quote and the backslash need escaping there: it's becomes 'it\'s'.
  std::string quoted = "'";
  for (const char c : text) {
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

std::vector<std::string> SubcommandNames(const CLI::App& app) {
  std::vector<std::string> names;
  for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) names.push_back(sub->get_name());
  return names;
}

// The path of the words typed so far is kept as " cabinet set"; the global
// options complete everywhere, since they may follow any job.
std::string BashScript(const CLI::App& app, const std::vector<Place>& places) {
  std::string known;
  std::string candidates;
  const std::string global = Joined(OptionWords(app));
  for (const Place& place : places) {
    const std::string path = place.path.empty() ? "" : " " + Joined(place.path);
    // The root is left out of the known paths, since the script's path starts out empty and only
    // ever grows by a word.
    if (!place.path.empty()) known += std::string(known.empty() ? "" : "|") + "\"" + path + "\"";
    std::string words = Joined(SubcommandNames(*place.app));
    // The root's own options are already in the global list, which every place gets below; adding
    // them here would offer them twice.
    if (place.app != &app) words += (words.empty() ? "" : " ") + Joined(OptionWords(*place.app));
    candidates += "    \"" + path + "\") words=\"" + words + " " + global + "\" ;;\n";
  }
  // In the script, a word extends the path only when the longer path is a known one, so options
  // and values are passed over: after "cabinet --json set" the path is " cabinet", stays so at
  // --json, and ends as " cabinet set".
  return "# wallctl completion for bash: source <(wallctl completion bash)\n"
         "_wallctl() {\n"
         "  local cur=\"${COMP_WORDS[COMP_CWORD]}\" path=\"\" word words=\"\" i\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    word=\"${COMP_WORDS[i]}\"\n"
         "    case \"$path $word\" in\n"
         "      " + known + ") path=\"$path $word\" ;;\n"
         "    esac\n"
         "  done\n"
         "  case \"$path\" in\n" +
         candidates +
         "  esac\n"
         "  COMPREPLY=($(compgen -W \"$words\" -- \"$cur\"))\n"
         "}\n"
         "complete -F _wallctl wallctl\n";
}

std::string FishScript(const CLI::App& app, const std::vector<Place>& places) {
  std::string script = "# wallctl completion for fish: wallctl completion fish | source\n";
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) {
      script += "complete -c wallctl -l " + name + " -d " + FishQuoted(option->get_description()) + "\n";
    }
  }
  for (const Place& place : places) {
    std::string seen;
    for (const std::string& word : place.path) seen += "; and __fish_seen_subcommand_from " + word;
    const std::vector<std::string> subs = SubcommandNames(*place.app);
    // Drops the leading "; and ", six characters, from the first condition. The root has to be
    // told apart first, because substr(6) on its empty text would throw.
    const std::string here = place.path.empty() ? "__fish_use_subcommand" : seen.substr(6);
    // Stops a group from offering its jobs again once one of them has been typed.
    const std::string notDeeper = subs.empty() ? "" : "; and not __fish_seen_subcommand_from " + Joined(subs);
    for (const CLI::App* sub : place.app->get_subcommands([](const CLI::App*) { return true; })) {
      script += "complete -c wallctl -f -n " + FishQuoted(place.path.empty() ? here : here + notDeeper) + " -a " +
                sub->get_name() + " -d " + FishQuoted(sub->get_description()) + "\n";
    }
    // The root's options were written above without a condition, so they already complete
    // everywhere.
    if (place.path.empty()) continue;
    for (const CLI::Option* option : place.app->get_options()) {
      for (const std::string& name : option->get_lnames()) {
        script += "complete -c wallctl -n " + FishQuoted(here) + " -l " + name + " -d " +
                  FishQuoted(option->get_description()) + "\n";
      }
    }
  }
  return script;
}

}  // namespace

// A name other than fish or zsh gets the bash script; an unknown shell is not refused here.
std::string CompletionScript(const CLI::App& app, std::string_view shell) {
  std::vector<Place> places;
  Collect(app, {}, places);
  if (shell == "fish") return FishScript(app, places);
  const std::string bash = BashScript(app, places);
  if (shell == "zsh") {
    // bashcompinit gives zsh the complete and compgen commands, so it has to run before the bash
    // part that calls them.
    return "#compdef wallctl\n# wallctl completion for zsh: source <(wallctl completion zsh)\n"
           "autoload -U +X bashcompinit && bashcompinit\n" + bash;
  }
  return bash;
}

}  // namespace wallctl
