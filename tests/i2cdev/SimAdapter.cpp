/*
 * Answers the system calls of the i2c-dev bridge from the simulated wall, so the bridge runs
 * without a kernel driver or hardware. The calls arrive through i2cdev::System and end in one
 * shared SimAdapter. A transfer is copied into a record, checked against the message limits,
 * failed if a test asked for that, and otherwise decoded into register or EEPROM accesses on the
 * wall; bytes read go back to the caller and the record is logged. Inside, errors travel as
 * positive errno values with 0 for success, and only the outer calls turn them into -1 and errno.
 */
#include "tests/i2cdev/SimAdapter.h"

#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "bridges/i2cdev/BusLimits.h"
#include "bridges/i2cdev/System.h"
#include "sim/SimulatedWall.h"
#include "transport/BusMap.h"

namespace i2cdevtest {
namespace {

using transport::kEepromLowerBus;
using transport::kEepromUpperBus;
using transport::kWordBytes;
using transport::kWordReplySize;

constexpr int kOffsetBytes = i2cdev::kAddressBytes;
// A device that does not acknowledge its address.
constexpr int kNoAcknowledge = ENXIO;

bool IsEeprom(int bus) { return bus == kEepromLowerBus || bus == kEepromUpperBus; }

std::string NodeOf(int number) { return "/dev/i2c-" + std::to_string(number); }

int WallAdapterNumber() { return sim::TheWall().settings().bridgeIndex; }

bool WallConnected() { return sim::TheWall().openDevice() >= 0 && sim::TheWall().settings().bridgeAttached; }

// Pairs bytes high byte first and drops an odd one at the end: 0x12, 0x34, 0x56 gives the single
// word 0x1234.
std::vector<int> WordsOf(const std::vector<int>& bytes, std::size_t from) {
  std::vector<int> words;
  for (std::size_t i = from; i + 1 < bytes.size(); i += kWordBytes) words.push_back(bytes[i] << 8 | bytes[i + 1]);
  return words;
}

// The register or offset is sent high byte first: 0x01, 0x84 is 388. The message must hold at
// least two bytes, which decode() checks beforehand.
int StartOf(const Message& message) { return message.bytes[0] << 8 | message.bytes[1]; }

// A write of data after the register or offset, as the bridge call it encodes.
int DecodeWrite(int bus, const Message& message) {
  sim::Wall& wall = sim::TheWall();
  const int start = StartOf(message);
  const auto dataBytes = static_cast<int>(message.bytes.size()) - kOffsetBytes;
  std::vector<unsigned char> data(message.bytes.begin() + kOffsetBytes, message.bytes.end());
  const auto words = WordsOf(message.bytes, kOffsetBytes);
  const auto wordCount = static_cast<int>(words.size());
  int answered = 0;
  if (IsEeprom(bus) && dataBytes % kWordBytes != 0) {
    // Whole words go through the wall's block write; an odd byte count lands directly.
    if (!WallConnected()) return kNoAcknowledge;
    const int base = bus == kEepromUpperBus ? transport::kEepromHalfSize : 0;
    for (int i = 0; i < dataBytes; ++i) {
      // The mask is applied before the base is added, so an offset that runs past it wraps round
      // within the addressed half.
      wall.eeprom()[static_cast<std::size_t>(base + ((start + i) & i2cdev::kEepromOffsetMask))] =
          data[static_cast<std::size_t>(i)];
    }
    answered = 1;
  } else if (IsEeprom(bus) || (dataBytes != kWordBytes && dataBytes % kWordBytes == 0)) {
    // Takes every even EEPROM write, and other writes of even length except a single word: four
    // bytes go as two words, and a register number alone as none.
    answered = wall.setFpgaWords(bus, start, words.data(), wordCount);
  } else {
    // Left for a single register word or an odd number of bytes, passed on as raw bytes.
    answered = wall.setFpga(bus, start, data.data(), dataBytes);
  }
  return answered != 0 ? 0 : kNoAcknowledge;
}

// A write of the register or offset and a read, as the bridge call it encodes.
int DecodeRead(int bus, const Message& address, Message& reply) {
  sim::Wall& wall = sim::TheWall();
  const int start = StartOf(address);
  const auto count = static_cast<int>(reply.bytes.size());
  // getFpga is given no length, so the buffer has room for a full word reply even when fewer bytes
  // were asked for.
  std::vector<unsigned char> received(static_cast<std::size_t>(std::max(count, kWordReplySize)));
  const int answered = !IsEeprom(bus) && count == kWordBytes ? wall.getFpga(bus, start, received.data())
                                                              : wall.getFpgaBytes(bus, start, received.data(), count);
  if (answered == 0) return kNoAcknowledge;
  std::copy_n(received.begin(), count, reply.bytes.begin());
  return 0;
}

}  // namespace

// Descriptors in open_ stay open over a reset, so a bridge that already holds one can go on using
// it.
void SimAdapter::reset(const AdapterSettings& settings) {
  settings_ = settings;
  log_.clear();
  failError_ = failCount_ = failAfter_ = 0;
  eepromBusy_ = 0;
  variables_.clear();
  files_.clear();
  slept_ = {};
}

// Lets `after` transfers through, then fails `count` of them: failNext(EIO, 2, 1) passes the
// first, fails the second and third and passes the fourth. A new call replaces what is left of the
// last one.
void SimAdapter::failNext(int error, int count, int after) {
  failError_ = error;
  failCount_ = count;
  failAfter_ = after;
}

int SimAdapter::open(const char* path) {
  if (!sim::TheWall().settings().bridgeAttached || path != NodeOf(WallAdapterNumber())) {
    errno = ENOENT;
    return -1;
  }
  open_[nextFd_] = WallAdapterNumber();
  return nextFd_++;
}

bool SimAdapter::isOpen(int fd) const { return open_.count(fd) != 0; }

// at() throws for an unknown descriptor, so callers ask isOpen() first, as fstat does.
int SimAdapter::rdev(int fd) const { return static_cast<int>(makedev(settings_.major, open_.at(fd))); }

int SimAdapter::close(int fd) {
  if (open_.erase(fd) == 0) {
    errno = EBADF;
    return -1;
  }
  return 0;
}

int SimAdapter::ioctl(int fd, unsigned long request, void* argument) {
  if (!isOpen(fd)) {
    errno = EBADF;
    return -1;
  }
  // The bridge can be detached while a descriptor is open: the descriptor remains valid, but the
  // device behind it is gone.
  if (!sim::TheWall().settings().bridgeAttached) {
    errno = ENODEV;
    return -1;
  }
  if (request == I2C_FUNCS) {
    *static_cast<unsigned long*>(argument) = settings_.functions;
    return 0;
  }
  if (request == I2C_RDWR) return transfer(argument);
  errno = ENOTTY;
  return -1;
}

int SimAdapter::transfer(void* argument) {
  auto& data = *static_cast<i2c_rdwr_ioctl_data*>(argument);
  const int count = static_cast<int>(data.nmsgs);
  Transfer record;
  int error = 0;
  // With too many messages the loop below does not run, so none is read and the record is logged
  // empty.
  if (count > i2cdev::kKernelMaxMessages) error = EINVAL;
  for (int i = 0; i < count && error == 0; ++i) {
    const i2c_msg& message = data.msgs[i];
    const bool read = (message.flags & I2C_M_RD) != 0;
    // The kernel's limit comes first and gives EINVAL; the adapter's own, possibly smaller, limit
    // gives the error chosen in the settings.
    if (message.len > i2cdev::kKernelMaxMessageBytes) error = EINVAL;
    else if (message.len > (read ? settings_.maxRead : settings_.maxWrite)) error = settings_.refusal;
    std::vector<int> bytes(message.len, 0);
    if (!read) std::copy_n(message.buf, message.len, bytes.begin());
    record.messages.push_back({message.addr, message.flags, std::move(bytes)});
  }
  // Only transfers within the limits count here; one refused above uses up neither counter.
  if (error == 0 && failCount_ > 0) {
    if (failAfter_ > 0) {
      --failAfter_;
    } else {
      --failCount_;
      error = failError_;
    }
  }
  // A failure asked for by the test skips decoding, so the wall stays as it was.
  if (error == 0) error = decode(record);
  if (error == 0) {
    // The caller's read buffers are filled only on success. This has to come before the record is
    // moved into the log.
    for (int i = 0; i < count; ++i) {
      if ((data.msgs[i].flags & I2C_M_RD) != 0) std::copy(record.messages[static_cast<std::size_t>(i)].bytes.begin(),
                                                          record.messages[static_cast<std::size_t>(i)].bytes.end(),
                                                          data.msgs[i].buf);
    }
  }
  record.error = error;
  log_.push_back(std::move(record));
  if (error != 0) {
    errno = error;
    return -1;
  }
  return count;
}

int SimAdapter::decode(Transfer& transfer) {
  auto& messages = transfer.messages;
  // Flags are compared as a whole, so a message with any other flag set is refused with
  // EOPNOTSUPP.
  const bool oneWrite = messages.size() == 1 && messages[0].flags == 0;
  const bool writeThenRead = messages.size() == 2 && messages[0].flags == 0 && messages[1].flags == I2C_M_RD &&
                             messages[0].addr == messages[1].addr;
  if (!(oneWrite || writeThenRead) || messages[0].bytes.size() < static_cast<std::size_t>(kOffsetBytes)) {
    return EOPNOTSUPP;
  }
  const int bus = transport::BusAddressOfSlave(messages[0].addr);
  // Each transfer to a busy EEPROM gets no acknowledge and uses up one poll: with eepromBusyPolls
  // at 3, three fail and the fourth is answered. Both halves share the counter.
  if (IsEeprom(bus) && eepromBusy_ > 0) {
    --eepromBusy_;
    return kNoAcknowledge;
  }
  if (writeThenRead) return DecodeRead(bus, messages[0], messages[1]);
  // The offset alone: acknowledge polling, or setting the address counter.
  if (IsEeprom(bus) && messages[0].bytes.size() == static_cast<std::size_t>(kOffsetBytes)) {
    return WallConnected() ? 0 : kNoAcknowledge;
  }
  const int error = DecodeWrite(bus, messages[0]);
  if (error == 0 && IsEeprom(bus)) eepromBusy_ = settings_.eepromBusyPolls;
  return error;
}

// A value set by the test wins, and an empty one hides the variable, even the default device path
// below.
const char* SimAdapter::getenv(const char* name) {
  const auto set = variables_.find(name);
  if (set != variables_.end()) return set->second.empty() ? nullptr : set->second.c_str();
  if (std::string_view(name) == i2cdev::kDeviceVariable) {
    // Kept in a member because the caller receives a pointer into the string; the next look-up
    // overwrites it.
    device_ = NodeOf(WallAdapterNumber());
    return device_.c_str();
  }
  // The failure log, to look into a failing run.
  if (std::string_view(name) == i2cdev::kLogVariable) return std::getenv(name);
  return nullptr;
}

std::optional<std::string> SimAdapter::readFile(const std::string& path) const {
  const auto file = files_.find(path);
  if (file != files_.end()) return file->second;
  // The name ends in a newline, as sysfs attributes do.
  if (path == "/sys/class/i2c-dev/i2c-" + std::to_string(WallAdapterNumber()) + "/name") return settings_.name + "\n";
  return std::nullopt;
}

SimAdapter& TheAdapter() {
  static SimAdapter adapter;
  return adapter;
}

}  // namespace i2cdevtest

