#pragma once
// A job's result, told as lines of text for the engineer or as one JSON
// object (--json) for scripts.

#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace wallctl {

class Report {
 public:
  // The data of the result, for --json.
  nlohmann::json data = nlohmann::json::object();

  // One line of the text form.
  template <typename... Parts>
  void say(const Parts&... parts) {
    std::ostringstream line;
    (line << ... << parts);
    lines_.push_back(line.str());
  }

  // Waits the job made, in ms, told as what they take on hardware.
  void setWaits(long long milliseconds, bool virtualTime);
  void setTrace(std::vector<std::string> lines) { trace_ = std::move(lines); }

  // quiet leaves out the note on the waits.
  void print(std::ostream& out, bool json, bool quiet) const;

 private:
  std::vector<std::string> lines_;
  std::vector<std::string> trace_;
  long long waits_ = -1;
  bool virtualTime_ = false;
};

// Bytes from the wall or a file as printable text: bytes outside printable
// ASCII become \xNN, so that what is shown is exactly what is stored.
std::string Printable(std::string_view bytes);

// The text in a fixed-size field: up to its first NUL, or the whole field.
std::string FieldText(const void* field, size_t size);

// "0x0184"
std::string Hex16(int value);

// "2.0 s", "4 min 33 s"
std::string Duration(long long milliseconds);

// "0-5, 7, 9-95"
std::string Ranges(const std::vector<int>& sortedIds);

}  // namespace wallctl
