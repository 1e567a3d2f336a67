#pragma once
// The transfers every Quillon procedure is made of, to all cabinets at once:
// register words, streamed register blocks, EEPROM blocks, and waits.
//
// A procedure is written once over a TransferSink. On the hardware the sink
// sends each transfer over the bridge and waits for real; the same procedure
// run against a WaitTally adds up its fixed waits and its bridge calls
// without a bus.

#include <vector>

#include "formats/BusTime.h"
#include "quillon/Quillon.h"

namespace quillon {

class TransferSink {
 public:
  virtual ~TransferSink() = default;
  virtual void WriteWord(int reg, int value) = 0;
  // 0..65535; 0 when nothing answers.
  virtual int ReadWord(int reg) = 0;
  // Entries index .. index + count - 1 of values, streamed to one register.
  virtual void WriteBlock(int reg, const int* values, int index, int count) = 0;
  // EEPROM words from byte offset `address`, and bytes read from it.
  virtual void WriteEepromBlock(int address, const int* words, int index, int count) = 0;
  virtual void ReadEepromBlock(int address, int* bytes, int count) = 0;
  virtual void Wait(int milliseconds) = 0;
};

// The bridge, at the port's cabinet address, and the process clock.
class HardwareSink final : public TransferSink {
 public:
  explicit HardwareSink(Quillon& port) : port_(port) {}
  void WriteWord(int reg, int value) override;
  int ReadWord(int reg) override;
  void WriteBlock(int reg, const int* values, int index, int count) override;
  void WriteEepromBlock(int address, const int* words, int index, int count) override;
  void ReadEepromBlock(int address, int* bytes, int count) override;
  void Wait(int milliseconds) override;

 private:
  Quillon& port_;
};

// Adds up the waits and the bridge calls as the hardware sink makes them (an
// EEPROM block that spans both halves is two calls), answering as a
// controller that passes every check on its first attempt: a gamma table's
// checksum and count are those of what was streamed, the EEPROM reads back
// what was written or seeded into it (blank: all 0). Any other register
// reads 0.
class WaitTally final : public TransferSink {
 public:
  WaitTally();
  // EEPROM bytes from `address` on, as a record the procedure reads expects.
  void Seed(int address, const std::vector<unsigned char>& bytes);
  void WriteWord(int reg, int value) override;
  int ReadWord(int reg) override;
  void WriteBlock(int reg, const int* values, int index, int count) override;
  void WriteEepromBlock(int address, const int* words, int index, int count) override;
  void ReadEepromBlock(int address, int* bytes, int count) override;
  void Wait(int milliseconds) override { figures_.waitMs += milliseconds; }
  const formats::HardwareFigures& figures() const { return figures_; }

 private:
  void addCalls(long long calls, long long busBytes);

  formats::HardwareFigures figures_;
  int streamedXor_ = 0;
  int streamedCount_ = 0;
  std::vector<unsigned char> eeprom_;
};

}  // namespace quillon
