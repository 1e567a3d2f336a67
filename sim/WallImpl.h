#pragma once
// The wall's private side, shared by the bus model (Wall.cpp) and the state
// file (StateFile.cpp): the seeded faults, and the steps that reach inside
// cabinets.

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "sim/SimulatedWall.h"

namespace sim {

struct Wall::Impl {
  static constexpr int kNoDevice = -1;
  static constexpr std::uint8_t kErasedByte = 0xFF;

  std::map<int, std::uint8_t> readFaults;  // EEPROM address -> XOR mask
  std::set<int> lostWrites;                // EEPROM addresses
  int gammaLossUploads = 0;
  int gammaLossIndex = kGammaEntries - 1;
  std::mt19937 noise;
  std::uint64_t noiseThreshold = 0;  // a draw below it flips a bit; 0: no noise

  // A byte as the EEPROM answers it, faults applied.
  std::uint8_t readEeprom(const std::vector<std::uint8_t>& eeprom, int address);
  // Writes a byte unless the write is set to be lost.
  void writeEeprom(std::vector<std::uint8_t>& eeprom, int address, std::uint8_t value) const;

  // A call reaches the wall only through an open device of an attached bridge.
  static bool Connected(const Wall& wall);
  // A register write to every present cabinet the bus address reaches;
  // starts the gamma loss on uploads that it opens. Returns how many took it.
  static int WriteRegister(Wall& wall, int bus, int number, std::uint16_t value);

  // State file: the text of a wall, and a reader that rebuilds one.
  static std::string StateText(const Wall& wall);
  class StateReader;
};

}  // namespace sim
