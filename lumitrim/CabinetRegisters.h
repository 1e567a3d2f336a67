#pragma once
// A cabinet's registers for hosts, beside LumitrimPort's operations: one
// register read at any cabinet, and the ApplyChanges pulse that makes a
// cabinet show what was stored.

#include "lumitrim/LumitrimPort.h"

namespace lumitrim {

// The value of `reg` at cabinet `cabinetId` over the port's bridge, the port
// itself left as it was: 0..65535, 0 when the cabinet does not answer.
LUMITRIM_EXPORT int ReadCabinetRegister(const LumitrimPort& port, int cabinetId, int reg);

// ApplyChanges off and on at the port's current address: the cabinet then
// shows the pages stored last.
LUMITRIM_EXPORT void ApplyStoredPages(LumitrimPort& port);

}  // namespace lumitrim
