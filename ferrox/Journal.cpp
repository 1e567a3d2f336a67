/*
 * Keeps the journal as one process-wide string that AppendLine extends and the exported functions
 * expose or empty.
 */
#include "ferrox/Journal.h"

#include <utility>

#include "platform/NumberText.h"

namespace ferrox::detail {
namespace {

// Built on first use, so static initialisers elsewhere can already journal.
std::string& Lines() {
  static std::string lines;
  return lines;
}

}  // namespace

void AppendArgument(std::string& line, int value) { line += std::to_string(value); }

// Without this overload a bool would promote to int and print 1 or 0.
void AppendArgument(std::string& line, bool value) { line += value ? "true" : "false"; }

void AppendArgument(std::string& line, double value) { line += platform::ShortestText(value); }

void AppendLine(std::string line) {
  Lines() += std::move(line);
  Lines() += '\n';
}

}  // namespace ferrox::detail

const char* FerroxJournal() { return ferrox::detail::Lines().c_str(); }

void FerroxClearJournal() { ferrox::detail::Lines().clear(); }
