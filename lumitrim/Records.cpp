// Serial number and PC records on a flash page that the host chooses.
//
// Data-loss note: a record write rewrites the whole record of the selected
// page. The page must be opened (FlashCommand 0, 2, 0) before the store and
// closed (0, 3, 0) after it, and every write needs its 80 ms, or the
// controller leaves the flash page half written.
#include <cstring>
#include <initializer_list>

#include "formats/PackedValues.h"
#include "lumitrim/CabinetAccess.h"
#include "lumitrim/LumitrimPort.h"
#include "lumitrim/Procedures.h"
#include "lumitrim/RegisterMap.h"
#include "lumitrim/RegisterTable.h"

using namespace lumitrim;

namespace {

using formats::PcRecord;

// A record change: each write followed by the wait the flash needs.
void WriteRecordRegister(const Transfers& t, int reg, std::initializer_list<int> values) {
  for (int value : values) {
    t.Write(reg, value);
    t.Wait(wait::RecordWrite);
  }
}

void OpenRecordPage(const Transfers& t, int page) {
  WriteRecordRegister(t, t.port.PageSelect, {page});
  WriteRecordRegister(t, t.port.FlashCommand, {flash::Idle, flash::Open, flash::Idle});
}

// Stores the record data registers into the page, closes it and makes the
// cabinet take the record up.
void StoreRecord(const Transfers& t) {
  WriteRecordRegister(t, t.port.RecordStoreStrobe, {strobe::Idle, strobe::Fire, strobe::Idle});
  WriteRecordRegister(t, t.port.FlashCommand, {flash::Idle, flash::Close, flash::Idle});
  WriteRecordRegister(t, reg::ApplyChanges, {display::Off, display::On});
}

int LowByte(int word) { return word & record::ByteMask; }
int HighByte(int word) { return (word >> record::ByteBits) & record::ByteMask; }
int SerialWord(const char* pair) {
  return static_cast<unsigned char>(pair[0]) | static_cast<unsigned char>(pair[1]) << record::ByteBits;
}

bool ReadSerial(LumitrimPort& port, int cabinetId, int page, char* sn) {
  if (sn == nullptr) return false;
  HardwareSink hardware;
  ReadSerialRecord({port, hardware}, cabinetId, page, sn);
  return true;
}

bool WriteSerial(LumitrimPort& port, int cabinetId, int page, const char* sn) {
  if (sn == nullptr) return false;
  HardwareSink hardware;
  WriteSerialRecord({port, hardware}, cabinetId, page, sn);
  return true;
}

// Month 1..12 of its three upper-case letters, 0 for anything else.
int MonthOfText(const char* text) {
  for (int month = 1; month <= record::MonthCount; ++month) {
    if (std::memcmp(text, record::MonthNames[month - 1], record::MonthTextLength) == 0) return month;
  }
  return 0;
}

// Each character counts as its code minus that of '0'; digits are not
// required.
int NumberOfText(const char* text, int digits) {
  int value = 0;
  for (int i = 0; i < digits; ++i) value = 10 * value + (static_cast<signed char>(text[i]) - '0');
  return value;
}

void PutNumber(char* text, int value, int digits) {
  for (int i = digits - 1; i >= 0; --i, value /= 10) text[i] = static_cast<char>('0' + value % 10);
}

void PutMonth(char* text, int month) {
  std::memcpy(text + record::MonthAt, record::MonthNames[month - 1], record::MonthTextLength);
  std::memcpy(text + record::MarkAt, record::Mark, record::MarkLength);
}

PcRecord ParsePcText(const char* pc) {
  return {NumberOfText(pc + record::YearAt, record::YearDigits), MonthOfText(pc + record::MonthAt),
          NumberOfText(pc + record::NumberAt, record::NumberDigits)};
}

bool IsWritable(int year, int number) {
  return year >= record::FirstWritableYear && year <= record::LastWritableYear &&
         number >= record::FirstWritableNumber && number <= record::LastWritableNumber;
}

}  // namespace

void lumitrim::ReadSerialRecord(const Transfers& t, int cabinetId, int page, char* sn) {
  AddressCabinet(t.port, cabinetId);
  t.Write(t.port.PageSelect, page);
  t.Wait(wait::SerialSelect);
  for (int i = 0; i < reg::SerialWordCount; ++i) {
    const int word = t.Read(t.port.*kSerialReadEntries[static_cast<std::size_t>(i)].member);
    t.Wait(wait::SerialRead);
    sn[2 * i] = static_cast<char>(LowByte(word));
    sn[2 * i + 1] = static_cast<char>(HighByte(word));
  }
  sn[record::SerialLast] = '\0';
}

