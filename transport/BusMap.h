#pragma once
// Addresses and limits of the I2C bus shared by both native libraries.

namespace transport {

// Argument of EnumerateSMSCUSB2IIC that searches; the result's low byte is the
// device index, kNoBridge when none is attached.
constexpr int kSearchBridges = 10;
constexpr int kNoBridge = 255;
constexpr int kSearchResultMask = 0xFF;

// Cabinet n answers at slave n + kCabinetSlaveBase; every cabinet also
// listens at kAllCabinetsSlave. Slave addresses are 7-bit.
constexpr int kCabinetSlaveBase = 16;
constexpr int kAllCabinetsSlave = 9;
constexpr int kMaxSlave = 127;

constexpr int SlaveOfCabinet(int cabinet) { return cabinet + kCabinetSlaveBase; }
constexpr int BusAddressOfSlave(int slave) { return 2 * slave; }
constexpr int kAllCabinetsBus = BusAddressOfSlave(kAllCabinetsSlave);  // 0x12
constexpr int kAllCabinetsId = 1000;

// The controller EEPROM: two 64 KiB devices, each rolling over within itself.
constexpr int kEepromSize = 0x20000;
constexpr int kEepromHalfSize = 0x10000;
constexpr int kEepromLowerBus = 0xA0;
constexpr int kEepromUpperBus = 0xA2;

// Where a byte of the EEPROM lives: the bus address of its half, its offset
// in that half, and the bytes from there to the half's end. A transfer longer
// than that would roll over to the half's own start, so it must be split.
struct EepromPlace {
  int bus;
  int offset;
  int bytesLeft;
};
constexpr EepromPlace EepromPlaceOf(int offset) {
  const bool upper = offset >= kEepromHalfSize;
  const int inHalf = upper ? offset - kEepromHalfSize : offset;
  return {upper ? kEepromUpperBus : kEepromLowerBus, inHalf, kEepromHalfSize - inHalf};
}

// Largest block the bridge moves in one transfer, and the word-read reply.
constexpr int kMaxBlockEntries = 4096;
constexpr int kWordReplySize = 16;
constexpr int kWordBytes = 2;

}  // namespace transport
