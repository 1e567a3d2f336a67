#include "tools/wallctl/BackupFile.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/Files.h"
#include "tools/wallctl/Job.h"

namespace wallctl {
namespace {

// The restore's formats, with the count of characters read appended.
constexpr const char* kHeaderFormat = " %*s %*s : %d%n";
constexpr const char* kModuleFormat = " %d : %d, %d, %d%n";

class BackupReader {
 public:
  BackupReader(const std::string& path, std::string text) : path_(path), text_(std::move(text)) {}

  std::vector<CabinetGains> read() {
    std::vector<CabinetGains> wall(kBackupCabinets);
    for (int cabinet = 0; cabinet < kBackupCabinets; ++cabinet) {
      int id = 0;
      int used = 0;
      if (std::sscanf(text_.c_str() + position_, kHeaderFormat, &id, &used) != 1) {
        fail("expected the header of cabinet " + std::to_string(cabinet) + " ('Cabinet ID : " +
             std::to_string(cabinet) + "')");
      }
      position_ += static_cast<size_t>(used);
      for (int module = 0; module < kModulesPerCabinet; ++module) {
        int number = 0;
        ModuleGains& gains = wall[static_cast<size_t>(cabinet)][static_cast<size_t>(module)];
        if (std::sscanf(text_.c_str() + position_, kModuleFormat, &number, &gains.red, &gains.green,
                        &gains.blue, &used) != 4) {
          fail("expected module " + std::to_string(module) + " of cabinet " + std::to_string(cabinet) +
               " ('" + std::to_string(module) + " : red, green, blue')");
        }
        position_ += static_cast<size_t>(used);
        for (const int gain : {gains.red, gains.green, gains.blue}) {
          if (gain < 0 || gain > kMaxGain) {
            fail("module " + std::to_string(module) + " of cabinet " + std::to_string(cabinet) + " has the gain " +
                 std::to_string(gain) + ", outside 0 to " + std::to_string(kMaxGain));
          }
        }
      }
    }
    return wall;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    // The line where reading stopped: the next one that holds anything.
    size_t at = position_;
    while (at < text_.size() && std::isspace(static_cast<unsigned char>(text_[at]))) ++at;
    const long long line = 1 + std::count(text_.begin(), text_.begin() + static_cast<long>(at), '\n');
    throw Failure("backup file " + path_ + " line " + std::to_string(line) + ": " + what +
                  (at >= text_.size() ? ", but the file ends" : ""));
  }

  const std::string& path_;
  const std::string text_;
  size_t position_ = 0;
};

}  // namespace

std::string BackupFilePath() { return platform::NativePath(".\\FlashDataFiles\\FlashDataFiles.txt"); }

std::vector<CabinetGains> ReadBackupFile(const std::string& path) {
  std::ifstream file(path);
  if (!file) throw Failure("there is no backup file " + path + "; make one with 'wallctl backup'");
  std::ostringstream text;
  text << file.rdbuf();
  return BackupReader(path, text.str()).read();
}

}  // namespace wallctl
