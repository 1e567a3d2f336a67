#include "transport/CUSB_I2C.h"

#include <algorithm>

#include "transport/BusMap.h"
#include "transport/Tavlink.h"

namespace transport {
namespace {

bool IsBlockCount(int count) { return count >= 0 && count <= kMaxBlockEntries; }

// An EEPROM span [offset, offset + bytes) must lie inside the 128 KiB.
bool IsEepromSpan(int offset, int bytes) {
  return offset >= 0 && offset < kEepromSize && bytes <= kEepromSize - offset;
}

int EepromBus(int offset) { return offset < kEepromHalfSize ? kEepromLowerBus : kEepromUpperBus; }
int EepromDeviceOffset(int offset) { return offset < kEepromHalfSize ? offset : offset - kEepromHalfSize; }

// Bytes of a span that fall into the lower half before the boundary; 0 when
// the span does not cross it.
int BytesBeforeBoundary(int offset, int bytes) {
  if (offset >= kEepromHalfSize || offset + bytes <= kEepromHalfSize) return 0;
  return kEepromHalfSize - offset;
}

}  // namespace

bool WriteWordAt(int busAddress, int reg, int value) {
  unsigned char data[kWordBytes] = {static_cast<unsigned char>((value >> 8) & 0xFF),
                                    static_cast<unsigned char>(value & 0xFF)};
  SetFPGA(busAddress, reg, data, kWordBytes);
  return true;
}

int ReadWordAt(int busAddress, int reg) {
  unsigned char reply[kWordReplySize] = {};
  GetFPGA(busAddress, reg, reply);
  return reply[0] * 256 + reply[1];
}

bool WriteWordsAt(int busAddress, int start, const int* values, int index, int count) {
  if (!IsBlockCount(count)) return false;
  int staging[kMaxBlockEntries] = {};
  if (count > 0) std::copy_n(values + index, count, staging);
  SetFPGAW(busAddress, start, staging, count);
  return true;
}

bool ReadBytesAt(int busAddress, int start, int* values, int count) {
  if (!IsBlockCount(count)) return false;
  unsigned char reply[kMaxBlockEntries] = {};
  GetFPGAW(busAddress, start, reply, count);
  std::copy_n(reply, count, values);
  return true;
}

int OpenFoundBridge() {
  const int found = EnumerateSMSCUSB2IIC(kSearchBridges) & kSearchResultMask;
  if (found == kNoBridge) return kNoBridge;
  CloseDevices(found);
  EnumerateSMSCUSB2IIC(found);
  return found;
}

bool ReopenBridge(int& deviceIndex) {
  CloseDevices(deviceIndex);
  const int found = OpenFoundBridge();
  if (found == kNoBridge) return false;
  deviceIndex = found;
  return true;
}

}  // namespace transport

using namespace transport;

bool CUSB_I2C::WriteWord(int reg, int value, int slave) {
  return WriteWordAt(BusAddressOfSlave(slave), reg, value);
}

int CUSB_I2C::ReadWord(int reg, int slave) { return ReadWordAt(BusAddressOfSlave(slave), reg); }

bool CUSB_I2C::WriteBlock(int reg, const int* values, int index, int count) {
  return WriteWordsAt(kAllCabinetsBus, reg, values, index, count);
}

bool CUSB_I2C::WriteEepromBlock(int byteOffset, const int* values, int index, int count) {
  if (!IsBlockCount(count) || !IsEepromSpan(byteOffset, kWordBytes * count)) return false;
  const int lowerBytes = BytesBeforeBoundary(byteOffset, kWordBytes * count);
  if (lowerBytes == 0) {
    return WriteWordsAt(EepromBus(byteOffset), EepromDeviceOffset(byteOffset), values, index, count);
  }
  // A word cannot be split between the two devices.
  if (lowerBytes % kWordBytes != 0) return false;
  const int lowerWords = lowerBytes / kWordBytes;
  WriteWordsAt(kEepromLowerBus, byteOffset, values, index, lowerWords);
  return WriteWordsAt(kEepromUpperBus, 0, values, index + lowerWords, count - lowerWords);
}

bool CUSB_I2C::ReadEepromBlock(int byteOffset, int* values, int count) {
  if (!IsBlockCount(count) || !IsEepromSpan(byteOffset, count)) return false;
  const int lowerBytes = BytesBeforeBoundary(byteOffset, count);
  if (lowerBytes == 0) {
    return ReadBytesAt(EepromBus(byteOffset), EepromDeviceOffset(byteOffset), values, count);
  }
  ReadBytesAt(kEepromLowerBus, byteOffset, values, lowerBytes);
  return ReadBytesAt(kEepromUpperBus, 0, values + lowerBytes, count - lowerBytes);
}
