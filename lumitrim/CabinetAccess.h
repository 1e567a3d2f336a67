#pragma once
// Register access to the cabinet at the port's current bus address: the two
// transfers every Lumitrim operation is built from.

#include "lumitrim/LumitrimPort.h"
#include "transport/CUSB_I2C.h"

namespace lumitrim {

// The addressing step of every operation that takes a cabinet ID: the
// register table reset, the ID kept, the addresses derived (1000: all).
inline void AddressCabinet(LumitrimPort& port, int cabinetId) {
  port.RegistryAddressMap();
  port.cabinetId = cabinetId;
  port.CabinetSlaveAddressSet();
}

inline void WriteRegister(const LumitrimPort& port, int reg, int value) {
  transport::WriteWordAt(port.busAddress, reg, value);
}

// 0..65535; 0 when the cabinet does not answer.
inline int ReadRegister(const LumitrimPort& port, int reg) {
  return transport::ReadWordAt(port.busAddress, reg);
}

// ApplyChanges off and on at the port's current address: the cabinet then
// shows the pages stored last.
inline void PulseApplyChanges(LumitrimPort& port) {
  port.DisplayChangesCC(false);
  port.DisplayChangesCC(true);
}

}  // namespace lumitrim
