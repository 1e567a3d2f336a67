#include "bridges/i2cdev/Bridge.h"

#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "transport/BusMap.h"

namespace i2cdev {
namespace {

using transport::kNoBridge;
using transport::kSearchBridges;

bool IsEeprom(int bus) { return bus == transport::kEepromLowerBus || bus == transport::kEepromUpperBus; }

// 0xA0 gives slave 0x50 and 0xA2 gives 0x51. checkTransfer has refused odd addresses by now, so
// the shift loses nothing.
int SlaveOf(int bus) { return bus >> 1; }

// The device index for adapter i2c-N: N, unless N cannot be one.
int IndexOf(unsigned number) {
  // i2c-3 gives 3, but 10 would read as a search in Enumerate and 255 as no bridge, so both give
  // 0, as larger numbers do. Index 0 can thus stand for several adapters; open takes the node from
  // the settings and only compares the index.
  const bool fits = number < static_cast<unsigned>(kNoBridge) && number != static_cast<unsigned>(kSearchBridges);
  return fits ? static_cast<int>(number) : kStandInIndex;
}

void PutAddress(std::uint8_t* to, int address) {
  to[0] = HighByte(address);
  to[1] = LowByte(address);
}

// Errors with which a device that is busy (or absent) leaves its address
// unacknowledged; drivers differ in which one they report.
bool IsNotAcknowledged(int error) {
  // EIO is also what transact reports for a transfer cut short, so such a poll is repeated too.
  return error == ENXIO || error == EREMOTEIO || error == EIO || error == EAGAIN;
}

// An adapter that takes less than its limits say refuses a longer message
// before it reaches the bus; drivers differ in which error they give.
bool IsRefusedAsTooLong(int error) { return error == EOPNOTSUPP || error == EMSGSIZE; }

std::string Hex(int value, int digits) {
  char text[16];
  // digits is the least width: 5 with 4 digits gives 0x0005. Where also runs for refused
  // arguments, and a negative one prints as its 32-bit pattern, which still fits.
  std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(value));
  return text;
}

std::string Where(int bus, int start) {
  return "bus " + Hex(bus, 2) + (IsEeprom(bus) ? " offset " + Hex(start, 4) : " register " + std::to_string(start));
}

std::string AdapterName(System& system, unsigned number) {
  char path[64];
  std::snprintf(path, sizeof path, kAdapterNameFormat, number);
  // An unreadable name is no failure: it stays empty and matches no known adapter.
  auto name = system.readFile(path).value_or("");
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
  return name;
}

}  // namespace

Bridge::~Bridge() { closeAdapter(); }

Bridge::Outcome Bridge::probe(const Settings& settings, Adapter& found) {
  if (settings.device.empty()) {
    return Failure{std::string("no adapter chosen: set ") + kDeviceVariable + " or the device line of " +
                   kSystemConfig};
  }
  found.path = settings.device;
  found.fd = system_.open(settings.device.c_str(), O_RDWR | O_CLOEXEC);
  if (found.fd < 0) return Failure{"cannot open " + found.path, errno};
  const auto refuse = [&](std::string what, int error) {
    system_.close(found.fd);
    found.fd = -1;
    return Failure{found.path + ": " + std::move(what), error};
  };
  struct stat status {};
  if (system_.fstat(found.fd, &status) != 0) return refuse("cannot tell what it is", errno);
  if (!S_ISCHR(status.st_mode) || major(status.st_rdev) != kI2cDevMajor) return refuse("not an i2c-dev node", 0);
  found.number = minor(status.st_rdev);
  found.index = IndexOf(found.number);
  unsigned long functions = 0;
  if (system_.ioctl(found.fd, I2C_FUNCS, &functions) != 0) return refuse("cannot ask what it offers", errno);
  found.functions = functions;
  // SMBus calls would put the word's bytes low first: only plain I2C will do.
  if ((functions & I2C_FUNC_I2C) == 0) return refuse("offers no plain I2C transfers (SMBus only)", 0);
  found.name = AdapterName(system_, found.number);
  found.limits = EffectiveLimits(settings, found.name);
  found.writeLimitSet = settings.maxWrite.has_value();
  found.readLimitSet = settings.maxRead.has_value();
  if (found.path == learned_.path) {
    if (!found.writeLimitSet) found.limits.maxWrite = std::min(found.limits.maxWrite, learned_.limits.maxWrite);
    if (!found.readLimitSet) found.limits.maxRead = std::min(found.limits.maxRead, learned_.limits.maxRead);
  }
  found.eepromPage = settings.eepromPage;
  found.writeCycleLimit = settings.writeCycleLimit;
  return std::nullopt;
}

