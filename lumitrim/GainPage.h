#pragma once
// The gain page write: the one register sequence that stores three pair gain
// words into a gain page of the cabinet at the port's current bus address,
// and the steps it shares with the other gain procedures.
//
// Data-loss note: a store rewrites the page's flash for all of its modules.
// The page must be opened (FlashCommand 2, 0) before the store and closed
// (3, 0) after it, or the controller leaves the flash page half written.

#include "formats/PackedValues.h"
#include "lumitrim/PagePlan.h"
#include "lumitrim/RegisterMap.h"
#include "lumitrim/Transfers.h"

namespace lumitrim {

// Pair k (modules 2k and 2k + 1) keeps its gains in page 2k.
constexpr int GainPageOfPair(int pair) { return kModulesPerGainPage * pair; }

// The layout of a pair gain word (formats/PackedValues.h).
using formats::IsGain;
using formats::ModuleGainOf;
using formats::PairWordOf;
using formats::WithModuleGain;

// The steps, in the order the controller needs them.
void SelectPage(const Transfers& t, int page);
void OpenPage(const Transfers& t);
// Matrix0, Matrix4, Matrix8 take the words; the other six entries 0.
void WriteDiagonal(const Transfers& t, const PairGainWords& words);
// One GainStoreStrobe level and the 75 ms the flash needs after it; the
// store happens on the rising edge.
void StrobeStore(const Transfers& t, int level);
// GainStoreStrobe 0, 1, 0.
void StorePage(const Transfers& t);
void ClosePage(const Transfers& t);

// Select, open, diagonal write, store, close.
void WriteGainPage(const Transfers& t, int page, const PairGainWords& words);

// ApplyChanges set to on or off, and the 70 ms the controller needs to take it up.
void SwitchApplyChanges(const Transfers& t, bool on);
// ApplyChanges off, then on: the cabinet then shows the pages stored last.
void PulseApplyChanges(const Transfers& t);

// The selected page's stored words, 14 bits each.
PairGainWords ReadPairGainWords(const Transfers& t);

// The words of gain page `page` from its two modules' gains.
PairGainWords PageWords(const CabinetModuleGains& modules, int page);

// Every gain page of the addressed cabinet, each selected without opening
// it: reading costs no waits.
CabinetModuleGains ReadCabinetGains(const Transfers& t);

}  // namespace lumitrim
