#include "formats/BackupFile.h"

#include <algorithm>
#include <cstdio>
#include <span>

#include "platform/Files.h"

namespace formats::backup {
namespace {

constexpr char kWriteMode[] = "w";
constexpr char kReadMode[] = "r";

// Reads the file one line at a time against the scan formats above, with
// scanf's meaning of a blank, "%*s" and "%d", but never across a line end and
// without overflowing on long numbers. Counts lines for messages.
class LineReader {
 public:
  explicit LineReader(std::FILE* file) : file_(file), next_(std::getc(file)) {}

  int line() const { return line_; }
  bool atFileEnd() const { return next_ == EOF; }

  // True when the next line holds exactly what `format` describes, blanks
  // aside; `values` receives its numbers in order.
  bool matchLine(const char* format, std::span<int> values) {
    auto value = values.begin();
    for (const char* f = format; *f != '\0'; ++f) {
      if (*f == ' ') {
        skipBlanks();
      } else if (f[0] == '%' && f[1] == '*' && f[2] == 's') {
        f += 2;
        skipBlanks();
        if (!skipWord()) return false;
      } else if (f[0] == '%' && f[1] == 'd') {
        f += 1;
        skipBlanks();
        if (value == values.end() || !readNumber(*value++)) return false;
      } else {
        if (next_ != *f) return false;
        advance();
      }
    }
    skipBlanks();
    if (next_ == '\n') {
      advance();
      return true;
    }
    return next_ == EOF;
  }

  // True when nothing but white space is left.
  bool atEnd() {
    while (IsBlank(next_) || next_ == '\n') advance();
    return next_ == EOF && !std::ferror(file_);
  }

 private:
  // Larger numbers are only ever refused, so digits beyond this add nothing.
  static constexpr int kNumberCeiling = 1'000'000;

  // A carriage return counts as a blank: CR LF and LF files read the same.
  static bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
  static bool IsDigit(int c) { return c >= '0' && c <= '9'; }

  void advance() {
    if (next_ == '\n') ++line_;
    next_ = std::getc(file_);
  }
  void skipBlanks() {
    while (IsBlank(next_)) advance();
  }

  bool skipWord() {
    if (next_ == EOF || next_ == '\n' || IsBlank(next_)) return false;
    while (next_ != EOF && next_ != '\n' && !IsBlank(next_)) advance();
    return true;
  }

  bool readNumber(int& value) {
    const bool negative = next_ == '-';
    if (next_ == '-' || next_ == '+') advance();
    if (!IsDigit(next_)) return false;
    value = 0;
    for (; IsDigit(next_); advance()) {
      if (value < kNumberCeiling) value = value * 10 + (next_ - '0');
    }
    if (negative) value = -value;
    return true;
  }

  std::FILE* file_;
  int next_;
  int line_ = 1;
};

class BlockReader {
 public:
  explicit BlockReader(std::FILE* file) : reader_(file) {}

  std::optional<Problem> read(WallGains& gains) {
    for (int cabinet = 0; cabinet < kCabinets; ++cabinet) {
      int header[kHeaderValues] = {};
      if (!reader_.matchLine(kHeaderScan, header)) {
        return expected("the header of cabinet " + std::to_string(cabinet) + " (Cabinet ID : " +
                        std::to_string(cabinet) + ")");
      }
      for (int module = 0; module < kModulesPerCabinet; ++module) {
        auto problem = readModule(cabinet, module, gains[static_cast<size_t>(cabinet)][static_cast<size_t>(module)]);
        if (problem) return problem;
      }
    }
    if (!reader_.atEnd()) return Problem{reader_.line(), "text after the last of the " + std::to_string(kCabinets) + " cabinets"};
    return std::nullopt;
  }

 private:
  // One module line; its module number is not used.
  std::optional<Problem> readModule(int cabinet, int module, ModuleGains& gains) {
    const int line = reader_.line();
    int values[kModuleValues] = {};
    if (!reader_.matchLine(kModuleScan, values)) {
      return expected("module " + std::to_string(module) + " of cabinet " + std::to_string(cabinet) + " (" +
                      std::to_string(module) + " : red, green, blue)");
    }
    gains = {values[1], values[2], values[3]};
    for (const int gain : {gains.red, gains.green, gains.blue}) {
      if (!IsGain(gain)) {
        return Problem{line, "the gain " + std::to_string(gain) + " is outside 0 to " + std::to_string(kMaxGain)};
      }
    }
    return std::nullopt;
  }

  Problem expected(const std::string& what) const {
    return {reader_.line(), "expected " + what + (reader_.atFileEnd() ? ", but the file ends" : "")};
  }

  LineReader reader_;
};

std::string LocalPath(const wchar_t* windowsPath) {
  return platform::NativePath(platform::NarrowPath(windowsPath));
}

}  // namespace

std::string FolderPath() { return LocalPath(kFolder); }
std::string FilePath() { return LocalPath(kFile); }

std::optional<Problem> Read(const std::string& path, WallGains& gains) {
  std::FILE* file = std::fopen(path.c_str(), kReadMode);
  if (file == nullptr) return Problem{0, "it cannot be opened: " + platform::LastErrorText()};
  auto problem = BlockReader(file).read(gains);
  std::fclose(file);
  return problem;
}

std::vector<int> ZeroBlocks(const WallGains& gains) {
  std::vector<int> ids;
  for (int id = 0; id < kCabinets; ++id) {
    const CabinetGains& modules = gains[static_cast<size_t>(id)];
    if (std::all_of(modules.begin(), modules.end(), [](const ModuleGains& g) { return g == ModuleGains{}; })) {
      ids.push_back(id);
    }
  }
  return ids;
}

bool Write(const std::string& path, const std::function<CabinetGains(int cabinet)>& readCabinet) {
  // The replacement could be written beside a folder, but never moved over
  // it: found out before the first cabinet is read.
  if (platform::FolderExists(path)) return false;
  platform::Replacement replacement;
  std::FILE* file = replacement.Open(path, kWriteMode);
  if (file == nullptr) return false;
  for (int cabinet = 0; cabinet < kCabinets; ++cabinet) {
    const CabinetGains modules = readCabinet(cabinet);
    std::fprintf(file, kHeaderFormat, cabinet);
    for (int module = 0; module < kModulesPerCabinet; ++module) {
      const ModuleGains& g = modules[static_cast<size_t>(module)];
      std::fprintf(file, kModuleFormat, module, g.red, g.green, g.blue);
    }
  }
  // A backup that did not reach the disk whole must not pass for one.
  return replacement.Commit();
}

}  // namespace formats::backup
