#pragma once
// The simulated wall's record of every bridge call and every wait, and the
// one-line format in which it is printed everywhere (test failures, wallctl).

#include <string>
#include <vector>

#include "transport/Tavlink.h"

namespace sim {

enum class AccessKind { Search, Open, Close, WriteWord, ReadWord, WriteBlock, ReadBlock, Wait };

// One bridge call or wait. Fields that a kind does not use stay 0 / empty.
struct Access {
  AccessKind kind = AccessKind::Wait;
  int bus = 0;    // bus address of register and block calls
  int reg = 0;    // register number, or block start (register / EEPROM offset)
  int value = 0;  // word written or read (kNoAnswer: nobody answered); device
                  // index of Open/Close; result of Search; milliseconds of Wait
  int count = 0;  // block entries; byte length of a word write
  std::vector<int> data;  // block words written or bytes read
  // Not acknowledged: the device was busy after an earlier write (the write
  // is lost, the reply left untouched). Printed as " busy".
  bool busy = false;
  // The wall's clock at the start of the transfer, and the transfer's own
  // time on the bus, in ns. Left out of comparisons, so that expected traces
  // state only the calls.
  long long at = 0;
  long long busNs = 0;
  friend bool operator==(const Access& a, const Access& b) {
    return a.kind == b.kind && a.bus == b.bus && a.reg == b.reg && a.value == b.value && a.count == b.count &&
           a.data == b.data && a.busy == b.busy;
  }
};

// Value of a read that no cabinet answered: the caller's buffer is untouched.
constexpr int kNoAnswer = -1;

using Trace = std::vector<Access>;

// "write 0x20:141 = 30", "read 0x20:86 -> 16383", "wait 75", ...
TAVLINK_API std::string Format(const Access& access);
// One access per line.
TAVLINK_API std::string Format(const Trace& trace);

// Builders for expected traces.
TAVLINK_API Access Search(int result);
TAVLINK_API Access Open(int index);
TAVLINK_API Access Close(int index);
TAVLINK_API Access Write(int bus, int reg, int value);
TAVLINK_API Access Read(int bus, int reg, int value);
TAVLINK_API Access WriteBlock(int bus, int start, std::vector<int> words);
TAVLINK_API Access ReadBlock(int bus, int start, std::vector<int> bytes);
TAVLINK_API Access Wait(int milliseconds);

// The same access as one that found its device busy.
TAVLINK_API Access Busy(Access access);

// Only the accesses of the given kinds, in order (e.g. the writes alone).
TAVLINK_API Trace Only(const Trace& trace, std::vector<AccessKind> kinds);

}  // namespace sim
