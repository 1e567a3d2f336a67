// The simulated wall's state file reader over arbitrary text. Besides the
// sanitizers' checks: a text that loads saves as a text that loads again to
// the same text, and the loaded wall takes traffic that counts, stores and
// reads (its counters may sit at the top of their range) and emits finite
// light.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "fuzz/Require.h"
#include "platform/Clock.h"
#include "sim/CabinetRegisters.h"
#include "sim/SimulatedWall.h"
#include "transport/BusMap.h"

namespace {

namespace reg = sim::reg;

void Write(sim::Wall& wall, int number, int value) {
  const unsigned char data[transport::kWordBytes] = {static_cast<unsigned char>(value >> 8),
                                                     static_cast<unsigned char>(value)};
  wall.setFpga(transport::kAllCabinetsBus, number, data, transport::kWordBytes);
}

// A store, an apply, a record store outside the bracket, a gamma upload and
// reads of the registers and the EEPROM that faults may touch.
void Drive(sim::Wall& wall) {
  wall.enumerate(wall.enumerate(transport::kSearchBridges) & transport::kSearchResultMask);
  for (int value : {sim::flash::Open, sim::flash::Idle}) Write(wall, reg::FlashCommand, value);
  Write(wall, reg::Matrix0, 0x1234);
  for (int value : {0, 1, 0}) Write(wall, reg::GainStoreStrobe, value);
  for (int value : {sim::flash::Close, sim::flash::Idle}) Write(wall, reg::FlashCommand, value);
  for (int value : {0, 1, 0}) Write(wall, reg::RecordStoreStrobe, value);
  for (int value : {0, 1}) Write(wall, reg::ApplyChanges, value);
  Write(wall, reg::LutLoadSelect, 8);
  const int words[] = {1, 2, 3, 4};
  wall.setFpgaWords(transport::kAllCabinetsBus, reg::DeviceGammaRed, words, 4);
  unsigned char reply[transport::kWordReplySize] = {};
  wall.getFpga(transport::kAllCabinetsBus, reg::LutCount, reply);
  unsigned char bytes[64] = {};
  wall.getFpgaBytes(transport::kEepromUpperBus, 0xFFE0, bytes, 64);
}

void CheckLight(const sim::Wall& wall) {
  for (int id = 0; id < wall.cabinetCount(); ++id) {
    for (int module = 0; module < sim::kModulesPerCabinet; ++module) {
      const sim::Xyz light = wall.emitted(id, module, {1, 1, 1});
      Require(std::isfinite(light.X) && std::isfinite(light.Y) && std::isfinite(light.Z));
      Require(light.X >= 0 && light.Y >= 0 && light.Z >= 0);
    }
  }
}

}  // namespace

// The bus time of the driven traffic passes at once.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::SetVirtualTime(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static sim::Wall wall;
  wall.setTracing(false);
  if (!wall.loadStateText({reinterpret_cast<const char*>(data), size})) return 0;
  const std::string saved = wall.stateText();
  static sim::Wall again;
  Require(again.loadStateText(saved));
  Require(again.stateText() == saved);
  CheckLight(wall);
  Drive(wall);
  Require(again.loadStateText(wall.stateText()));
  return 0;
}
