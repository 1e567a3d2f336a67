#pragma once
// What the i2c-dev bridge tells a host about the adapter it has open, through
// one function beyond the six (other bridge libraries lack it, so a host looks
// it up by name and does without it).

#include <cstdint>

extern "C" {

struct TavlinkI2cDevAdapterInfo {
  char path[256];  // the device node
  char name[64];   // as the adapter's driver names it
  std::uint32_t functions;  // I2C_FUNCS bits
  int maxWrite;    // bytes per write message
  int maxRead;     // bytes per read message
  int eepromPage;  // bytes per EEPROM page write
};

// Fills info and returns 1 while an adapter is open; 0 otherwise.
using TavlinkI2cDevAdapterFunction = int (*)(TavlinkI2cDevAdapterInfo* info);
}

namespace i2cdev {
constexpr const char* kAdapterInfoFunction = "TavlinkI2cDevAdapter";
}
