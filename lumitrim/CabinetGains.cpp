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
#include "lumitrim/Procedures.h"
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

void OpenCabinetPage(const Transfers& t) {
  SelectPage(t, kCabinetPage);
  OpenPage(t);
}

void CloseCabinetPage(const Transfers& t) {
  SelectPage(t, kCabinetPage);
  ClosePage(t);
}

PairGainWords CabinetGainWords(const LumitrimPort& port) {
  return {CabinetGainWord(port.cabinetGainRed), CabinetGainWord(port.cabinetGainGreen),
          CabinetGainWord(port.cabinetGainBlue)};
}

// The matrix loaded once is stored into each even gain page in turn, each
// store on a rising edge of the strobe.
void StoreIntoAllGainPages(const Transfers& t) {
  StrobeStore(t, strobe::Idle);
  for (int pair = 0; pair < kGainPageCount; ++pair) {
    SelectPage(t, GainPageOfPair(pair));
    StrobeStore(t, strobe::Fire);
    StrobeStore(t, strobe::Idle);
  }
}

}  // namespace

void lumitrim::StoreCabinetGains(const Transfers& t, int cabinet, int red, int green, int blue) {
  AddressCabinetGains(t.port, cabinet, red, green, blue);
  OpenCabinetPage(t);
  const SavedMatrix saved = SaveMatrix(t);
  WriteDiagonal(t, CabinetGainWords(t.port));
  StoreIntoAllGainPages(t);
  CloseCabinetPage(t);
  SelectPage(t, kCabinetMatrixPage);
  RestoreMatrix(t, saved);
  PulseApplyChanges(t);
}

int LumitrimPort::Lumitrim(int cabinet, int red, int green, int blue) {
  HardwareSink hardware;
  StoreCabinetGains({*this, hardware}, cabinet, red, green, blue);
  return doneCode;
}

void lumitrim::PreviewCabinetGains(const Transfers& t, int cabinet, int red, int green, int blue) {
  AddressCabinetGains(t.port, cabinet, red, green, blue);
  OpenCabinetPage(t);
  WriteDiagonal(t, CabinetGainWords(t.port));
  CloseCabinetPage(t);
}

int LumitrimPort::LumitrimPreview(int cabinet, int red, int green, int blue) {
  HardwareSink hardware;
  PreviewCabinetGains({*this, hardware}, cabinet, red, green, blue);
  return doneCode;
}
