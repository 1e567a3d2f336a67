/*
 * Reads a whole backup into memory, one line at a time, and refuses it at the first line that does
 * not fit. The reader keeps the current line and its number as shared state: nextLine fills them,
 * matches tests the line against a scan format, and fail puts the number in its message. Gains are
 * handed out only after the complete file has passed.
 */
#include "tools/wallctl/BackupFile.h"

#include <cstdio>
#include <fstream>

#include "platform/Files.h"
#include "tools/wallctl/Job.h"

namespace wallctl {
namespace {

// Gains have at most three digits; longer digit runs are refused before
// they are converted.
constexpr size_t kMaxDigitRun = 6;

class BackupReader {
 public:
  BackupReader(const std::string& path, std::istream& file) : path_(path), file_(file) {}

  std::vector<CabinetGains> read() {
    std::vector<CabinetGains> wall(kBackupCabinets);
    // The added %n stores how many characters were consumed. It does not count in sscanf's return
    // value, so the expected number of values stays that of the format.
    const std::string headerScan = std::string(lumitrim::backup::kHeaderScan) + "%n";
    const std::string moduleScan = std::string(lumitrim::backup::kModuleScan) + "%n";
    for (int cabinet = 0; cabinet < kBackupCabinets; ++cabinet) {
      int id = 0;
      if (!nextLine() || !matches(headerScan, lumitrim::backup::kHeaderValues, &id)) {
        fail("expected the header of cabinet " + std::to_string(cabinet) + " (Cabinet ID : " +
             std::to_string(cabinet) + ")");
      }
      for (int module = 0; module < kModulesPerCabinet; ++module) {
        int number = 0;
        ModuleGains& g = wall[static_cast<size_t>(cabinet)][static_cast<size_t>(module)];
        if (!nextLine() || !matches(moduleScan, lumitrim::backup::kModuleValues, &number, &g.red, &g.green, &g.blue)) {
          fail("expected module " + std::to_string(module) + " of cabinet " + std::to_string(cabinet) + " (" +
               std::to_string(module) + " : red, green, blue)");
        }
        for (const int gain : {g.red, g.green, g.blue}) {
          // The scan accepts a sign and up to six digits, so -5 and 128 get this far and are
          // refused here.
          if (gain < 0 || gain > kMaxGain) fail("the gain " + std::to_string(gain) + " is outside 0 to 127");
        }
      }
    }
    // Blank lines after the last block are allowed; any other text means that there is more than
    // the restore would read.
    while (nextLine()) {
      if (line_.find_first_not_of(" \t\r\v\f") != std::string::npos) fail("more than 96 cabinets");
    }
    return wall;
  }

 private:
  bool nextLine() {
    if (!std::getline(file_, line_)) {
      // A getline that fails at the end of the file can leave the previous line in place; fail
      // needs an empty line to recognise the end.
      line_.clear();
      return false;
    }
    ++lineNumber_;
    return true;
  }

  // The whole line matches the scan format, blanks aside.
  template <typename... Values>
  bool matches(const std::string& scan, int expected, Values*... values) const {
    size_t run = 0;
    for (const char c : line_) {
      // Counts the current run of digits and starts again at any other character. Six digits, at
      // most 999999, fit an int; a number too large for an int would make sscanf's result
      // undefined.
      run = (c >= '0' && c <= '9') ? run + 1 : 0;
      if (run > kMaxDigitRun) return false;
    }
    // Stays 0 if the scan stops before %n, in which case the check of the rest starts at the
    // beginning of the line and refuses it.
    int used = 0;
    if (std::sscanf(line_.c_str(), scan.c_str(), values..., &used) != expected) return false;
    return line_.find_first_not_of(" \t\r\v\f", static_cast<size_t>(used)) == std::string::npos;
  }

  [[noreturn]] void fail(const std::string& what) const {
    throw Failure("backup file " + path_ + " line " + std::to_string(lineNumber_) + ": " + what +
                  (file_.eof() && line_.empty() ? ", but the file ends" : ""));
  }

  // Held by reference, so the path and the stream must outlive the reader; ReadBackupFile uses it
  // within one expression.
  const std::string& path_;
  std::istream& file_;
  std::string line_;
  int lineNumber_ = 0;
};

}  // namespace

std::string BackupFilePath() {
  return platform::NativePath(platform::NarrowPath(lumitrim::backup::kFile));
}

std::vector<CabinetGains> ReadBackupFile(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw Failure("there is no backup file " + path + "; make one with 'wallctl backup'");
  return BackupReader(path, file).read();
}

}  // namespace wallctl
