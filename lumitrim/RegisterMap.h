#pragma once
// The cabinet controller's registers as Lumitrim uses them, and the layout of
// their values. Every number the operations send is named here.

#include "formats/PackedValues.h"

namespace lumitrim {

// Register table defaults, in the order of LumitrimPort's table.
namespace reg {
constexpr int EnableStatus = 19;
constexpr int PatternMode = 36;
constexpr int PatternSetting1 = 37;
constexpr int PatternSetting2 = 38;
constexpr int PatternSetting3 = 39;
constexpr int PatternSetting4 = 40;
constexpr int PatternRed = 41;
constexpr int PatternGreen = 42;
constexpr int PatternBlue = 43;
constexpr int PixelCorrectionDisplay = 68;
constexpr int ColorMode = 82;
constexpr int PatternBypass = 4;
constexpr int CabinetIdDisplay = 35;
constexpr int CorrectionDisplay = 85;
constexpr int FlashCommand = 147;
constexpr int PageSelect = 141;
constexpr int GainStoreStrobe = 304;
constexpr int Matrix0 = 86;  // Matrix0 .. Matrix8 are 86 .. 94
constexpr int MatrixCount = 9;
constexpr int SerialWrite0 = 326;  // SerialWrite0 .. SerialWrite7 are 326 .. 333
constexpr int RecordStoreStrobe = 320;
constexpr int SpareRegister = 321;
constexpr int PcDateWrite = 336;
constexpr int PcNumberWrite = 337;
constexpr int SerialRead0 = 342;  // SerialRead0 .. SerialRead7 are 342 .. 349
constexpr int SerialWordCount = 8;
constexpr int PcDateRead = 352;
constexpr int PcNumberRead = 353;

// Every register holds a 16-bit value.
constexpr int ValueMask = 0xFFFF;

// Registers outside the table, addressed by number.
constexpr int PairGainRed = 306;
constexpr int PairGainGreen = 310;
constexpr int PairGainBlue = 314;
constexpr int ApplyChanges = 388;
}  // namespace reg

// FlashCommand values: 2 then 0 opens a page for change, 3 then 0 closes it.
namespace flash {
constexpr int Open = 2;
constexpr int Close = 3;
constexpr int Idle = 0;
}  // namespace flash

// Store strobes act on their rising edge: Idle, then Fire, then Idle again.
namespace strobe {
constexpr int Idle = 0;
constexpr int Fire = 1;
}  // namespace strobe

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
constexpr int kMaxPage = 31;

// Gains and pair gain words (formats/PackedValues.h).
using formats::kGainBits;
using formats::kGainMask;
using formats::kMaxGain;
using formats::kPairWordMask;

// Records on a flash page chosen by the host.
// Serial number: 16 characters, two per register, the first in the low byte;
// a read ends the text at character 15.
// PC record: date word (month in the high byte, year in the low byte) and
// number word; as text "18DEC-S007", packed as formats::PackPcRecord.
namespace record {
constexpr int SerialLength = 16;
constexpr int SerialLast = SerialLength - 1;
constexpr int ByteBits = 8;
constexpr int ByteMask = 0xFF;

constexpr int YearLimit = 100;  // a stored year is 0 .. 99
constexpr int NumberLimit = 1000;  // a stored number is 0 .. 999
constexpr int FirstWritableYear = 18;
constexpr int LastWritableYear = 99;
constexpr int FirstWritableNumber = 1;
constexpr int LastWritableNumber = 999;

constexpr int MonthCount = 12;
constexpr int MonthTextLength = 3;
constexpr char MonthNames[MonthCount][MonthTextLength + 1] = {
    "JAN", "FEB", "MAR", "APR", "MAY", "JUN", "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// The PC text: positions of its fields, 11 characters with the NUL.
constexpr int YearAt = 0;
constexpr int YearDigits = 2;
constexpr int MonthAt = 2;
constexpr int MarkAt = 5;
constexpr char Mark[] = "-S";
constexpr int MarkLength = 2;
constexpr int NumberAt = 7;
constexpr int NumberDigits = 3;
constexpr int EndAt = 10;
constexpr int PcTextLength = EndAt + 1;
}  // namespace record

// Waits, in ms, that the controller needs.
namespace wait {
constexpr int Store = 75;
constexpr int Apply = 70;
constexpr int NoBridge = 3000;
// Every register write of a record change, to let the flash page settle.
constexpr int RecordWrite = 80;
// After selecting the page of a serial number read, and after each of its reads.
constexpr int SerialSelect = 75;
constexpr int SerialRead = 50;
}  // namespace wait

}  // namespace lumitrim
