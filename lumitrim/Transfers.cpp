#include "lumitrim/Transfers.h"

#include "platform/Clock.h"
#include "transport/CUSB_I2C.h"

namespace lumitrim {

void HardwareSink::Write(int bus, int reg, int value) { transport::WriteWordAt(bus, reg, value); }

int HardwareSink::Read(int bus, int reg) { return transport::ReadWordAt(bus, reg); }

void HardwareSink::Wait(int milliseconds) { platform::Wait(milliseconds); }

// Every Lumitrim procedure writes before it waits, so a wait always has a
// transfer to follow.
void TransferList::Wait(int milliseconds) {
  if (!list_.empty()) list_.back().delayMs += milliseconds;
}

}  // namespace lumitrim
