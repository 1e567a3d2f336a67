#include "lumitrim/GainPage.h"

#include <algorithm>
#include <initializer_list>

namespace lumitrim {

void SelectPage(const Transfers& t, int page) { t.Write(t.port.PageSelect, std::clamp(page, 0, kMaxPage)); }

void OpenPage(const Transfers& t) {
  t.Write(t.port.FlashCommand, flash::Open);
  t.Write(t.port.FlashCommand, flash::Idle);
}

void WriteDiagonal(const Transfers& t, const PairGainWords& words) {
  t.Write(t.port.Matrix0, words.red);
  t.Write(t.port.Matrix1, 0);
  t.Write(t.port.Matrix2, 0);
  t.Write(t.port.Matrix3, 0);
  t.Write(t.port.Matrix4, words.green);
  t.Write(t.port.Matrix5, 0);
  t.Write(t.port.Matrix6, 0);
  t.Write(t.port.Matrix7, 0);
  t.Write(t.port.Matrix8, words.blue);
}

void StrobeStore(const Transfers& t, int level) {
  t.Write(t.port.GainStoreStrobe, level);
  t.Wait(wait::Store);
}

void StorePage(const Transfers& t) {
  for (int level : {strobe::Idle, strobe::Fire, strobe::Idle}) StrobeStore(t, level);
}

void ClosePage(const Transfers& t) {
  t.Write(t.port.FlashCommand, flash::Close);
  t.Write(t.port.FlashCommand, flash::Idle);
}

void WriteGainPage(const Transfers& t, int page, const PairGainWords& words) {
  SelectPage(t, page);
  OpenPage(t);
  WriteDiagonal(t, words);
  StorePage(t);
  ClosePage(t);
}

void SwitchApplyChanges(const Transfers& t, bool on) {
  t.Write(reg::ApplyChanges, on ? display::On : display::Off);
  t.Wait(wait::Apply);
}

void PulseApplyChanges(const Transfers& t) {
  SwitchApplyChanges(t, false);
  SwitchApplyChanges(t, true);
}

PairGainWords ReadPairGainWords(const Transfers& t) {
  return {t.Read(reg::PairGainRed) & kPairWordMask, t.Read(reg::PairGainGreen) & kPairWordMask,
          t.Read(reg::PairGainBlue) & kPairWordMask};
}

// The page number is also the index of its even module: page 4 packs modules 4 and 5.
PairGainWords PageWords(const CabinetModuleGains& modules, int page) {
  const formats::ModuleGains& even = modules[static_cast<size_t>(page)];
  const formats::ModuleGains& odd = modules[static_cast<size_t>(page + 1)];
  return {PairWordOf(even.red, odd.red), PairWordOf(even.green, odd.green), PairWordOf(even.blue, odd.blue)};
}

CabinetModuleGains ReadCabinetGains(const Transfers& t) {
  CabinetModuleGains modules{};
  for (int k = 0; k < kGainPageCount; ++k) {
    const int page = GainPageOfPair(k);  // modules `page` and `page + 1`
    SelectPage(t, page);
    const PairGainWords words = ReadPairGainWords(t);
    for (int module : {page, page + 1}) {
      modules[static_cast<size_t>(module)] = {ModuleGainOf(words.red, module), ModuleGainOf(words.green, module),
                                              ModuleGainOf(words.blue, module)};
    }
  }
  return modules;
}

}  // namespace lumitrim
