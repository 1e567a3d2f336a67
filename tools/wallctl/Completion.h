#pragma once
// Shell completion scripts for wallctl, made from its command line itself,
// so that every job and option is completed as --help lists it.

#include <optional>
#include <string>
#include <string_view>

#include <CLI/CLI.hpp>

namespace wallctl {

// The shells a script is made for.
inline constexpr std::string_view kCompletionShells[] = {"bash", "zsh", "fish"};

// The script for `shell`, to be sourced by it.
std::string CompletionScript(const CLI::App& app, std::string_view shell);

}  // namespace wallctl
