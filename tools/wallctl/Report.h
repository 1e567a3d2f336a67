#pragma once
// A job's result, told as lines of text for the engineer or as one JSON
// object (--json) for scripts; the text is told from the same data.

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "formats/BusTime.h"

namespace wallctl {

class Report {
 public:
  // The data of the result, for --json and the text.
  nlohmann::json data = nlohmann::json::object();

  // What the job takes on hardware at the bridge's timing: its bus time
  // beside its fixed waits, and both together, in ms.
  void setBudget(const formats::HardwareFigures& figures, const formats::BridgeTiming& timing);
  // Waits the job made, in ms, told as what they take on hardware.
  void setWaits(long long milliseconds, bool virtualTime);
  // The bus's own time and the wall's clock over the job's transfers.
  void setBusTime(long long busMs, long long hardwareMs);
  void setTrace(std::vector<std::string> lines) { trace_ = std::move(lines); }
  const std::vector<std::string>& trace() const { return trace_; }

  // `text`: the result told as lines. quiet leaves out the note on the waits.
  void print(std::ostream& out, bool json, bool quiet, const std::vector<std::string>& text) const;

 private:
  std::vector<std::string> trace_;
  long long waits_ = -1;
  std::string budget_;  // the budget told as text
  bool virtualTime_ = false;
};

// One line of text from its parts, as a stream would print them.
template <typename... Parts>
std::string Line(const Parts&... parts) {
  std::ostringstream line;
  (line << ... << parts);
  return line.str();
}

// Bytes from the wall or a file as printable text: bytes outside printable
// ASCII become \xNN, so that what is shown is exactly what is stored.
std::string Printable(std::string_view bytes);

// The text in a fixed-size field: up to its first NUL, or the whole field.
std::string FieldText(const void* field, size_t size);

// "0x0184"
std::string Hex16(int value);
// "0x1F", for a one-byte field
std::string Hex8(int value);

// "device0, target1", or "none" for an empty list of names.
std::string Listed(const nlohmann::json& names);

// "version V1.0", or "no version text" for an empty one.
std::string VersionLabel(const std::string& printableText);

// "2.0 s", "4 min 33 s"
std::string Duration(long long milliseconds);

// What a procedure takes on hardware at the bridge's timing, in ms: its
// waits and its bus time; and told, "2.1 s on hardware, 108 ms of bus time
// and 2.0 s of waits".
long long HardwareMs(const formats::HardwareFigures& figures, const formats::BridgeTiming& timing);
std::string HardwareTime(const formats::HardwareFigures& figures, const formats::BridgeTiming& timing);

// "0-5, 7, 9-95"
std::string Ranges(const std::vector<int>& sortedIds);
// "cabinet 40", "cabinets 0-5, 7": the word in the number the list needs.
std::string Named(const std::string& word, const std::vector<int>& sortedIds);
// "1 cabinet", "8 cabinets"
std::string Counted(std::size_t count, const std::string& word);

}  // namespace wallctl
