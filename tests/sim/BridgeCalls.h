#pragma once
// The bridge calls as a host makes them, for tests that drive the simulated
// wall from outside.

#include <array>
#include <vector>

#include "transport/BusMap.h"
#include "transport/Tavlink.h"

namespace simtest {

using Reply = std::array<unsigned char, transport::kWordReplySize>;

inline int CabinetBus(int id) { return transport::BusAddressOfSlave(transport::SlaveOfCabinet(id)); }

inline void WriteWord(int bus, int reg, int value) {
  unsigned char data[transport::kWordBytes] = {static_cast<unsigned char>((value >> 8) & 0xFF),
                                               static_cast<unsigned char>(value & 0xFF)};
  SetFPGA(bus, reg, data, transport::kWordBytes);
}

// The whole reply of a word read into a buffer that starts as `fill`.
inline Reply ReadReply(int bus, int reg, unsigned char fill = 0) {
  Reply reply;
  reply.fill(fill);
  GetFPGA(bus, reg, reply.data());
  return reply;
}

inline int ReadWord(int bus, int reg) {
  const Reply reply = ReadReply(bus, reg);
  return reply[0] * 256 + reply[1];
}

inline void WriteWords(int bus, int start, std::vector<int> words) {
  SetFPGAW(bus, start, words.data(), static_cast<int>(words.size()));
}

inline std::vector<int> ReadBytes(int bus, int start, int count) {
  std::vector<unsigned char> reply(static_cast<std::size_t>(count));
  GetFPGAW(bus, start, reply.data(), count);
  return {reply.begin(), reply.end()};
}

}  // namespace simtest
