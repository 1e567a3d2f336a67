// The real system calls behind the bridge.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "bridges/i2cdev/System.h"

namespace i2cdev {
namespace {

// Hands the bridge's requests to the operating system and keeps no state, so results and errno
// arrive unchanged.
class PosixSystem final : public System {
 public:
  int open(const char* path, int flags) override { return ::open(path, flags); }
  int fstat(int fd, struct stat* status) override { return ::fstat(fd, status); }
  int ioctl(int fd, unsigned long request, void* argument) override { return ::ioctl(fd, request, argument); }
  int close(int fd) override { return ::close(fd); }
  const char* getenv(const char* name) override { return std::getenv(name); }
  std::optional<std::string> readFile(const std::string& path) override {
    std::ifstream file(path);
    // Only a file that cannot be opened gives nullopt; an empty one gives an empty string.
    // ReadSettings relies on this to tell a missing config file from an empty one.
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  // A steady clock, so setting the system time cannot stretch or cut the write cycle wait.
  std::chrono::steady_clock::time_point now() override { return std::chrono::steady_clock::now(); }
  void sleepFor(std::chrono::microseconds duration) override { std::this_thread::sleep_for(duration); }
};

}  // namespace

System& TheSystem() {
  static PosixSystem system;
  return system;
}

}  // namespace i2cdev
