#pragma once
// Texts that many writers commit to one target, each whole and distinct, the
// check that what a reader finds there is one of them, not a mix, and what a
// folder holds afterwards.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Files.h"

namespace walltest {

// Writer `writer`'s text of round `round`: a header naming both and a body
// whose length differs between rounds, so that a tail of another text shows.
inline std::string WriterText(int writer, int round) {
  const std::string header = "writer " + std::to_string(writer) + " round " + std::to_string(round) + "\n";
  return header + std::string(static_cast<std::size_t>(1000 + 997 * ((writer * 7 + round) % 64)),
                              static_cast<char>('a' + writer % 26));
}

// True when `text` is exactly one writer's text of one round.
inline bool IsOneWholeText(const std::string& text) {
  int writer = -1;
  int round = -1;
  if (std::sscanf(text.c_str(), "writer %d round %d\n", &writer, &round) != 2) return false;
  return writer >= 0 && round >= 0 && text == WriterText(writer, round);
}

// Commits `rounds` texts of `writer` to `target`; false at the first that fails.
inline bool CommitRounds(const std::string& target, int writer, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    if (!platform::ReplaceWholeFile(target, WriterText(writer, round))) return false;
  }
  return true;
}

// The file's bytes; empty when it cannot be opened.
inline std::string ReadText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

using Names = std::vector<std::string>;

// The names in `folder`, sorted.
inline Names NamesIn(const std::string& folder) {
  Names names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace walltest
