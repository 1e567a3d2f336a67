/*
 * Serves a procedure's transfers in two ways. HardwareSink hands each one to the port, the bridge
 * or the clock, while WaitTally touches no bus and adds up calls and bus bytes. The tally also
 * keeps the state it needs to answer like a controller: an EEPROM array, and the XOR and count of
 * the table being streamed. Selecting a table clears that XOR and count, so a procedure has to
 * select first, stream next, and read the two registers before it selects another table.
 */
#include "quillon/Transfers.h"

#include <climits>

#include "platform/Clock.h"
#include "quillon/GammaPorts.h"
#include "quillon/ImageFormat.h"
#include "quillon/QuillonRegisters.h"
#include "transport/BusMap.h"
#include "transport/CUSB_I2C.h"

namespace quillon {
namespace {

constexpr int kByteMask = 0xFF;

// CUSB_I2C sends an EEPROM span as one call per half it lies in.
int EepromCalls(int address, int bytes) { return bytes > transport::EepromPlaceOf(address).bytesLeft ? 2 : 1; }

}  // namespace

void HardwareSink::WriteWord(int reg, int value) { port_.SendOneData(reg, value); }

// Goes straight to the bridge, since the port has no member that reads a register.
int HardwareSink::ReadWord(int reg) { return CUSB_I2C().ReadWord(reg, port_.CabinetAddress); }

void HardwareSink::WriteBlock(int reg, const int* values, int index, int count) {
  CUSB_I2C().WriteBlock(reg, values, index, count);
}

void HardwareSink::WriteEepromBlock(int address, const int* words, int index, int count) {
  CUSB_I2C().WriteEepromBlock(address, words, index, count);
}

void HardwareSink::ReadEepromBlock(int address, int* bytes, int count) {
  CUSB_I2C().ReadEepromBlock(address, bytes, count);
}

void HardwareSink::Wait(int milliseconds) { platform::Wait(milliseconds); }

void WaitTally::addCalls(long long calls, long long busBytes) {
  figures_.transfers += calls;
  figures_.busBytes += busBytes;
}

// A table load starts when LutLoadSelect names a table.
void WaitTally::WriteWord(int reg, int value) {
  addCalls(1, formats::bus::kWordWriteBytes);
  // Deselecting with NoTableLoad leaves the sums alone, so they can still be read after the load
  // ends.
  if (reg == reg::LutLoadSelect && value != value::NoTableLoad) {
    streamedXor_ = 0;
    streamedCount_ = 0;
  }
}

int WaitTally::ReadWord(int reg) {
  addCalls(1, formats::bus::kWordReadBytes);
  if (reg == reg::LutChecksum) return streamedXor_ & gamma::kChecksumMask;
  if (reg == reg::LutCount) return streamedCount_;
  return 0;
}

// The controller XORs the 16-bit words it receives and counts them.
void WaitTally::WriteBlock(int, const int* values, int index, int count) {
  addCalls(1, formats::bus::BlockWriteBytes(count));
  for (int i = index; i < index + count; ++i) streamedXor_ ^= values[i];
  streamedCount_ += count;
}

// Each word as two bytes, high byte first; nothing past the EEPROM's end.
void WaitTally::WriteEepromBlock(int address, const int* words, int index, int count) {
  // The count is in words but the half boundary is in bytes, hence the conversion.
  const int calls = EepromCalls(address, transport::kWordBytes * count);
  addCalls(calls, calls * formats::bus::kCallHeaderBytes + formats::bus::kWordBytes * count);
  for (int i = 0; i < count; ++i) {
    const int at = address + transport::kWordBytes * i;
    // A word must fit whole: one starting on the last byte is dropped. The calls above are counted
    // in full all the same.
    if (at < 0 || at + 1 >= image::kImageSize) break;
    // High byte first: 0x1234 is stored as 0x12, then 0x34.
    eeprom_[static_cast<std::size_t>(at)] = static_cast<unsigned char>(words[index + i] >> CHAR_BIT & kByteMask);
    eeprom_[static_cast<std::size_t>(at + 1)] = static_cast<unsigned char>(words[index + i] & kByteMask);
  }
}

void WaitTally::ReadEepromBlock(int address, int* bytes, int count) {
  const int calls = EepromCalls(address, count);
  addCalls(calls, calls * formats::bus::kReadHeaderBytes + count);
  for (int i = 0; i < count; ++i) {
    const int at = address + i;
    // Bytes outside the EEPROM read 0, so the caller's buffer is filled to its full count.
    bytes[i] = at >= 0 && at < image::kImageSize ? eeprom_[static_cast<std::size_t>(at)] : 0;
  }
}

WaitTally::WaitTally() : eeprom_(image::kImageSize, 0) {}

void WaitTally::Seed(int address, const std::vector<unsigned char>& bytes) {
  // Bytes past the end are dropped, and no call is counted.
  for (std::size_t i = 0; i < bytes.size() && address + i < eeprom_.size(); ++i) eeprom_[address + i] = bytes[i];
}

}  // namespace quillon
