/*
 * Gathers a job's figures and tells them either as lines of text or as one JSON object. setBudget,
 * setWaits and setBusTime put their figures in `data`; the budget and the waits are also kept in
 * members, from which print makes the closing lines of the text form. The free functions turn
 * single values into text and hold no state. Every bus time worked out here goes through
 * BusWholeMs, so a total and its parts agree to the ms.
 */
#include "tools/wallctl/Report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controller/Registers.h"

namespace wallctl {

namespace {

// As the wall's clock shows it: to the nearest ms.
long long BusWholeMs(const formats::HardwareFigures& figures, const formats::BridgeTiming& timing) {
  // Rounded once, here, before the callers add the whole waitMs: 107.5 ms of bus time counts as
  // 108 beside 2000 of waits, 2108 in all.
  return std::llround(formats::BusMs(figures.transfers, figures.busBytes, timing));
}

}  // namespace

void Report::setBudget(const formats::HardwareFigures& figures, const formats::BridgeTiming& timing) {
  const long long busMs = BusWholeMs(figures, timing);
  data["budgetMs"] = figures.waitMs + busMs;
  data["budgetBusMs"] = busMs;
  data["budgetWaitMs"] = figures.waitMs;
  // Told from the same two arguments as the figures above, so the text and the JSON cannot differ;
  // print writes it after the job's own lines.
  budget_ = "stated: " + HardwareTime(figures, timing);
}

long long HardwareMs(const formats::HardwareFigures& figures, const formats::BridgeTiming& timing) {
  return figures.waitMs + BusWholeMs(figures, timing);
}

std::string HardwareTime(const formats::HardwareFigures& figures, const formats::BridgeTiming& timing) {
  const long long busMs = BusWholeMs(figures, timing);
  // Each part is rounded for display on its own: 2108 ms reads "2.1 s", made of "108 ms" and "2.0
  // s".
  return Line(Duration(figures.waitMs + busMs), " on hardware, ", Duration(busMs), " of bus time and ",
              Duration(figures.waitMs), " of waits");
}

void Report::setWaits(long long milliseconds, bool virtualTime) {
  waits_ = milliseconds;
  virtualTime_ = virtualTime;
  data["waitMs"] = milliseconds;
}

void Report::print(std::ostream& out, bool json, bool quiet, const std::vector<std::string>& text) const {
  if (json) {
    // A copy, since print is const: the trace joins this document alone, and `data` stays as the
    // job left it.
    nlohmann::json document = data;
    if (!trace_.empty()) document["trace"] = trace_;
    out << document.dump(2) << '\n';
    return;
  }
  for (const std::string& line : text) out << line << '\n';
  if (!budget_.empty() && !quiet) out << budget_ << '\n';
  // waits_ starts at -1, so a job that never set its waits gets no note, and neither does one that
  // waited 0 ms.
  if (waits_ > 0 && !quiet) {
    if (virtualTime_) {
      out << "waits: " << Duration(waits_) << " on hardware (virtual time here)\n";
    } else {
      out << "waits: " << Duration(waits_) << '\n';
    }
  }
  // The trace is printed even when quiet.
  for (const std::string& line : trace_) out << line << '\n';
}

void Report::setBusTime(long long busMs, long long hardwareMs) {
  data["busMs"] = busMs;
  data["hardwareMs"] = hardwareMs;
}

std::string Printable(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    // Where char is signed, byte 0xE9 would be negative and widen to FFFFFFE9 in the %02X below;
    // unsigned, it prints as \xE9.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      text += c;
    } else if (byte == '\\') {
      // A stored backslash is doubled, so it cannot be taken for the start of an escape.
      text += "\\\\";
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      text += escaped;
    }
  }
  return text;
}

std::string FieldText(const void* field, size_t size) {
  const auto* begin = static_cast<const char*>(field);
  // find gives the end of the field when there is no NUL, so nothing past `size` is read.
  return std::string(begin, std::find(begin, begin + size, '\0'));
}

std::string Hex16(int value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", value & controller::kValueMask);
  return text;
}

std::string Hex8(int value) {
  constexpr int kByteMask = 0xFF;
  char text[8];
  // The mask keeps the low byte alone, so -1 prints as 0xFF and fits the buffer.
  std::snprintf(text, sizeof text, "0x%02X", value & kByteMask);
  return text;
}

std::string Listed(const nlohmann::json& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ", ") + name.get<std::string>();
  return text.empty() ? "none" : text;
}

std::string VersionLabel(const std::string& printableText) {
  return printableText.empty() ? "no version text" : "version " + printableText;
}

std::string Duration(long long milliseconds) {
  char text[32];
  if (milliseconds < 1000) {
    std::snprintf(text, sizeof text, "%lld ms", milliseconds);
  } else if (milliseconds < 60'000) {
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(milliseconds) / 1000.0);
  } else {
    // Rounded to whole seconds before the split, so a carry reaches the minutes: 119,600 ms
    // becomes 120 s, "2 min 0 s", not "1 min 60 s".
    const long long seconds = (milliseconds + 500) / 1000;
    std::snprintf(text, sizeof text, "%lld min %lld s", seconds / 60, seconds % 60);
  }
  return text;
}

std::string Ranges(const std::vector<int>& sortedIds) {
  std::string text;
  // Each round takes one run of consecutive IDs, from first to last, and starts the next behind
  // it: 0, 1, 2, 5 gives "0-2, 5". The IDs must ascend without repeats; 3, 3, 4 would give "3,
  // 3-4".
  for (size_t first = 0; first < sortedIds.size();) {
    size_t last = first;
    while (last + 1 < sortedIds.size() && sortedIds[last + 1] == sortedIds[last] + 1) ++last;
    if (!text.empty()) text += ", ";
    text += std::to_string(sortedIds[first]);
    if (last > first) {
      text += '-';
      text += std::to_string(sortedIds[last]);
    }
    first = last + 1;
  }
  return text.empty() ? "none" : text;
}

std::string Named(const std::string& word, const std::vector<int>& sortedIds) {
  return word + (sortedIds.size() == 1 ? " " : "s ") + Ranges(sortedIds);
}

std::string Counted(std::size_t count, const std::string& word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

}  // namespace wallctl
