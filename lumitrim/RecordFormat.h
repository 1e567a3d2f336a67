#pragma once
// The records a host keeps on a flash page of its choice, 0 to kMaxPage, as
// LumitrimPort's record calls read and write them.

namespace lumitrim {

constexpr int kMaxPage = 31;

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

}  // namespace lumitrim
