#pragma once
// The wall's private side, shared by the bus model (Wall.cpp), the light
// (Light.cpp) and the state file (StateFile.cpp): the seeded faults, and the
// steps that reach inside cabinets.

#include <climits>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "sim/SimulatedWall.h"

namespace sim {

// Counters of the model stop at the top of their range.
inline void CountUp(int& counter) {
  if (counter < INT_MAX) ++counter;
}

// Where a received gamma table sits among a cabinet's tables: device tables
// first, then target tables, each by select and colour.
constexpr int GammaKey(bool device, int select, int colour) {
  return (device ? 0 : kGammaSelects * kColours) + select * kColours + colour;
}
constexpr int kGammaKeys = 2 * kGammaSelects * kColours;

// The EEPROM noise's generator, SplitMix64: its whole state is one counter,
// so a state file keeps its place in two numbers.
struct NoiseSource {
  std::uint64_t seed = 0;
  std::uint64_t draws = 0;
  std::uint32_t next();
};

struct Wall::Impl {
  static constexpr int kNoDevice = -1;
  static constexpr std::uint8_t kErasedByte = 0xFF;
  static constexpr std::uint64_t kNoiseDraws = 1ULL << 32;  // outcomes of one noise draw

  std::map<int, std::uint8_t> readFaults;  // EEPROM address -> XOR mask
  std::set<int> lostWrites;                // EEPROM addresses
  int gammaLossUploads = 0;
  int gammaLossIndex = kGammaEntries - 1;
  NoiseSource noise;
  std::uint64_t noiseThreshold = 0;  // a draw below it flips a bit; 0: no noise

  // A byte as the EEPROM answers it, faults applied.
  std::uint8_t readEeprom(const std::vector<std::uint8_t>& eeprom, int address);
  // Writes a byte unless the write is set to be lost.
  void writeEeprom(std::vector<std::uint8_t>& eeprom, int address, std::uint8_t value) const;

  // A call reaches the wall only through an open device of an attached bridge.
  static bool Connected(const Wall& wall);
  // One transfer on the bus: when it starts and ends on the wall's clock,
  // and whether it met a busy device.
  struct Transfer {
    long long startNs = 0;
    long long endNs = 0;
    bool busy = false;
  };
  // A transfer of this many bytes on the bus, starting now.
  static Transfer StartTransfer(Wall& wall, int busBytes);
  // In real time the cabinets' cycles run on the real clock: the wall's
  // clock is brought up to the real time passed since its last transfer
  // (a host's own time, a sleep's overrun), so that a host pacing the wall
  // by the real clock meets the cycles as hardware would.
  static void FollowRealTime(Wall& wall);
  long long realAtLastNs = -1;  // the steady clock at the last transfer; -1: none yet
  long long clockAtLastNs = 0;  // the wall's clock then
  // Moves the wall's clock to the transfer's end, counts it in the bus
  // figures and when busy, and lets the platform clock take its time.
  static void EndTransfer(Wall& wall, const Transfer& transfer);
  // The trace's access with the transfer's time and busy mark.
  static Access Timed(Access access, const Transfer& transfer);
  // A register write to every present cabinet the bus address reaches that
  // is not busy; starts the gamma loss on uploads that it opens, and the
  // busy cycle the write begins. Returns how many took it.
  static int WriteRegister(Wall& wall, int bus, int number, std::uint16_t value, Transfer& transfer);

  // A fresh wall of these settings, its primaries not yet drawn.
  static void ResetModel(Wall& wall, const WallSettings& settings);
  // Draws every module's primaries from the wall's light settings.
  static void DrawPrimaries(Wall& wall);
  // The bus's clock, busy cycles, count and figures of another wall.
  static void TakeBusState(Wall& wall, const Wall& from);
  // Takes over everything a load reads, keeping the open device where the
  // bridge still is.
  static void TakeLoaded(Wall& wall, Wall& loaded);

  // State file: the text of a wall, in parts, and a reader that rebuilds one
  // line by line.
  static void WriteState(const Wall& wall, const std::function<void(std::string_view)>& put);
  template <typename NextLine>
  static bool LoadLines(Wall& wall, NextLine next);
  class StateReader;
};

}  // namespace sim