// Opens the node only to test it and leaves adapter_ alone, so a search does not disturb an
// adapter in use.
int Bridge::search() {
  const SettingsRead read = ReadSettings(system_);
  // A broken config file is the user's to fix: always said.
  if (!read.error.empty()) {
    // Printed here rather than through fail, which is silent unless the log variable is set.
    std::fprintf(stderr, "tavlink i2c-dev: %s\n", read.error.c_str());
    return kNoBridge;
  }
  Adapter found;
  if (const auto failure = probe(read.settings, found)) {
    fail("EnumerateSMSCUSB2IIC", "search", *failure);
    return kNoBridge;
  }
  system_.close(found.fd);
  return found.index;
}

int Bridge::open(int index) {
  const SettingsRead read = ReadSettings(system_);
  if (!read.error.empty()) return 0;
  Adapter found;
  if (const auto failure = probe(read.settings, found)) {
    fail("EnumerateSMSCUSB2IIC", "open", *failure);
    return 0;
  }
  // With i2c-3 chosen, open(4) ends here; so does an index from a search made before the settings
  // changed.
  if (found.index != index) {
    system_.close(found.fd);
    fail("EnumerateSMSCUSB2IIC", "open",
         {"device " + std::to_string(index) + " is not the chosen adapter " + found.path + " (device " +
              std::to_string(found.index) + ")"});
    return 0;
  }
  // The old adapter goes only after the new one has passed every check, so for a moment both
  // descriptors are open, even for the same node.
  closeAdapter();
  adapter_ = std::move(found);
  return 1;
}

int Bridge::close(int index) {
  if (!adapter_ || adapter_->index != index) return 0;
  closeAdapter();
  return 1;
}

// Does nothing when no adapter is open. The reset keeps a descriptor from being closed twice, when
// its number may already belong to another file.
void Bridge::closeAdapter() {
  if (adapter_) system_.close(adapter_->fd);
  adapter_.reset();
}

// The result is false in every case, so that write and read can return it directly. The variable
// is read at each failure, not once at the start.
bool Bridge::fail(std::string_view call, const std::string& where, const Failure& failure) const {
  const char* log = system_.getenv(kLogVariable);
  if (log != nullptr && *log != '\0' && std::string_view(log) != "0") {
    std::string line = "tavlink i2c-dev: " + std::string(call) + " " + where + ": " + failure.what;
    if (failure.error != 0) line += std::string(": ") + std::strerror(failure.error);
    std::fprintf(stderr, "%s\n", line.c_str());
  }
  return false;
}

Bridge::Outcome Bridge::transact(i2c_msg* messages, int count) {
  i2c_rdwr_ioctl_data transfer{messages, static_cast<__u32>(count)};
  // The ioctl answers with the number of messages done. One of two is a failure without an errno
  // of its own, so it gets EIO.
  const int done = system_.ioctl(adapter_->fd, I2C_RDWR, &transfer);
  if (done == count) return std::nullopt;
  const int error = done < 0 ? errno : EIO;
  // The adapter is gone (unplugged): later calls fail without it until the
  // host opens the bridge again.
  if (error == ENODEV) closeAdapter();
  const char* what = error == ENXIO || error == EREMOTEIO ? "no acknowledge"
                     : error == ENODEV                   ? "adapter gone"
                                                         : "transfer failed";
  return Failure{what, error};
}

