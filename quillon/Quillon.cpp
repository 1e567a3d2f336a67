// The port: construction, the bridge connection, the enable check and the
// four transfer primitives every other operation goes through.
#include "quillon/Quillon.h"

#include <cstring>

#include "quillon/Procedures.h"
#include "quillon/QuillonRegisters.h"
#include "transport/BusMap.h"
#include "transport/CUSB_I2C.h"

using namespace quillon;

Quillon::Quillon() {
  // Every table starts zeroed, so an operation before any parse works on zeros.
  std::memset(static_cast<void*>(this), 0, sizeof(Quillon));
  CabinetAddress = transport::kAllCabinetsSlave;
}

// The bridge device stays open: it belongs to the process, not to the port.
Quillon::~Quillon() = default;

bool Quillon::OpenCabinetConnection() { return transport::ReopenBridge(DeviceIndex); }

bool quillon::ScreenAnswers(TransferSink& t) { return t.ReadWord(reg::EnableStatus) != 0; }

bool Quillon::CheckEn() {
  HardwareSink hardware(*this);
  return ScreenAnswers(hardware);
}

void Quillon::SendOneData(int addr, int data) { CUSB_I2C().WriteWord(addr, data, CabinetAddress); }

void Quillon::SendMultiData(int addr, int* data, int start_index, int data_num) {
  CUSB_I2C().WriteBlock(addr, data, start_index, data_num);
}

void Quillon::SendMultiData_EP(int addr, int* data, int start_index, int data_num) {
  CUSB_I2C().WriteEepromBlock(addr, data, start_index, data_num);
}

void Quillon::ReadMultiData_EP(int addr, int* data, int data_num) {
  CUSB_I2C().ReadEepromBlock(addr, data, data_num);
}
