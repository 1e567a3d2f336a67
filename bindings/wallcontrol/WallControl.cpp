#include "bindings/wallcontrol/WallControl.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "sim/SimulatedWall.h"
#include "sim/Trace.h"
#include "transport/BusMap.h"
#include "transport/Tavlink.h"

namespace {

// The low byte of a search result is the device index.
constexpr int kDeviceIndexMask = 0xFF;

sim::Trace& Expected() {
  static sim::Trace expected;
  return expected;
}

// Text handed out to the caller; kept until the next call that returns text.
const char* Hold(std::string text) {
  static std::string held;
  held = std::move(text);
  return held.c_str();
}

bool IsEepromSpan(int address, int count) {
  return address >= 0 && count >= 0 && count <= transport::kEepromSize - address;
}

bool IsCabinet(int cabinet) { return cabinet >= 0 && cabinet < sim::TheWall().cabinetCount(); }

}  // namespace

void wall_reset(int cabinetCount, int bridgeAttached) {
  platform::SetVirtualTime(true);
  sim::WallSettings settings;
  settings.cabinetCount = cabinetCount;
  settings.bridgeAttached = bridgeAttached != 0;
  sim::TheWall().reset(settings);
  if (settings.bridgeAttached) {
    EnumerateSMSCUSB2IIC(EnumerateSMSCUSB2IIC(transport::kSearchBridges) & kDeviceIndexMask);
  }
  sim::TheWall().clearTrace();
  Expected().clear();
}

int wall_open_device() { return sim::TheWall().openDevice(); }

long long wall_virtual_elapsed() { return platform::VirtualElapsed(); }

void wall_clear_trace() { sim::TheWall().clearTrace(); }

int wall_trace_length() { return static_cast<int>(sim::TheWall().trace().size()); }

const char* wall_trace_text() { return Hold(sim::Format(sim::TheWall().trace())); }

void wall_expect_clear() { Expected().clear(); }
void wall_expect_search(int result) { Expected().push_back(sim::Search(result)); }
void wall_expect_open(int index) { Expected().push_back(sim::Open(index)); }
void wall_expect_close(int index) { Expected().push_back(sim::Close(index)); }
void wall_expect_write(int bus, int reg, int value) { Expected().push_back(sim::Write(bus, reg, value)); }
void wall_expect_read(int bus, int reg, int value) { Expected().push_back(sim::Read(bus, reg, value)); }
void wall_expect_wait(int milliseconds) { Expected().push_back(sim::Wait(milliseconds)); }

void wall_expect_write_block(int bus, int start, const int* words, int count) {
  Expected().push_back(sim::WriteBlock(bus, start, std::vector<int>(words, words + std::max(count, 0))));
}

const char* wall_trace_mismatch() {
  const sim::Trace& expected = Expected();
  const sim::Trace& actual = sim::TheWall().trace();
  if (expected == actual) return Hold("");
  const auto parted = std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  return Hold("traces part at access " + std::to_string(parted.first - expected.begin()) + " (expected " +
              std::to_string(expected.size()) + ", got " + std::to_string(actual.size()) + ")\n--- expected\n" +
              sim::Format(expected) + "--- actual\n" + sim::Format(actual));
}

int wall_register(int cabinet, int reg) {
  if (!IsCabinet(cabinet)) return -1;
  return sim::TheWall().cabinet(cabinet).reg(reg);
}

void wall_set_register(int cabinet, int reg, int value) {
  if (!IsCabinet(cabinet)) return;
  sim::TheWall().cabinet(cabinet).setReg(reg, static_cast<std::uint16_t>(value));
}

void wall_write_eeprom(int address, const unsigned char* bytes, int count) {
  if (!IsEepromSpan(address, count)) return;
  std::copy_n(bytes, count, sim::TheWall().eeprom().begin() + address);
}

void wall_read_eeprom(int address, unsigned char* bytes, int count) {
  if (!IsEepromSpan(address, count)) return;
  std::copy_n(sim::TheWall().eeprom().begin() + address, count, bytes);
}
