#pragma once
// How Lumitrim uses the cabinet controller: the layout of the values it writes
// to the registers, the pages it addresses and the waits it makes.

#include "controller/Registers.h"
#include "formats/PackedValues.h"
#include "lumitrim/RecordFormat.h"

namespace lumitrim {

namespace reg = controller::reg;
namespace flash = controller::flash;
namespace strobe = controller::strobe;

// Display switches and ApplyChanges take 1 for on and 0 for off; ApplyChanges
// makes the cabinets show what was stored on its change from 0 to 1.
namespace display {
constexpr int Off = 0;
constexpr int On = 1;
}  // namespace display

// Gain pages: page 2k holds modules 2k and 2k + 1; pages 30 and 31 address
// the cabinet as a whole.
using formats::kModulesPerCabinet;
constexpr int kGainPageCount = 12;
constexpr int kModulesPerGainPage = formats::kModulesPerPair;
constexpr int kCabinetPage = 30;
constexpr int kCabinetMatrixPage = 31;

// Gains and pair gain words (formats/PackedValues.h).
using formats::kGainBits;
using formats::kGainMask;
using formats::kMaxGain;
using formats::kPairWordMask;

// Waits, in ms, that the controller needs.
namespace wait {
constexpr int Store = 75;
constexpr int Apply = controller::wait::Apply;
constexpr int NoBridge = 3000;
// Every register write of a record change, to let the flash page settle.
constexpr int RecordWrite = 80;
// After selecting the page of a serial number read, and after each of its reads.
constexpr int SerialSelect = 75;
constexpr int SerialRead = 50;
}  // namespace wait

}  // namespace lumitrim
