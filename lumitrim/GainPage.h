#pragma once
// The gain page write: the one register sequence that stores three pair gain
// words into a gain page of the cabinet at the port's current bus address.
//
// Also linked into wallctl, which writes only the pages that change, so that
// there is one copy of the sequence.
//
// Data-loss note: a store rewrites the page's flash for all of its modules.
// The page must be opened (FlashCommand 2, 0) before the store and closed
// (3, 0) after it, or the controller leaves the flash page half written.

#include <array>

#include "formats/PackedValues.h"
#include "lumitrim/LumitrimPort.h"
#include "lumitrim/RegisterMap.h"

namespace lumitrim {

struct PairGainWords {
  int red = 0;
  int green = 0;
  int blue = 0;
};

// Pair k (modules 2k and 2k + 1) keeps its gains in page 2k.
constexpr int GainPageOfPair(int pair) { return kModulesPerGainPage * pair; }

// The layout of a pair gain word (formats/PackedValues.h).
using formats::IsGain;
using formats::ModuleGainOf;
using formats::PairWordOf;
using formats::WithModuleGain;

// The steps, in the order the controller needs them.
void SelectPage(LumitrimPort& port, int page);
void OpenPage(LumitrimPort& port);
// Matrix0, Matrix4, Matrix8 take the words; the other six entries 0.
void WriteDiagonal(LumitrimPort& port, const PairGainWords& words);
// One GainStoreStrobe level and the 75 ms the flash needs after it; the
// store happens on the rising edge.
void StrobeStore(LumitrimPort& port, int level);
// GainStoreStrobe 0, 1, 0.
void StorePage(LumitrimPort& port);
void ClosePage(LumitrimPort& port);

// Select, open, diagonal write, store, close.
void WriteGainPage(LumitrimPort& port, int page, const PairGainWords& words);

// The selected page's stored words (PairGainRed, PairGainGreen, PairGainBlue),
// 14 bits each.
PairGainWords ReadPairGainWords(const LumitrimPort& port);

// A cabinet's module gains, module 0 first.
using CabinetModuleGains = std::array<formats::ModuleGains, formats::kModulesPerCabinet>;

// The words of gain page `page` from its two modules' gains.
PairGainWords PageWords(const CabinetModuleGains& modules, int page);

// Every gain page of the addressed cabinet, each selected without opening
// it: reading costs no waits.
CabinetModuleGains ReadCabinetGains(LumitrimPort& port);

}  // namespace lumitrim