// After the adapter refused a message of `refusedLength` bytes as too long:
// true with a limit of half that length (at least the smallest that carries
// a transfer) to send the same bytes again with, false when the limit is the
// configured one or cannot go lower.
bool Bridge::lowerLimit(Direction direction, int refusedLength, const Failure& failure) {
  const bool read = direction == Direction::Read;
  const int minimum = read ? kMinReadLimit : kMinWriteLimit;
  if (!IsRefusedAsTooLong(failure.error) || (read ? adapter_->readLimitSet : adapter_->writeLimitSet) ||
      refusedLength <= minimum) {
    return false;
  }
  int& limit = read ? adapter_->limits.maxRead : adapter_->limits.maxWrite;
  limit = std::max(minimum, refusedLength / 2);
  if (learned_.path != adapter_->path) learned_ = {adapter_->path, {}};
  (read ? learned_.limits.maxRead : learned_.limits.maxWrite) = limit;
  learned_.lowered[read] = true;
  return true;
}

// A message went through: once a lowered limit has carried one, standard
// error says (once) what to configure.
void Bridge::carried(Direction direction) {
  const bool read = direction == Direction::Read;
  if (!learned_.lowered[read] || learned_.told[read] || learned_.path != adapter_->path) return;
  learned_.told[read] = true;
  const int limit = read ? adapter_->limits.maxRead : adapter_->limits.maxWrite;
  const char* key = read ? "max-read" : "max-write";
  std::fprintf(stderr,
               "tavlink i2c-dev: %s refuses longer %s messages than its limits say; it now gets at most %d bytes a "
               "message: set %s = %d in %s (or the file %s names)\n",
               adapter_->path.c_str(), read ? "read" : "write", limit, key, limit, kSystemConfig, kConfigVariable);
}

// Callers keep count within maxWrite less the two address bytes, so the whole message stays within
// the adapter's limit.
Bridge::Outcome Bridge::writeMessage(int slave, int start, const std::uint8_t* bytes, int count) {
  std::array<std::uint8_t, kAddressBytes + kKernelMaxMessageBytes> buffer;
  PutAddress(buffer.data(), start);
  std::copy_n(bytes, count, buffer.data() + kAddressBytes);
  i2c_msg message{static_cast<__u16>(slave), 0, static_cast<__u16>(kAddressBytes + count), buffer.data()};
  return transact(&message, 1);
}

Bridge::Outcome Bridge::writeRegister(int slave, int reg, const std::uint8_t* bytes, int count) {
  for (int done = 0; done < count;) {
    const int room = adapter_->limits.maxWrite - kAddressBytes;
    // A split keeps whole words: each part restarts at the register.
    const int part = count - done <= room ? count - done : room & ~1;
    if (auto failure = writeMessage(slave, reg, bytes + done, part)) {
      if (lowerLimit(Direction::Write, kAddressBytes + part, *failure)) continue;
      return failure;
    }
    carried(Direction::Write);
    done += part;
  }
  return std::nullopt;
}

// Data-loss note: a write that crossed a page boundary would wrap to the start
// of its page and overwrite bytes there; a write started before the previous
// write cycle ends is not acknowledged and lost.
Bridge::Outcome Bridge::writeEeprom(int slave, int start, const std::uint8_t* bytes, int count) {
  const int page = adapter_->eepromPage;
  for (int done = 0; done < count;) {
    const int room = (adapter_->limits.maxWrite - kAddressBytes) & ~1;
    const int offset = (start + done) & kEepromOffsetMask;
    const int part = std::min({count - done, page - offset % page, room});
    if (auto failure = writeMessage(slave, offset, bytes + done, part)) {
      if (lowerLimit(Direction::Write, kAddressBytes + part, *failure)) continue;
      return failure;
    }
    carried(Direction::Write);
    if (auto failure = awaitWriteCycle(slave, offset)) return failure;
    done += part;
  }
  return std::nullopt;
}

// Acknowledge polling: the EEPROM answers its address again once the write
// cycle is over. The poll writes the offset alone, which starts no write.
Bridge::Outcome Bridge::awaitWriteCycle(int slave, int offset) {
  const auto deadline = system_.now() + adapter_->writeCycleLimit;
  for (;;) {
    std::uint8_t address[kAddressBytes];
    PutAddress(address, offset);
    i2c_msg poll{static_cast<__u16>(slave), 0, kAddressBytes, address};
    auto failure = transact(&poll, 1);
    if (!failure) return std::nullopt;
    // Other errors must leave here: after ENODEV transact has emptied adapter_, which the timeout
    // text below reads.
    if (!IsNotAcknowledged(failure->error)) return failure;
    // Tested after the poll, so there is at least one try. A limit of 25 ms with 500 microsecond
    // pauses allows about 50.
    if (system_.now() >= deadline) {
      failure->what = "write cycle not over within " + std::to_string(adapter_->writeCycleLimit.count()) + " ms";
      return failure;
    }
    system_.sleepFor(kPollInterval);
  }
}

