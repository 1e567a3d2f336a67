/*
 * Fits the callers' arguments to the bridge and turns its answers into 1 or 0. Single-register
 * calls are stopped at the EEPROM's addresses, while the block calls may go there, which is how
 * EEPROM bytes are read and written.
 */
#include "bridges/i2cdev/Calls.h"

#include <array>
#include <cstdint>

#include "bridges/i2cdev/Bridge.h"
#include "transport/BusMap.h"

namespace i2cdev {
namespace {

using transport::kMaxBlockEntries;
using transport::kWordBytes;

}  // namespace

int Enumerate(int n) {
  // IndexOf gives no adapter the search value, so one argument can carry both meanings.
  return n == transport::kSearchBridges ? TheBridge().search() : TheBridge().open(n);
}

int CloseDevice(int index) { return TheBridge().close(index); }

int SetFpga(int bus, int reg, const unsigned char* data, int length) {
  if (TheBridge().refuseAtEeprom("SetFPGA", bus, reg)) return 0;
  return TheBridge().write("SetFPGA", bus, reg, data, length) ? 1 : 0;
}

// The value's two bytes into the first two of the reply; the rest stays.
int GetFpga(int bus, int reg, unsigned char* reply) {
  if (TheBridge().refuseAtEeprom("GetFPGA", bus, reg)) return 0;
  return TheBridge().read("GetFPGA", bus, reg, reply, kWordBytes) ? 1 : 0;
}

// Each word from the low 16 bits of its entry, high byte first.
int SetFpgaWords(int bus, int start, const int* words, int count) {
  if (count < 0 || count > kMaxBlockEntries || (words == nullptr && count > 0)) {
    // Length -1 makes checkTransfer refuse the call, so it fails and is logged like others, before
    // the fixed buffer below is filled.
    return TheBridge().write("SetFPGAW", bus, start, nullptr, -1) ? 1 : 0;
  }
  std::array<std::uint8_t, kWordBytes * kMaxBlockEntries> bytes;
  for (int i = 0; i < count; ++i) {
    // 0x12345 goes out as 0x23, 0x45, and -1 as 0xFF, 0xFF.
    bytes[static_cast<std::size_t>(kWordBytes * i)] = HighByte(words[i]);
    bytes[static_cast<std::size_t>(kWordBytes * i + 1)] = LowByte(words[i]);
  }
  return TheBridge().write("SetFPGAW", bus, start, bytes.data(), kWordBytes * count) ? 1 : 0;
}

int GetFpgaBytes(int bus, int start, unsigned char* reply, int count) {
  if (count > kMaxBlockEntries) return TheBridge().read("GetFPGAW", bus, start, reply, -1) ? 1 : 0;
  return TheBridge().read("GetFPGAW", bus, start, reply, count) ? 1 : 0;
}

}  // namespace i2cdev
