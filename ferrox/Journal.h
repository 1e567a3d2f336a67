#pragma once
// The engine's journal: one line per operation call with its arguments, in
// call order, across all engine objects of the process, so that a host or a
// test can see exactly what reached the engine.

#include <string>

#include "ferrox/FerroxExport.h"

extern "C" {
// Every call since the last clear, each line "Name(arg, arg, ...)\n".
// Integers in decimal, booleans as false / true, doubles in the shortest
// form that reads back as the same 64-bit value. Valid until the next call
// into the engine.
FERROX_EXPORT const char* FerroxJournal();
FERROX_EXPORT void FerroxClearJournal();
}

namespace ferrox {

namespace detail {
void AppendArgument(std::string& line, int value);
void AppendArgument(std::string& line, bool value);
void AppendArgument(std::string& line, double value);
void AppendLine(std::string line);
}  // namespace detail

template <typename... Args>
void Journal(const char* operation, Args... args) {
  std::string line = operation;
  line += '(';
  [[maybe_unused]] const char* separator = "";
  ((line += separator, detail::AppendArgument(line, args), separator = ", "), ...);
  line += ')';
  detail::AppendLine(std::move(line));
}

}  // namespace ferrox