void lumitrim::WriteSerialRecord(const Transfers& t, int cabinetId, int page, const char* sn) {
  AddressCabinet(t.port, cabinetId);
  OpenRecordPage(t, page);
  for (int i = 0; i < reg::SerialWordCount; ++i) {
    WriteRecordRegister(t, t.port.*kSerialWriteEntries[static_cast<std::size_t>(i)].member, {SerialWord(sn + 2 * i)});
  }
  StoreRecord(t);
}

void lumitrim::WritePcRecord(const Transfers& t, int cabinetId, int page, const PcRecord& pcRecord) {
  AddressCabinet(t.port, cabinetId);
  OpenRecordPage(t, page);
  WriteRecordRegister(t, t.port.PcDateWrite, {pcRecord.month << record::ByteBits | pcRecord.year});
  WriteRecordRegister(t, t.port.PcNumberWrite, {pcRecord.number});
  StoreRecord(t);
}

// On 0 the text holds what was filled in before the failing check and no
// terminator.
int lumitrim::ReadPcText(const Transfers& t, int cabinetId, int page, char* pc) {
  AddressCabinet(t.port, cabinetId);
  t.Write(t.port.PageSelect, page);
  const int date = t.Read(t.port.PcDateRead);
  const int number = t.Read(t.port.PcNumberRead);
  const int year = LowByte(date);
  if (year >= record::YearLimit) return 0;
  PutNumber(pc + record::YearAt, year, record::YearDigits);
  const int month = HighByte(date);
  if (month == 0 || month > record::MonthCount) return 0;
  PutMonth(pc, month);
  if (number >= record::NumberLimit) return 0;
  PutNumber(pc + record::NumberAt, number, record::NumberDigits);
  pc[record::EndAt] = '\0';
  return 1;
}

namespace {

// The stored record as text, read on the hardware.
int ReadPcTextNow(LumitrimPort& port, int cabinetId, int page, char* pc) {
  HardwareSink hardware;
  return ReadPcText({port, hardware}, cabinetId, page, pc);
}

}  // namespace

bool LumitrimPort::ReadCabinetSN(int cabinet, int page, char* sn) { return ReadSerial(*this, cabinet, page, sn); }

bool LumitrimPort::ReadCabinetSN(int cabinet, int page) { return ReadSerial(*this, cabinet, page, serialBuffer); }

char LumitrimPort::GetCabinetSNChar(int index) {
  return static_cast<unsigned>(index) < record::SerialLength ? serialBuffer[index] : '\0';
}

bool LumitrimPort::WriteCabinetSN(int cabinet, int page, char* sn) { return WriteSerial(*this, cabinet, page, sn); }

bool LumitrimPort::WriteCabinetSN(int cabinet, int page) { return WriteSerial(*this, cabinet, page, serialBuffer); }

void LumitrimPort::SetCabinetSNChar(int index, char c) {
  if (static_cast<unsigned>(index) < record::SerialLength) serialBuffer[index] = c;
}

int LumitrimPort::ReadCabinetPC(int cabinet, int page, char* pc) {
  return pc == nullptr ? 0 : ReadPcTextNow(*this, cabinet, page, pc);
}

int LumitrimPort::ReadCabinetPC(int cabinet, int page) {
  char pc[record::PcTextLength];
  if (ReadPcTextNow(*this, cabinet, page, pc) == 0) return 0;
  return formats::PackPcRecord(ParsePcText(pc));
}

bool LumitrimPort::WriteCabinetPC(int cabinet, int page, char* pc) {
  RegistryAddressMap();
  // A text shorter than its ten characters is refused rather than read past.
  if (pc == nullptr || std::memchr(pc, '\0', record::EndAt) != nullptr) return false;
  const PcRecord pcRecord = ParsePcText(pc);
  if (pcRecord.month == 0 || !IsWritable(pcRecord.year, pcRecord.number)) return false;
  HardwareSink hardware;
  WritePcRecord({*this, hardware}, cabinet, page, pcRecord);
  return true;
}

bool LumitrimPort::WriteCabinetPC(int cabinet, int page, int year, int month, int number) {
  if (month < 1 || month > record::MonthCount) return false;
  if (!IsWritable(year, number)) {
    RegistryAddressMap();
    return false;
  }
  char pc[record::PcTextLength] = {};
  PutNumber(pc + record::YearAt, year, record::YearDigits);
  PutMonth(pc, month);
  PutNumber(pc + record::NumberAt, number, record::NumberDigits);
  return WriteCabinetPC(cabinet, page, pc);
}
