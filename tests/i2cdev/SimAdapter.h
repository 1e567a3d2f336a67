#pragma once
// The test double behind the i2c-dev bridge's system calls: an adapter node
// /dev/i2c-N (N the simulated wall's bridge index) whose I2C_RDWR messages are
// decoded back into the bridge calls they encode and answered by the
// simulated wall, so that its state, faults and trace follow the bus.
//
// Like the kernel it refuses more than 42 messages or 8,192 bytes a message
// (EINVAL) and messages beyond the adapter's limits (EOPNOTSUPP, or the
// error its driver gives). Like an
// EEPROM, the wall's EEPROM leaves its address unacknowledged for a few
// transfers after each write. Files and environment variables are the
// double's own, so that no test reads the machine's configuration.

#include <linux/i2c.h>

#include <cerrno>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "transport/Tavlink.h"

namespace i2cdevtest {

struct Message {
  int addr = 0;   // 7-bit
  int flags = 0;  // I2C_M_RD for a read
  std::vector<int> bytes;  // written, or what the read received
  friend bool operator==(const Message&, const Message&) = default;
};

// One I2C_RDWR call, and the errno it ended with (0: done).
struct Transfer {
  std::vector<Message> messages;
  int error = 0;
  friend bool operator==(const Transfer&, const Transfer&) = default;
};

struct AdapterSettings {
  std::string name = "i2c-tiny-usb at bus 001 device 004";
  unsigned long functions = I2C_FUNC_I2C | I2C_FUNC_SMBUS_EMUL;  // I2C_FUNCS
  int maxWrite = 8192;
  int maxRead = 8192;
  int refusal = EOPNOTSUPP;  // errno for a message beyond them
  int eepromBusyPolls = 2;  // transfers the EEPROM ignores after a write
  unsigned major = 89;      // of the node: i2c-dev's, unless set otherwise
};

class TAVLINK_API SimAdapter {
 public:
  // A fresh adapter: settings applied, log, faults, files and variables cleared.
  void reset(const AdapterSettings& settings = {});
  const AdapterSettings& settings() const { return settings_; }

  // Every I2C_RDWR the bridge made, oldest first.
  const std::vector<Transfer>& log() const { return log_; }
  void clearLog() { log_.clear(); }

  // After `after` more transfers, `count` transfers fail with this errno
  // before reaching the bus.
  void failNext(int error, int count = 1, int after = 0);

  // The double's environment: TAVLINK_I2C_DEVICE names /dev/i2c-<bridge index>
  // unless set here (an empty value unsets it).
  void setVariable(const std::string& name, const std::string& value) { variables_[name] = value; }
  void setFile(const std::string& path, const std::string& text) { files_[path] = text; }

  // Time the bridge slept, on the double's own clock.
  std::chrono::microseconds slept() const { return slept_; }

  // The system calls.
  int open(const char* path);
  bool isOpen(int fd) const;
  int rdev(int fd) const;
  int ioctl(int fd, unsigned long request, void* argument);
  int close(int fd);
  const char* getenv(const char* name);
  std::optional<std::string> readFile(const std::string& path) const;
  std::chrono::steady_clock::time_point now() const { return start_ + slept_; }
  void sleepFor(std::chrono::microseconds duration) { slept_ += duration; }

 private:
  int transfer(void* argument);
  int decode(Transfer& transfer);

  AdapterSettings settings_;
  std::vector<Transfer> log_;
  std::map<int, int> open_;  // fd -> adapter number
  int nextFd_ = 100;
  int failError_ = 0;
  int failCount_ = 0;
  int failAfter_ = 0;
  int eepromBusy_ = 0;
  std::map<std::string, std::string> variables_;
  std::map<std::string, std::string> files_;
  std::string device_;
  std::chrono::steady_clock::time_point start_{};
  std::chrono::microseconds slept_{0};
};

TAVLINK_API SimAdapter& TheAdapter();

}  // namespace i2cdevtest
