// Cabinet colour correction: one red, green and blue gain for every module of
// a cabinet, stored into its gain pages (Lumitrim) or only shown in the live
// matrix (LumitrimPreview).
//
// Data-loss note: Lumitrim rewrites all 12 gain pages of the cabinet (of every
// cabinet with ID 1000); the modules' own gains are gone afterwards.
#include "lumitrim/CabinetAccess.h"
#include "lumitrim/GainPage.h"
#include "lumitrim/LiveMatrix.h"
#include "lumitrim/LumitrimPort.h"
#include "lumitrim/RegisterMap.h"

using namespace lumitrim;

namespace {

// Both 7-bit halves carry the gain, so both modules of every pair get it.
// Gains are deliberately not limited: 128 gives 0x4000 and -1 gives 0xFFFF,
// as hosts of this library expect.
int CabinetGainWord(int gain) {
  const unsigned g = static_cast<unsigned>(gain);
  return static_cast<int>(((g & kGainMask) | (g << kGainBits)) & static_cast<unsigned>(controller::kValueMask));
}

// Keeps the call's cabinet and gains in the port and derives the address.
void AddressCabinetGains(LumitrimPort& port, int cabinet, int red, int green, int blue) {
  AddressCabinet(port, cabinet);
  port.cabinetGainRed = red;
  port.cabinetGainGreen = green;
  port.cabinetGainBlue = blue;
}

void OpenCabinetPage(LumitrimPort& port) {
  SelectPage(port, kCabinetPage);
  OpenPage(port);
}

void CloseCabinetPage(LumitrimPort& port) {
  SelectPage(port, kCabinetPage);
  ClosePage(port);
}

PairGainWords CabinetGainWords(const LumitrimPort& port) {
  return {CabinetGainWord(port.cabinetGainRed), CabinetGainWord(port.cabinetGainGreen),
          CabinetGainWord(port.cabinetGainBlue)};
}

// The matrix loaded once is stored into each even gain page in turn, each
// store on a rising edge of the strobe.
void StoreIntoAllGainPages(LumitrimPort& port) {
  StrobeStore(port, strobe::Idle);
  for (int pair = 0; pair < kGainPageCount; ++pair) {
    SelectPage(port, GainPageOfPair(pair));
    StrobeStore(port, strobe::Fire);
    StrobeStore(port, strobe::Idle);
  }
}

}  // namespace

int LumitrimPort::Lumitrim(int cabinet, int red, int green, int blue) {
  AddressCabinetGains(*this, cabinet, red, green, blue);
  OpenCabinetPage(*this);
  const SavedMatrix saved = SaveMatrix(*this);
  WriteDiagonal(*this, CabinetGainWords(*this));
  StoreIntoAllGainPages(*this);
  CloseCabinetPage(*this);
  SelectPage(*this, kCabinetMatrixPage);
  RestoreMatrix(*this, saved);
  PulseApplyChanges(*this);
  return doneCode;
}

int LumitrimPort::LumitrimPreview(int cabinet, int red, int green, int blue) {
  AddressCabinetGains(*this, cabinet, red, green, blue);
  OpenCabinetPage(*this);
  WriteDiagonal(*this, CabinetGainWords(*this));
  CloseCabinetPage(*this);
  return doneCode;
}
