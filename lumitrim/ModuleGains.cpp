// Module correction: one module's red, green and blue gains written into the
// gain page it shares with its neighbour, and read back.
//
// Data-loss note: a gain page holds two modules. The page is read first and
// only the module's own 7 bits of each word are replaced, so the neighbour
// keeps its gains; a gain outside 0..127 would spill into the neighbour's
// bits, so such calls are refused before anything is sent.
#include "formats/PackedValues.h"
#include "lumitrim/CabinetAccess.h"
#include "lumitrim/GainPage.h"
#include "lumitrim/LiveMatrix.h"
#include "lumitrim/LumitrimPort.h"
#include "lumitrim/Procedures.h"
#include "lumitrim/RegisterMap.h"

using namespace lumitrim;

namespace {

// Modules 2k and 2k + 1 share gain page 2k; every other number goes to the
// last page.
constexpr int kLastGainPage = GainPageOfPair(kGainPageCount - 1);

int GainPageOf(int module) {
  return module >= 0 && module < kLastGainPage ? GainPageOfPair(module / kModulesPerGainPage) : kLastGainPage;
}

// The module correction stores the words a second time, on the page after.
int SecondPassPageOf(int module) { return GainPageOf(module) + 1; }

bool IsModule(int module) { return module >= 0 && module < kModulesPerCabinet; }

PairGainWords WithModuleGains(const PairGainWords& old, int module, int red, int green, int blue) {
  return {WithModuleGain(old.red, module, red), WithModuleGain(old.green, module, green),
          WithModuleGain(old.blue, module, blue)};
}

void AddressModule(LumitrimPort& port, int cabinet, int module) {
  AddressCabinet(port, cabinet);
  port.moduleNo = module;
}

}  // namespace

void lumitrim::StoreModuleGains(const Transfers& t, int cabinet, int module, int red, int green, int blue) {
  AddressModule(t.port, cabinet, module);
  t.port.moduleGainRed = red;
  t.port.moduleGainGreen = green;
  t.port.moduleGainBlue = blue;

  const int page = GainPageOf(module);
  SelectPage(t, page);
  OpenPage(t);
  const SavedMatrix saved = SaveMatrix(t);
  const PairGainWords words = WithModuleGains(ReadPairGainWords(t), module, red, green, blue);
  WriteDiagonal(t, words);
  StorePage(t);
  ClosePage(t);

  WriteGainPage(t, SecondPassPageOf(module), words);
  RestoreMatrix(t, saved);
}

int LumitrimPort::ModuleCorrection(int cabinet, int module, int red, int green, int blue) {
  if (!IsModule(module) || !IsGain(red) || !IsGain(green) || !IsGain(blue)) return failCode;
  if (!isCabinetConnectionOpen()) return failCode;
  HardwareSink hardware;
  StoreModuleGains({*this, hardware}, cabinet, module, red, green, blue);
  return doneCode;
}

PairGainWords lumitrim::ReadModulePage(const Transfers& t, int cabinet, int module) {
  AddressModule(t.port, cabinet, module);
  SelectPage(t, GainPageOf(module));
  return ReadPairGainWords(t);
}

int LumitrimPort::ReadModuleGain(int cabinet, int module, int) {
  HardwareSink hardware;
  const PairGainWords words = ReadModulePage({*this, hardware}, cabinet, module);
  moduleGainRed = ModuleGainOf(words.red, module);
  moduleGainGreen = ModuleGainOf(words.green, module);
  moduleGainBlue = ModuleGainOf(words.blue, module);
  return formats::PackModuleGains({moduleGainRed, moduleGainGreen, moduleGainBlue});
}
