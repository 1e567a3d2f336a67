#pragma once
// How Lumitrim uses the cabinet controller: the layout of the values it writes
// to the registers, the pages it addresses and the waits it makes.

#include "controller/Registers.h"
#include "formats/PackedValues.h"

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
constexpr int Apply = controller::wait::Apply;
constexpr int NoBridge = 3000;
// Every register write of a record change, to let the flash page settle.
constexpr int RecordWrite = 80;
// After selecting the page of a serial number read, and after each of its reads.
constexpr int SerialSelect = 75;
constexpr int SerialRead = 50;
}  // namespace wait

}  // namespace lumitrim
