#pragma once
// Expected gamma traffic, as the simulated wall records it: tables and their
// 16-bit words, one streaming of a table, and the register sequence and block
// summaries of a whole set upload.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/SimulatedWall.h"
#include "sim/Trace.h"

namespace quillontest {

// Everything goes to all cabinets at once.
constexpr int kBus = 0x12;
constexpr int kEntries = 4096;
constexpr int kBlock = 1024;

// The controller's registers, as its register map gives them.
constexpr int kModeSwitch = 3;
constexpr int kEnableStatus = 19;
constexpr int kLutLoadSelect = 1;
constexpr int kTargetGammaSelect = 129;
constexpr int kTargetGammaEnable = 130;
constexpr int kTargetGammaInhibit = 137;
constexpr int kDeviceGammaSelect = 150;
constexpr int kDeviceGammaSet = 151;
constexpr int kLutChecksum = 354;
constexpr int kLutCount = 355;
constexpr int kApplyChanges = 388;

using Table = std::vector<int>;

inline Table Filled(int value) { return Table(kEntries, value); }

inline Table WithEntry(int index, int value) {
  Table table = Filled(0);
  table[index] = value;
  return table;
}

// Entries that tell tables and positions apart; every value fits 16 bits.
inline int PatternValue(int seed, int i) { return (i * 37 + seed * 1009) & 0xFFFF; }

inline Table Pattern(int seed) {
  Table table(kEntries);
  for (int i = 0; i < kEntries; ++i) table[i] = PatternValue(seed, i);
  return table;
}

// Gamma sets that tell every set, colour and part apart: the high part a
// pattern, the low part two bits; set 0, 1, 2 as in Quillon::GammaTables.
inline int HighOf(int set, int colour, int i) { return PatternValue(10 * set + colour, i); }
inline int LowOf(int set, int colour, int i) { return (i + colour + set) & 3; }
inline int CombinedOf(int set, int colour, int i) { return HighOf(set, colour, i) * 4 + LowOf(set, colour, i); }

inline int Xor(const Table& table) {
  int sum = 0;
  for (int value : table) sum ^= value;
  return sum;
}

inline std::vector<int> Words(const Table& table, int start, int count) {
  std::vector<int> words;
  for (int i = start; i < start + count; ++i) words.push_back(table[i] & 0xFFFF);
  return words;
}

// The table as the controller holds it: 16-bit words.
inline std::vector<std::uint16_t> AsWords(const Table& table) {
  std::vector<std::uint16_t> words;
  for (int value : table) words.push_back(static_cast<std::uint16_t>(value & 0xFFFF));
  return words;
}

inline std::vector<std::uint16_t> Received(const sim::GammaTable& table) { return {table.begin(), table.end()}; }

inline void Append(sim::Trace& trace, const sim::Trace& more) { trace.insert(trace.end(), more.begin(), more.end()); }

// One streaming of a table: the load mask, four blocks of 1,024, the mask
// cleared and the read-back; a failed one clears the mask once more before
// the next try.
inline sim::Trace Attempt(int mask, int port, const Table& table, int checksum, int count, bool verified) {
  sim::Trace trace = {sim::Write(kBus, kLutLoadSelect, mask), sim::Wait(100)};
  for (int start = 0; start < kEntries; start += kBlock) {
    trace.push_back(sim::WriteBlock(kBus, port, Words(table, start, kBlock)));
  }
  Append(trace, {sim::Wait(100), sim::Write(kBus, kLutLoadSelect, 0), sim::Wait(100),
                 sim::Read(kBus, kLutChecksum, checksum), sim::Read(kBus, kLutCount, count)});
  if (!verified) Append(trace, {sim::Write(kBus, kLutLoadSelect, 0), sim::Wait(100)});
  return trace;
}

// Where a gamma set loads: its select register and value for the high part
// (the low part is one more), and the mask and data port of each colour.
struct SetPorts {
  int selectRegister;
  int highSelect;
  std::array<int, 3> masks;
  std::array<int, 3> ports;
};

constexpr SetPorts kDeviceGamma0Ports{kDeviceGammaSelect, 0, {8, 16, 32}, {152, 155, 158}};
constexpr SetPorts kDeviceGamma1Ports{kDeviceGammaSelect, 2, {8, 16, 32}, {152, 155, 158}};
constexpr SetPorts kTargetGamma1Ports{kTargetGammaSelect, 2, {1, 2, 4}, {132, 134, 136}};

// A set's tables by colour, then part (high, low).
using SplitSet = std::array<std::array<Table, 2>, 3>;

inline SplitSet SplitOf(int set) {
  SplitSet parts;
  for (int colour = 0; colour < 3; ++colour) {
    parts[colour] = {Table(kEntries), Table(kEntries)};
    for (int i = 0; i < kEntries; ++i) {
      parts[colour][0][i] = HighOf(set, colour, i);
      parts[colour][1][i] = LowOf(set, colour, i);
    }
  }
  return parts;
}

// Register writes, reads and waits of a set upload in which every table
// verifies; the blocks are left to SetBlocks.
inline sim::Trace SetRegisters(const SetPorts& set, const SplitSet& parts) {
  sim::Trace trace;
  for (int colour = 0; colour < 3; ++colour) {
    for (int part = 0; part < 2; ++part) {
      Append(trace, {sim::Write(kBus, set.selectRegister, set.highSelect + part), sim::Wait(100),
                     sim::Write(kBus, kLutLoadSelect, set.masks[colour]), sim::Wait(100), sim::Wait(100),
                     sim::Write(kBus, kLutLoadSelect, 0), sim::Wait(100),
                     sim::Read(kBus, kLutChecksum, Xor(parts[colour][part])), sim::Read(kBus, kLutCount, 4096),
                     sim::Wait(100)});
    }
  }
  return trace;
}

// One line per block: where it went, how many words, their first and last
// entries and their XOR.
inline std::string BlockSummary(int port, const std::vector<int>& words) {
  char line[96];
  std::snprintf(line, sizeof line, "block %d x%zu first %d last %d xor 0x%04X", port, words.size(),
                words.empty() ? 0 : words.front(), words.empty() ? 0 : words.back(), Xor(words));
  return line;
}

inline std::vector<std::string> BlockSummaries(const sim::Trace& trace) {
  std::vector<std::string> lines;
  for (const sim::Access& access : sim::Only(trace, {sim::AccessKind::WriteBlock})) {
    lines.push_back(BlockSummary(access.reg, access.data));
  }
  return lines;
}

inline std::vector<std::string> SetBlocks(const SetPorts& set, const SplitSet& parts) {
  std::vector<std::string> lines;
  for (int colour = 0; colour < 3; ++colour) {
    for (int part = 0; part < 2; ++part) {
      for (int start = 0; start < kEntries; start += kBlock) {
        lines.push_back(BlockSummary(set.ports[colour], Words(parts[colour][part], start, kBlock)));
      }
    }
  }
  return lines;
}

// What every cabinet holds after the set went in: the high part at the high
// select value, the low part at the one after.
inline void ExpectHeld(const sim::Wall& wall, bool device, const SetPorts& set, const SplitSet& parts) {
  for (int id = 0; id < wall.cabinetCount(); ++id) {
    const sim::Cabinet& cabinet = wall.cabinet(id);
    for (int colour = 0; colour < 3; ++colour) {
      for (int part = 0; part < 2; ++part) {
        const int select = set.highSelect + part;
        const auto& held = device ? cabinet.deviceGamma(select, colour) : cabinet.targetGamma(select, colour);
        EXPECT_EQ(Received(held), AsWords(parts[colour][part]))
            << "cabinet " << id << " colour " << colour << " part " << part;
      }
    }
  }
}

}  // namespace quillontest
