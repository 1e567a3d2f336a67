/*
 * Stores and reads module gains through the cabinet's registers, two modules to a page. A write
 * selects and opens the page, loads the matrix, strobes the store and closes; a read only selects
 * and reads. All of it goes to the port's current bus address, so the caller must address the
 * cabinet first.
 */
#include "lumitrim/GainPage.h"

#include <algorithm>
#include <initializer_list>

#include "lumitrim/CabinetAccess.h"
#include "lumitrim/RegisterMap.h"
#include "platform/Clock.h"

namespace lumitrim {

void SelectPage(LumitrimPort& port, int page) {
  // A page out of range is not refused but moved to the nearest end, so -1 selects page 0.
  WriteRegister(port, port.PageSelect, std::clamp(page, 0, kMaxPage));
}

void OpenPage(LumitrimPort& port) {
  WriteRegister(port, port.FlashCommand, flash::Open);
  WriteRegister(port, port.FlashCommand, flash::Idle);
}

void WriteDiagonal(LumitrimPort& port, const PairGainWords& words) {
  WriteRegister(port, port.Matrix0, words.red);
  WriteRegister(port, port.Matrix1, 0);
  WriteRegister(port, port.Matrix2, 0);
  WriteRegister(port, port.Matrix3, 0);
  WriteRegister(port, port.Matrix4, words.green);
  WriteRegister(port, port.Matrix5, 0);
  WriteRegister(port, port.Matrix6, 0);
  WriteRegister(port, port.Matrix7, 0);
  WriteRegister(port, port.Matrix8, words.blue);
}

void StrobeStore(LumitrimPort& port, int level) {
  WriteRegister(port, port.GainStoreStrobe, level);
  platform::Wait(wait::Store);
}

void StorePage(LumitrimPort& port) {
  // The first Idle makes sure that Fire is a rising edge even if the strobe was left high. Each
  // level has its own wait, about 225 ms per page.
  for (int level : {strobe::Idle, strobe::Fire, strobe::Idle}) StrobeStore(port, level);
}

void ClosePage(LumitrimPort& port) {
  WriteRegister(port, port.FlashCommand, flash::Close);
  WriteRegister(port, port.FlashCommand, flash::Idle);
}

void WriteGainPage(LumitrimPort& port, int page, const PairGainWords& words) {
  SelectPage(port, page);
  OpenPage(port);
  WriteDiagonal(port, words);
  StorePage(port);
  ClosePage(port);
}

PairGainWords ReadPairGainWords(const LumitrimPort& port) {
  // A cabinet that does not answer reads as 0, which looks the same here as stored gains of 0.
  return {ReadRegister(port, reg::PairGainRed) & kPairWordMask,
          ReadRegister(port, reg::PairGainGreen) & kPairWordMask,
          ReadRegister(port, reg::PairGainBlue) & kPairWordMask};
}

// The page number is also the index of its even module: page 4 packs modules 4 and 5.
PairGainWords PageWords(const CabinetModuleGains& modules, int page) {
  const formats::ModuleGains& even = modules[static_cast<size_t>(page)];
  const formats::ModuleGains& odd = modules[static_cast<size_t>(page + 1)];
  return {PairWordOf(even.red, odd.red), PairWordOf(even.green, odd.green), PairWordOf(even.blue, odd.blue)};
}

// Leaves the last gain page selected; the earlier selection is not restored.
CabinetModuleGains ReadCabinetGains(LumitrimPort& port) {
  CabinetModuleGains modules{};
  for (int k = 0; k < kGainPageCount; ++k) {
    const int page = GainPageOfPair(k);  // modules `page` and `page + 1`
    SelectPage(port, page);
    const PairGainWords words = ReadPairGainWords(port);
    for (int module : {page, page + 1}) {
      modules[static_cast<size_t>(module)] = {ModuleGainOf(words.red, module), ModuleGainOf(words.green, module),
                                              ModuleGainOf(words.blue, module)};
    }
  }
  return modules;
}

}  // namespace lumitrim