namespace i2cdev {
namespace {

class AdapterSystem final : public System {
 public:
  int open(const char* path, int) override { return i2cdevtest::TheAdapter().open(path); }
  // Reports a character device whose major number comes from the settings and whose minor is the
  // adapter number, so a test can present a node of the wrong kind.
  int fstat(int fd, struct stat* status) override {
    if (!i2cdevtest::TheAdapter().isOpen(fd)) {
      errno = EBADF;
      return -1;
    }
    *status = {};
    status->st_mode = S_IFCHR | 0660;
    status->st_rdev = static_cast<dev_t>(i2cdevtest::TheAdapter().rdev(fd));
    return 0;
  }
  int ioctl(int fd, unsigned long request, void* argument) override {
    return i2cdevtest::TheAdapter().ioctl(fd, request, argument);
  }
  int close(int fd) override { return i2cdevtest::TheAdapter().close(fd); }
  const char* getenv(const char* name) override { return i2cdevtest::TheAdapter().getenv(name); }
  std::optional<std::string> readFile(const std::string& path) override {
    return i2cdevtest::TheAdapter().readFile(path);
  }
  std::chrono::steady_clock::time_point now() override { return i2cdevtest::TheAdapter().now(); }
  void sleepFor(std::chrono::microseconds duration) override { i2cdevtest::TheAdapter().sleepFor(duration); }
};

}  // namespace

// Defining this function here is what connects the bridge to the adapter: a program linked with it
// gets these calls instead of the real ones.
System& TheSystem() {
  static AdapterSystem system;
  return system;
}

}  // namespace i2cdev
