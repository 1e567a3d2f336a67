#pragma once
// The bridge over one i2c-dev adapter: finding and opening the chosen adapter,
// and the register and EEPROM transfers as I2C messages.
//
// On the bus (7-bit slave = bus address / 2):
//  - register write: one write message, register high, register low, then
//    the bytes (a word: value high, value low);
//  - register read: a write of the two register bytes and, after a repeated
//    start, a read of the reply (high byte first);
//  - block write to a register: register bytes, then the words high byte
//    first; split into messages of whole words that each repeat the register,
//    since the controller streams every word to that one register;
//  - EEPROM (bus 0xA0 / 0xA2): two offset bytes, then data; reads with a
//    repeated start. Writes are split at the write page and wait for each
//    write cycle; reads split at the adapter's read limit. Offsets roll over
//    within each 64 KiB device, as the device's own address counter does.
// Every call is one I2C_RDWR of one write, or of one write and one read, so
// adapters that take nothing more (such as the CP2112) work too. A failed transfer
// is a failed call, and a failed read leaves the caller's buffer untouched.
// An adapter whose limits are not configured and that refuses a message as
// too long (EOPNOTSUPP, EMSGSIZE) gets the same bytes again in parts of half
// the length, down to the smallest that carries them; the limit found holds
// for the rest of the process, and standard error says once which
// max-write or max-read to configure.
// With TAVLINK_I2C_LOG set (not "0"), each failed call says once on standard
// error what failed, with the errno text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "bridges/i2cdev/Settings.h"
#include "bridges/i2cdev/System.h"

struct i2c_msg;

namespace i2cdev {

// The adapter that is open, and what it offers.
struct Adapter {
  int fd = -1;
  int index = 0;       // the device index the callers see
  unsigned number = 0; // i2c-N
  std::string path;
  std::string name;    // as its driver names it
  unsigned long functions = 0;  // I2C_FUNCS
  Limits limits;
  bool writeLimitSet = false;  // by the settings: kept even when refused
  bool readLimitSet = false;
  int eepromPage = kDefaultEepromPage;
  std::chrono::milliseconds writeCycleLimit = kDefaultWriteCycleLimit;
};

class Bridge {
 public:
  explicit Bridge(System& system) : system_(system) {}
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // The chosen adapter's index when it opens and offers plain I2C, else 255.
  int search();
  // Opens the chosen adapter in place of the one open when index is its
  // index: 1, else 0 with the open one kept.
  int open(int index);
  // Closes the adapter when index is its index: 1, else 0.
  int close(int index);

  // count bytes to the register, or EEPROM offset, at the bus address.
  bool write(std::string_view call, int bus, int start, const std::uint8_t* bytes, int count);
  // count bytes from there into reply; reply is left as it was on failure.
  bool read(std::string_view call, int bus, int start, std::uint8_t* reply, int count);
  // A register call at the EEPROM's bus addresses (cabinets 64 and 65 have
  // the same slave addresses) is refused: on the bus it would be an EEPROM
  // write over the image, or a read of EEPROM bytes.
  bool refuseAtEeprom(std::string_view call, int bus, int reg) const;

  const std::optional<Adapter>& adapter() const { return adapter_; }

 private:
  struct Failure {
    std::string what;
    int error = 0;  // errno, 0 when none
  };
  using Outcome = std::optional<Failure>;  // nullopt: done

  Outcome probe(const Settings& settings, Adapter& found);
  Outcome transact(i2c_msg* messages, int count);
  Outcome writeMessage(int slave, int start, const std::uint8_t* bytes, int count);
  Outcome awaitWriteCycle(int slave, int offset);
  Outcome writeRegister(int slave, int reg, const std::uint8_t* bytes, int count);
  Outcome writeEeprom(int slave, int start, const std::uint8_t* bytes, int count);
  Outcome readAt(int slave, int start, std::uint8_t* into, int count);
  Outcome readEeprom(int slave, int start, std::uint8_t* into, int count);
  Outcome checkTransfer(int bus, int start, const void* buffer, int count) const;
  enum class Direction { Write, Read };
  bool lowerLimit(Direction direction, int refusedLength, const Failure& failure);
  void carried(Direction direction);
  void closeAdapter();
  bool fail(std::string_view call, const std::string& where, const Failure& failure) const;

  System& system_;
  std::optional<Adapter> adapter_;
  // Limits an adapter turned out to have, kept for the process: an adapter
  // opened again at the same path starts from them.
  struct Learned {
    std::string path;
    Limits limits;
    bool lowered[2] = {false, false};  // by Direction
    bool told[2] = {false, false};
  };
  Learned learned_;
};

// The process's bridge, over TheSystem().
Bridge& TheBridge();

}  // namespace i2cdev
