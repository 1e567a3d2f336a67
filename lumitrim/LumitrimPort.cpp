// The port itself: register table, cabinet addressing, opening the bridge and
// the raw register write.
#include "lumitrim/LumitrimPort.h"

#include "lumitrim/CabinetAccess.h"
#include "lumitrim/RegisterMap.h"
#include "lumitrim/RegisterTable.h"
#include "platform/Clock.h"
#include "transport/BusMap.h"
#include "transport/CUSB_I2C.h"
#include "transport/Tavlink.h"

using namespace lumitrim;

static_assert(sizeof(LumitrimPort) == 260, "hosts rely on the port's layout");

LumitrimPort::LumitrimPort()
    : failCode(0),
      doneCode(1),
      // Left open by the port's contract; all cabinets is the one address
      // that is always defined.
      cabinetId(transport::kAllCabinetsId),
      slaveAddress(transport::kAllCabinetsSlave),
      busAddress(transport::kAllCabinetsBus),
      moduleNo(0),
      moduleGainRed(0),
      moduleGainGreen(0),
      moduleGainBlue(0),
      cabinetGainRed(0),
      cabinetGainGreen(0),
      cabinetGainBlue(0),
      deviceIndex(0),
      serialBuffer{} {
  FillRegisterTable(*this, kRegisterTable);
}

// The bridge device stays open: it belongs to the process, not to the port.
LumitrimPort::~LumitrimPort() = default;

LumitrimPort& LumitrimPort::operator=(const LumitrimPort& other) = default;

void LumitrimPort::RegistryAddressMap() {
  FillRegisterTable(*this, std::span(kRegisterTable).first(kRefilledEntries));
}

void LumitrimPort::CabinetSlaveAddressSet() {
  // Worked in 64 bits so that no cabinet ID can wrap around to a real cabinet;
  // anything outside the 7-bit range becomes the last slave address.
  const long long slave = cabinetId == transport::kAllCabinetsId
                              ? transport::kAllCabinetsSlave
                              : static_cast<long long>(cabinetId) + transport::kCabinetSlaveBase;
  slaveAddress = slave < 0 || slave > transport::kMaxSlave ? transport::kMaxSlave : static_cast<int>(slave);
  busAddress = transport::BusAddressOfSlave(slaveAddress);
}

void LumitrimPort::SendCabinetData(int reg, int value) { WriteRegister(*this, reg, value); }

void LumitrimPort::ConnectUSB() {
  cabinetId = transport::kAllCabinetsId;
  deviceIndex = 0;
  CloseDevices(0);
  const int found = transport::OpenFoundBridge();
  if (found == transport::kNoBridge) {
    platform::Wait(wait::NoBridge);
    return;
  }
  deviceIndex = found;
}

bool LumitrimPort::isCabinetConnectionOpen() { return transport::ReopenBridge(deviceIndex); }
