#include "lumitrim/CabinetRegisters.h"

#include "lumitrim/CabinetAccess.h"

namespace lumitrim {

int ReadCabinetRegister(const LumitrimPort& port, int cabinetId, int reg) {
  LumitrimPort probe;
  probe = port;
  probe.cabinetId = cabinetId;
  probe.CabinetSlaveAddressSet();
  return ReadRegister(probe, reg);
}

void ApplyStoredPages(LumitrimPort& port) { PulseApplyChanges(port); }

}  // namespace lumitrim
