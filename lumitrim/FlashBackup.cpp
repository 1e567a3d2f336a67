// Flash backup and restore: the module gains of every cabinet of the wall to
// the backup file and back.
//
// Data-loss note: the restore rewrites the gain pages of all 96 cabinets
// without asking. It therefore reads and checks the whole file first; a file
// that is short, holds a line of another form or a gain outside 0..127 is
// refused before anything goes to the wall.
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>

#include "lumitrim/BackupFormat.h"
#include "lumitrim/GainPage.h"
#include "lumitrim/LumitrimPort.h"
#include "lumitrim/RegisterMap.h"
#include "platform/Files.h"
#include "transport/BusMap.h"

using namespace lumitrim;

namespace {

using CabinetPages = PairGainWords[kGainPageCount];
using BackupTable = CabinetPages[backup::kBlockCount];

std::string LocalPath(const wchar_t* windowsPath) {
  return platform::NativePath(platform::NarrowPath(windowsPath));
}

// Backup and restore address one cabinet at a time by slave address and
// leave cabinetId alone.
void AddressBackupCabinet(LumitrimPort& port, int cabinet) {
  port.slaveAddress = transport::SlaveOfCabinet(cabinet);
  port.busAddress = transport::BusAddressOfSlave(port.slaveAddress);
}

// Reads the backup file one line at a time against the scan formats of
// BackupFormat.h, with scanf's meaning of a blank, "%*s" and "%d", but never
// across a line end and without overflowing on long numbers.
class LineReader {
 public:
  explicit LineReader(std::FILE* file) : file_(file), next_(std::getc(file)) {}

  // True when the next line holds exactly what `format` describes, blanks
  // aside; `values` receives its numbers in order.
  bool MatchLine(const char* format, std::span<int> values) {
    auto value = values.begin();
    for (const char* f = format; *f != '\0'; ++f) {
      if (*f == ' ') {
        SkipBlanks();
      } else if (f[0] == '%' && f[1] == '*' && f[2] == 's') {
        f += 2;
        SkipBlanks();
        if (!SkipWord()) return false;
      } else if (f[0] == '%' && f[1] == 'd') {
        f += 1;
        SkipBlanks();
        if (value == values.end() || !ReadNumber(*value++)) return false;
      } else {
        if (next_ != *f) return false;
        Advance();
      }
    }
    SkipBlanks();
    if (next_ == '\n') {
      Advance();
      return true;
    }
    return next_ == EOF;
  }

  // True when nothing but white space is left.
  bool AtEnd() {
    while (IsBlank(next_) || next_ == '\n') Advance();
    return next_ == EOF && !std::ferror(file_);
  }

 private:
  // Larger numbers are only ever refused, so digits beyond this add nothing.
  static constexpr int kNumberCeiling = 1'000'000;

  // A carriage return counts as a blank: CR LF and LF files read the same.
  static bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }
  static bool IsDigit(int c) { return c >= '0' && c <= '9'; }

  void Advance() { next_ = std::getc(file_); }
  void SkipBlanks() {
    while (IsBlank(next_)) Advance();
  }

  bool SkipWord() {
    if (next_ == EOF || next_ == '\n' || IsBlank(next_)) return false;
    while (next_ != EOF && next_ != '\n' && !IsBlank(next_)) Advance();
    return true;
  }

  bool ReadNumber(int& value) {
    const bool negative = next_ == '-';
    if (next_ == '-' || next_ == '+') Advance();
    if (!IsDigit(next_)) return false;
    value = 0;
    for (; IsDigit(next_); Advance()) {
      if (value < kNumberCeiling) value = value * 10 + (next_ - '0');
    }
    if (negative) value = -value;
    return true;
  }

  std::FILE* file_;
  int next_;
};

struct ModuleGains {
  int red = 0;
  int green = 0;
  int blue = 0;
};

// One module line; its module number is not used.
bool ReadModuleGains(LineReader& reader, ModuleGains& gains) {
  int values[backup::kModuleValues] = {};
  if (!reader.MatchLine(backup::kModuleScan, values)) return false;
  gains = {values[1], values[2], values[3]};
  return IsGain(gains.red) && IsGain(gains.green) && IsGain(gains.blue);
}

// One block: the header, whose cabinet ID is not used, and the 24 module
// lines, paired into the words of the 12 gain pages.
static_assert(backup::kModuleLines == kModulesPerGainPage * kGainPageCount);
bool ReadBlock(LineReader& reader, CabinetPages& pages) {
  int header[backup::kHeaderValues] = {};
  if (!reader.MatchLine(backup::kHeaderScan, header)) return false;
  for (PairGainWords& words : pages) {
    ModuleGains even, odd;
    if (!ReadModuleGains(reader, even) || !ReadModuleGains(reader, odd)) return false;
    words = {PairWordOf(even.red, odd.red), PairWordOf(even.green, odd.green), PairWordOf(even.blue, odd.blue)};
  }
  return true;
}

// The whole file, or false when it is not a complete backup of 96 blocks.
bool ReadBackupFile(BackupTable& table) {
  std::FILE* file = std::fopen(LocalPath(backup::kFile).c_str(), backup::kReadMode);
  if (file == nullptr) return false;
  LineReader reader(file);
  bool complete = true;
  for (CabinetPages& pages : table) {
    if (!ReadBlock(reader, pages)) {
      complete = false;
      break;
    }
  }
  complete = complete && reader.AtEnd();
  std::fclose(file);
  return complete;
}

}  // namespace

int LumitrimPort::ReadCabinetFlashdata() {
  platform::CreateFolder(LocalPath(backup::kFolder));
  // Written beside the earlier backup and moved over it when whole: a backup
  // that fails half way must not cost the engineer the last good one.
  const std::string path = LocalPath(backup::kFile);
  platform::Replacement replacement;
  std::FILE* file = replacement.Open(path, backup::kWriteMode);
  if (file == nullptr) return failCode;
  for (int cabinet = 0; cabinet < backup::kBlockCount; ++cabinet) {
    AddressBackupCabinet(*this, cabinet);
    std::fprintf(file, backup::kHeaderFormat, cabinet);
    for (int k = 0; k < kGainPageCount; ++k) {
      const int page = GainPageOfPair(k);  // modules `page` and `page + 1`
      SelectPage(*this, page);
      const PairGainWords words = ReadPairGainWords(*this);
      for (int module : {page, page + 1}) {
        std::fprintf(file, backup::kModuleFormat, module, ModuleGainOf(words.red, module),
                     ModuleGainOf(words.green, module), ModuleGainOf(words.blue, module));
      }
    }
  }
  // A backup that did not reach the disk whole must not pass for one.
  return replacement.Commit() ? doneCode : failCode;
}

int LumitrimPort::WriteCabinetFlashData() {
  BackupTable table{};
  if (!ReadBackupFile(table)) return failCode;
  for (int cabinet = 0; cabinet < backup::kBlockCount; ++cabinet) {
    AddressBackupCabinet(*this, cabinet);
    for (int k = 0; k < kGainPageCount; ++k) WriteGainPage(*this, GainPageOfPair(k), table[cabinet][k]);
    // Makes the cabinet show the pages just stored.
    PulseApplyChanges(*this);
  }
  return doneCode;
}