Bridge::Outcome Bridge::readAt(int slave, int start, std::uint8_t* into, int count) {
  std::uint8_t address[kAddressBytes];
  PutAddress(address, start);
  // Both messages go in one transfer; sent separately, another program's transfer could come
  // between them and move the address being read.
  i2c_msg messages[2] = {{static_cast<__u16>(slave), 0, kAddressBytes, address},
                         {static_cast<__u16>(slave), I2C_M_RD, static_cast<__u16>(count), into}};
  return transact(messages, 2);
}

Bridge::Outcome Bridge::readEeprom(int slave, int start, std::uint8_t* into, int count) {
  for (int done = 0; done < count;) {
    const int offset = (start + done) & kEepromOffsetMask;
    const int part = std::min(adapter_->limits.maxRead, count - done);
    if (auto failure = readAt(slave, offset, into + done, part)) {
      if (lowerLimit(Direction::Read, part, *failure)) continue;
      return failure;
    }
    carried(Direction::Read);
    done += part;
  }
  return std::nullopt;
}

// Must run before anything that uses adapter_ or fills a buffer of kMaxCallBytes. start + count
// has no limit of its own, since EEPROM offsets wrap.
Bridge::Outcome Bridge::checkTransfer(int bus, int start, const void* buffer, int count) const {
  if (!adapter_) return Failure{"no adapter open"};
  if (bus < 0 || bus > kMaxBusAddress || bus % 2 != 0) return Failure{"not a bus address"};
  if (start < 0 || start > kMaxRegister) return Failure{"register or offset out of range"};
  if (count < 0 || count > kMaxCallBytes || (buffer == nullptr && count > 0)) return Failure{"bad length"};
  return std::nullopt;
}

bool Bridge::write(std::string_view call, int bus, int start, const std::uint8_t* bytes, int count) {
  if (auto failure = checkTransfer(bus, start, bytes, count)) return fail(call, Where(bus, start), *failure);
  const auto outcome =
      IsEeprom(bus) ? writeEeprom(SlaveOf(bus), start, bytes, count) : writeRegister(SlaveOf(bus), start, bytes, count);
  return outcome ? fail(call, Where(bus, start), *outcome) : true;
}

bool Bridge::read(std::string_view call, int bus, int start, std::uint8_t* reply, int count) {
  if (auto failure = checkTransfer(bus, start, reply, count)) return fail(call, Where(bus, start), *failure);
  // No empty read message is sent, but the call still needs an open adapter and a valid address.
  if (count == 0) return true;
  if (!IsEeprom(bus) && count > adapter_->limits.maxRead) {
    // A register's reply cannot be split: the controller would answer each
    // part from the register again.
    return fail(call, Where(bus, start),
                {std::to_string(count) + " bytes are more than the adapter reads at once (" +
                 std::to_string(adapter_->limits.maxRead) + ")"});
  }
  // Read into a buffer of our own: the caller's stays as it was unless
  // every byte arrived.
  std::array<std::uint8_t, kMaxCallBytes> received{};
  const auto outcome = IsEeprom(bus) ? readEeprom(SlaveOf(bus), start, received.data(), count)
                                     : readAt(SlaveOf(bus), start, received.data(), count);
  if (outcome) return fail(call, Where(bus, start), *outcome);
  std::copy_n(received.data(), count, reply);
  return true;
}

// True means refused and already reported, so the caller only has to return 0. write and read
// themselves let EEPROM addresses through.
bool Bridge::refuseAtEeprom(std::string_view call, int bus, int reg) const {
  if (!IsEeprom(bus)) return false;
  fail(call, Where(bus, reg), {"a register call there would reach the controller EEPROM; refused"});
  return true;
}

// Never destroyed: the adapter stays open until the process ends (which
// closes it), whatever order other statics go in.
Bridge& TheBridge() {
  static Bridge* bridge = new Bridge(TheSystem());
  return *bridge;
}

}  // namespace i2cdev
