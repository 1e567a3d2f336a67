// Display switches: stored correction, pixel correction and cabinet ID on
// screen for the whole wall, and ApplyChanges for the cabinet addressed last.
#include "lumitrim/CabinetAccess.h"
#include "lumitrim/GainPage.h"
#include "lumitrim/LumitrimPort.h"
#include "lumitrim/RegisterMap.h"
#include "transport/BusMap.h"

using namespace lumitrim;

namespace {

int SwitchWord(bool on) { return on ? display::On : display::Off; }

}  // namespace

void LumitrimPort::DisplayColorCorrection(bool on) {
  RegistryAddressMap();
  cabinetId = transport::kAllCabinetsId;
  if (!isCabinetConnectionOpen()) return;
  CabinetSlaveAddressSet();
  WriteRegister(*this, CorrectionDisplay, SwitchWord(on));
}

void LumitrimPort::DisplayColorCorrectionModule(bool on) {
  // The whole wall at once, without a bridge call.
  AddressCabinet(*this, transport::kAllCabinetsId);
  WriteRegister(*this, CorrectionDisplay, SwitchWord(on));
}

void LumitrimPort::DisplayRGBPixelCorrection(bool on) {
  AddressCabinet(*this, transport::kAllCabinetsId);
  WriteRegister(*this, PixelCorrectionDisplay, SwitchWord(on));
}

void LumitrimPort::DisplayCabinetID(bool on) {
  AddressCabinet(*this, transport::kAllCabinetsId);
  WriteRegister(*this, CabinetIdDisplay, SwitchWord(on));
}

void LumitrimPort::DisplayChangesCC(bool on) {
  HardwareSink hardware;
  SwitchApplyChanges({*this, hardware}, on);
}
