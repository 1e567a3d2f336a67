#pragma once
// What the bridge's calls put on the I2C bus and the time they take there:
// a fixed cost per transfer (a USB round trip) plus 9 bit times (8 bits and
// the acknowledge) per byte at the bus clock. Start and stop conditions are
// left out; search, open and close take no bus time.

#include <cmath>

namespace formats {

namespace bus {

// The bytes of each call: address and register (or start) high and low,
// then the data; a read adds a repeated start with the address again.
constexpr int kCallHeaderBytes = 3;
constexpr int kReadHeaderBytes = kCallHeaderBytes + 1;
constexpr int kWordBytes = 2;
// SetFPGA of one word, GetFPGA's two bytes of reply.
constexpr int kWordWriteBytes = kCallHeaderBytes + kWordBytes;
constexpr int kWordReadBytes = kReadHeaderBytes + kWordBytes;
// SetFPGAW of `words` words, GetFPGAW of `bytes` bytes.
constexpr long long BlockWriteBytes(long long words) { return kCallHeaderBytes + kWordBytes * words; }
constexpr long long BlockReadBytes(long long bytes) { return kReadHeaderBytes + bytes; }

constexpr int kBitTimesPerByte = 9;

}  // namespace bus

// The bridge's timing. The defaults are a hardware bridge's: a full-speed
// USB round trip, standard-mode I2C.
struct BridgeTiming {
  double transferMs = 1.0;
  int busKhz = 100;
};

// What a procedure asks of the hardware: its fixed waits, the bridge calls
// it makes and the bytes they put on the bus.
struct HardwareFigures {
  long long waitMs = 0;
  long long transfers = 0;
  long long busBytes = 0;
  HardwareFigures& operator+=(const HardwareFigures& more) {
    waitMs += more.waitMs;
    transfers += more.transfers;
    busBytes += more.busBytes;
    return *this;
  }
  friend HardwareFigures operator+(HardwareFigures a, const HardwareFigures& b) { return a += b; }
  friend HardwareFigures operator*(long long times, HardwareFigures a) {
    return {times * a.waitMs, times * a.transfers, times * a.busBytes};
  }
  friend bool operator==(const HardwareFigures&, const HardwareFigures&) = default;
};

// The bus's own time, in ms, of `transfers` calls carrying `busBytes` bytes,
// counted in whole ns per transfer cost and per byte time as a bus clock
// counts them.
inline double BusMs(long long transfers, long long busBytes, const BridgeTiming& timing) {
  constexpr double kNsPerMs = 1e6;
  const long long transferNs = std::llround(timing.transferMs * kNsPerMs) * transfers;
  const long long byteNs = std::llround(static_cast<double>(busBytes * bus::kBitTimesPerByte) * kNsPerMs /
                                        static_cast<double>(timing.busKhz));
  return static_cast<double>(transferNs + byteNs) / kNsPerMs;
}

}  // namespace formats
