#pragma once
// Register and block transfers over the bridge: packing values into the bytes
// the bridge expects (high byte first) and choosing the EEPROM half.
//
// No transfer allocates: every buffer is a fixed-size array of the call.
// The bridge's own results are never examined; a transfer refuses (returns
// false, no bridge call) only arguments that would overrun its buffers or
// land at the wrong place.

namespace transport {

// Transfers at a bus address.
bool WriteWordAt(int busAddress, int reg, int value);
int ReadWordAt(int busAddress, int reg);  // 0..65535; 0 when nothing answers
// Sends values[index .. index+count-1], each as one 16-bit word. count 0 still
// calls the bridge; count < 0 or > kMaxBlockEntries makes no call.
bool WriteWordsAt(int busAddress, int start, const int* values, int index, int count);
// Reads count bytes into values[0 .. count-1], each 0..255.
bool ReadBytesAt(int busAddress, int start, int* values, int count);

// Searches for a bridge and, when one is found, closes and opens that device:
// the found device index, or kNoBridge with nothing opened.
int OpenFoundBridge();
// Closes deviceIndex, then opens the bridge found by a search and stores its
// index there: false, with deviceIndex kept, when no bridge is attached.
bool ReopenBridge(int& deviceIndex);

}  // namespace transport

class CUSB_I2C {
 public:
  CUSB_I2C() = default;
  virtual ~CUSB_I2C() = default;

  bool WriteWord(int reg, int value, int slave);
  int ReadWord(int reg, int slave);
  // Always to all cabinets.
  bool WriteBlock(int reg, const int* values, int index, int count);
  // count words = 2 * count bytes from byteOffset. A block that starts in the
  // lower half and runs past 0xFFFF is split at the boundary, since each half
  // is its own device that would roll over to its start.
  bool WriteEepromBlock(int byteOffset, const int* values, int index, int count);
  bool ReadEepromBlock(int byteOffset, int* values, int count);
};
