/*
 * Turns word, block and EEPROM accesses into calls on the bridge library. The class methods work
 * out bus addresses and check EEPROM spans, then pass to the free functions, which convert between
 * ints and bytes. EEPROM transfers are first cut at the border between the two devices. Counts
 * outside 0 to 4096 are refused before the bridge is called.
 */
#include "transport/CUSB_I2C.h"

#include <algorithm>

#include "transport/BusMap.h"
#include "transport/Tavlink.h"

namespace transport {
namespace {

bool IsBlockCount(int count) { return count >= 0 && count <= kMaxBlockEntries; }

// An EEPROM span [offset, offset + bytes) must lie inside the 128 KiB.
bool IsEepromSpan(int offset, int bytes) {
  // Comparing with the room left avoids the sum offset + bytes, which could overflow. An offset
  // equal to the size is refused even for an empty span.
  return offset >= 0 && offset < kEepromSize && bytes <= kEepromSize - offset;
}

// Runs transfer(place, done, bytes) for each piece of the span [offset,
// offset + bytes) that lies in one half, in order; an empty span is one empty
// transfer at offset.
template <typename Transfer>
bool ForEachEepromHalf(int offset, int bytes, Transfer transfer) {
  int done = 0;
  do {
    const EepromPlace place = EepromPlaceOf(offset + done);
    // 32 bytes at 0xFFF0 become 16 bytes at offset 0xFFF0 of the lower device, then 16 at offset 0
    // of the upper one.
    const int piece = std::min(bytes - done, place.bytesLeft);
    // Stops at the first refused piece; pieces before it have already been transferred.
    if (!transfer(place, done, piece)) return false;
    done += piece;
  } while (done < bytes);
  return true;
}

}  // namespace

// The high byte goes first: 300 is sent as 0x01, 0x2C. Bits above the lower 16 are dropped.
bool WriteWordAt(int busAddress, int reg, int value) {
  unsigned char data[kWordBytes] = {static_cast<unsigned char>((value >> 8) & 0xFF),
                                    static_cast<unsigned char>(value & 0xFF)};
  SetFPGA(busAddress, reg, data, kWordBytes);
  return true;
}

int ReadWordAt(int busAddress, int reg) {
  // Starts as zeros, so a transfer that fills in nothing reads as 0.
  unsigned char reply[kWordReplySize] = {};
  GetFPGA(busAddress, reg, reply);
  return reply[0] * 256 + reply[1];
}

bool WriteWordsAt(int busAddress, int start, const int* values, int index, int count) {
  if (!IsBlockCount(count)) return false;
  int staging[kMaxBlockEntries] = {};
  // With a count of 0 `values` is not touched.
  if (count > 0) std::copy_n(values + index, count, staging);
  SetFPGAW(busAddress, start, staging, count);
  return true;
}

// Each entry of `values` receives one byte, 0 to 255, so it needs room for `count` ints.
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
  // The device found by the search is closed and then enumerated again by its own index; with no
  // bridge, neither call is made.
  CloseDevices(found);
  EnumerateSMSCUSB2IIC(found);
  return found;
}

// The old device is closed even when no bridge is found afterwards; deviceIndex then keeps its old
// value.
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
  // A word cannot be split between the two devices.
  const EepromPlace first = EepromPlaceOf(byteOffset);
  // At 0xFFFF one byte is left, so even a single word is refused. An odd offset is accepted when
  // all its words fit in the half.
  if (kWordBytes * count > first.bytesLeft && first.bytesLeft % kWordBytes != 0) return false;
  return ForEachEepromHalf(byteOffset, kWordBytes * count, [&](const EepromPlace& place, int done, int bytes) {
    // `done` counts bytes and is even here thanks to the check above, so halving it gives the
    // exact word index.
    return WriteWordsAt(place.bus, place.offset, values, index + done / kWordBytes, bytes / kWordBytes);
  });
}

// Here `count` is in bytes, unlike the words of WriteEepromBlock, so a span may be cut at any
// offset.
bool CUSB_I2C::ReadEepromBlock(int byteOffset, int* values, int count) {
  if (!IsBlockCount(count) || !IsEepromSpan(byteOffset, count)) return false;
  return ForEachEepromHalf(byteOffset, count, [&](const EepromPlace& place, int done, int bytes) {
    return ReadBytesAt(place.bus, place.offset, values + done, bytes);
  });
}
