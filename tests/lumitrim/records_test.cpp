// Serial number and PC records: the register sequences and waits of reads
// and writes, the record layouts in the cabinet's page, and the checks that
// keep a bad PC record off the wall.
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "lumitrim/LumitrimPort.h"
#include "tests/support/WallFixture.h"

namespace {

using sim::Read;
using sim::Write;

constexpr int kPage = 5;

// Each write of a record change is followed by 80 ms.
void AddRecordWrites(sim::Trace& trace, int bus, int reg, std::initializer_list<int> values) {
  for (int value : values) {
    trace.push_back(Write(bus, reg, value));
    trace.push_back(sim::Wait(80));
  }
}

// The register sequence of a record write, with the record's own data
// registers and words.
sim::Trace RecordWrite(int bus, int page, const std::vector<std::pair<int, int>>& data) {
  // The page number goes out first and the writes to 388 come last. Besides the data there are 12
  // writes, so n data words cost (12 + n) * 80 ms: 1600 ms for the 8 words of a serial number and
  // 1120 ms for the 2 of a PC record.
  sim::Trace trace;
  AddRecordWrites(trace, bus, 141, {page});
  AddRecordWrites(trace, bus, 147, {0, 2, 0});
  for (const auto& [reg, value] : data) AddRecordWrites(trace, bus, reg, {value});
  AddRecordWrites(trace, bus, 320, {0, 1, 0});
  AddRecordWrites(trace, bus, 147, {0, 3, 0});
  AddRecordWrites(trace, bus, 388, {0, 1});
  return trace;
}

// The page write is followed by 75 ms and each of the 8 reads, from registers 342 to 349, by 50
// ms: 75 + 8 * 50 = 475 ms.
sim::Trace SerialRead(int bus, int page, const std::array<int, 8>& words) {
  sim::Trace trace{Write(bus, 141, page), sim::Wait(75)};
  for (int i = 0; i < 8; ++i) {
    trace.push_back(Read(bus, 342 + i, words[i]));
    trace.push_back(sim::Wait(50));
  }
  return trace;
}

// Unlike a serial number read, this sequence has no waits.
sim::Trace PcRead(int bus, int page, int date, int number) {
  return {Write(bus, 141, page), Read(bus, 352, date), Read(bus, 353, number)};
}

class RecordsTest : public walltest::WallTest {
 protected:
  // Puts the record straight into the simulated cabinet, past the checks in WriteCabinetPC, so
  // that a test can store a record the port would refuse to write, such as one with month 13.
  void StorePc(int cabinet, int page, int date, int number) {
    sim::FlashPage stored;
    stored.pcDate = static_cast<std::uint16_t>(date);
    stored.pcNumber = static_cast<std::uint16_t>(number);
    wall().cabinet(cabinet).setPage(page, stored);
  }

  LumitrimPort port_;
};

// "AB" is stored as 'B' << 8 | 'A', through "OP".
const std::array<int, 8> kAtoPWords = {0x4241, 0x4443, 0x4645, 0x4847, 0x4A49, 0x4C4B, 0x4E4D, 0x504F};

TEST_F(RecordsTest, SerialNumberWriteStoresTwoCharactersPerRegisterLowByteFirst) {
  char sn[16];
  std::memcpy(sn, "ABCDEFGHIJKLMNOP", 16);

  EXPECT_TRUE(port_.WriteCabinetSN(3, kPage, sn));

  std::vector<std::pair<int, int>> data;
  // Registers 326 to 333 take one pair of characters each. The first pair, 'A' 0x41 and 'B' 0x42,
  // goes to 326 as 0x4241.
  for (int i = 0; i < 8; ++i) data.push_back({326 + i, kAtoPWords[i]});
  EXPECT_TRACE(RecordWrite(38, kPage, data), trace());
  EXPECT_EQ(walltest::TotalWait(trace()), 1600);
  const auto stored = wall().cabinet(3).page(kPage).serialWords;
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), kAtoPWords.begin()));
  EXPECT_EQ(wall().cabinet(3).applyCount(), 1);
  EXPECT_FALSE(wall().cabinet(3).flashOpen());
}

// The write stores all 16 characters, with 'P' in the high byte of the last word 0x504F, but the
// read puts a NUL in the 16th place, so 'P' does not come back. The buffer is one byte longer than
// the read may fill, to show where it stops.
TEST_F(RecordsTest, SerialNumberReadGivesFifteenCharactersAndNul) {
  char sn[16];
  std::memcpy(sn, "ABCDEFGHIJKLMNOP", 16);
  port_.WriteCabinetSN(3, kPage, sn);
  wall().clearTrace();
  char back[17];
  std::memset(back, '#', sizeof back);

  EXPECT_TRUE(port_.ReadCabinetSN(3, kPage, back));

  EXPECT_TRACE(SerialRead(38, kPage, kAtoPWords), trace());
  EXPECT_EQ(walltest::TotalWait(trace()), 475);
  EXPECT_EQ(std::string(back, 16), std::string("ABCDEFGHIJKLMNO\0", 16));
  EXPECT_EQ(back[16], '#') << "nothing beyond the 16 characters";
}

// High bytes must not be sign-extended when two are combined: where char is signed, '\xff' is -1
// and would turn the word 0x80FF into 0xFFFF. The NUL at index 3 must not end the text either,
// since 'z' after it has to come back.
TEST_F(RecordsTest, SerialNumberCharactersAreAnyBytes) {
  char sn[16] = {'\xff', '\x80', '\x01', '\0', 'z'};
  EXPECT_TRUE(port_.WriteCabinetSN(0, kPage, sn));
  EXPECT_EQ(wall().cabinet(0).page(kPage).serialWords[0], 0x80FF);
  EXPECT_EQ(wall().cabinet(0).page(kPage).serialWords[1], 0x0001);
  char back[16];
  EXPECT_TRUE(port_.ReadCabinetSN(0, kPage, back));
  EXPECT_EQ(0, std::memcmp(back, sn, 15));
}

// The read still returns true when the cabinet is silent; only the 16 NULs tell the caller.
TEST_F(RecordsTest, SerialNumberOfACabinetThatDoesNotAnswerReadsEmpty) {
  wall().setCabinetPresent(4, false);
  char sn[16];
  std::memset(sn, '#', sizeof sn);
  EXPECT_TRUE(port_.ReadCabinetSN(4, kPage, sn));
  for (char c : sn) EXPECT_EQ(c, '\0');
}

TEST_F(RecordsTest, PortBufferFormsUseTheSerialBufferThroughTheAccessors) {
  for (int i = 0; i < 16; ++i) port_.SetCabinetSNChar(i, static_cast<char>('A' + i));

  EXPECT_TRUE(port_.WriteCabinetSN(3, kPage));
  // Overwrites the port's buffer between write and read, so that the characters found below can
  // only come from the cabinet.
  for (int i = 0; i < 16; ++i) port_.SetCabinetSNChar(i, '#');
  wall().clearTrace();
  EXPECT_TRUE(port_.ReadCabinetSN(3, kPage));

  EXPECT_TRACE(SerialRead(38, kPage, kAtoPWords), trace());
  for (int i = 0; i < 15; ++i) EXPECT_EQ(port_.GetCabinetSNChar(i), 'A' + i);
  EXPECT_EQ(port_.GetCabinetSNChar(15), '\0');
  const auto stored = wall().cabinet(3).page(kPage).serialWords;
  EXPECT_TRUE(std::equal(stored.begin(), stored.end(), kAtoPWords.begin()));
}

class SerialIndexTest : public ::testing::TestWithParam<int> {};

// In the port's layout deviceIndex lies right before serialBuffer, which is last. An unchecked
// index of -1 would therefore alter deviceIndex, and 16 would touch memory past the port.
// Comparing the whole object shows a change in a neighbouring field as well as in the buffer.
TEST_P(SerialIndexTest, OutsideZeroToFifteenReadsNulAndChangesNothing) {
  LumitrimPort port;
  std::memcpy(port.serialBuffer, "ABCDEFGHIJKLMNOP", 16);
  LumitrimPort before;
  before = port;
  port.SetCabinetSNChar(GetParam(), 'x');
  EXPECT_EQ(port.GetCabinetSNChar(GetParam()), '\0');
  EXPECT_EQ(0, std::memcmp(&port, &before, sizeof port));
}

INSTANTIATE_TEST_SUITE_P(Indexes, SerialIndexTest, ::testing::Values(16, -1, 1000, INT_MIN, INT_MAX),
                         [](const auto& info) {
                           return info.param < 0 ? "minus" + std::to_string(-static_cast<long long>(info.param))
                                                 : std::to_string(info.param);
                         });

// The address stays with cabinet 5 after the call, 5 + 16 = 21 and bus 42, so a later raw write
// goes there until another address is set.
TEST_F(RecordsTest, RecordOperationsLeaveTheAddressOfTheirCabinet) {
  char sn[16] = {};
  port_.PageSelect = 1;
  port_.ReadCabinetSN(5, kPage, sn);
  EXPECT_EQ(port_.cabinetId, 5);
  EXPECT_EQ(port_.busAddress, 42);
  EXPECT_EQ(port_.PageSelect, 141) << "the register table is reset";
  wall().clearTrace();
  port_.SendCabinetData(388, 1);
  EXPECT_TRACE((sim::Trace{Write(42, 388, 1)}), trace());
}

// One sequence at bus address 18 serves all cabinets; the first, a middle one and the last of the
// 96 are sampled.
TEST_F(RecordsTest, RecordWriteToAllCabinetsStoresItInEach) {
  char sn[16];
  std::memcpy(sn, "ABCDEFGHIJKLMNOP", 16);
  EXPECT_TRUE(port_.WriteCabinetSN(1000, kPage, sn));
  EXPECT_EQ(trace().front(), Write(18, 141, kPage));
  for (int cabinet : {0, 47, 95}) {
    const auto stored = wall().cabinet(cabinet).page(kPage).serialWords;
    EXPECT_TRUE(std::equal(stored.begin(), stored.end(), kAtoPWords.begin())) << "cabinet " << cabinet;
  }
}

// The date word 0x0C12 holds month 12 in its high byte and year 18 in its low byte. The text form
// fills 11 bytes, ten characters and a NUL, so index 11 must keep its '#'. The packed form has the
// year from bit 24, the month from bit 16 and the number below, here 302776327.
TEST_F(RecordsTest, PcRecordReadsAsTextAndAsPackedValue) {
  StorePc(2, kPage, 12 << 8 | 18, 7);
  char pc[12];
  std::memset(pc, '#', sizeof pc);

  EXPECT_EQ(port_.ReadCabinetPC(2, kPage, pc), 1);
  EXPECT_TRACE(PcRead(36, kPage, 0x0C12, 7), trace());
  EXPECT_EQ(std::string(pc), "18DEC-S007");
  EXPECT_EQ(pc[11], '#');

  wall().clearTrace();
  EXPECT_EQ(port_.ReadCabinetPC(2, kPage), 18 * (1 << 24) + 12 * (1 << 16) + 7);
  EXPECT_TRACE(PcRead(36, kPage, 0x0C12, 7), trace());
}

struct StoredPcCase {
  const char* name;
  int date;
  int number;
  const char* text;  // nullptr: not a valid record
  // Zero marks an invalid record. A valid one has a month of at least 1, so its packed value is
  // never 0.
  int packed;
};

class StoredPcTest : public RecordsTest, public ::testing::WithParamInterface<StoredPcCase> {};

TEST_P(StoredPcTest, ReadsAsItsTextOrAsZero) {
  const StoredPcCase& c = GetParam();
  StorePc(0, kPage, c.date, c.number);
  char pc[11] = {};
  EXPECT_EQ(port_.ReadCabinetPC(0, kPage, pc), c.text == nullptr ? 0 : 1);
  if (c.text != nullptr) {
    EXPECT_EQ(std::string(pc), c.text);
  }
  EXPECT_EQ(port_.ReadCabinetPC(0, kPage), c.packed);
}

// Reading accepts years 0 to 99, months 1 to 12 and numbers 0 to 999, which is wider than writing:
// that refuses year 17 and number 0. In 0x0164 the low byte 0x64 is year 100, and 0xFFFF has month
// 255, so neither is valid.
INSTANTIATE_TEST_SUITE_P(
    Records, StoredPcTest,
    ::testing::Values(StoredPcCase{"Year5", 0x0105, 42, "05JAN-S042", 5 << 24 | 1 << 16 | 42},
                      StoredPcCase{"Year0Number0", 0x0600, 0, "00JUN-S000", 6 << 16},
                      StoredPcCase{"Year99Number999", 0x0B63, 999, "99NOV-S999", 99 << 24 | 11 << 16 | 999},
                      StoredPcCase{"Month0", 0x0005, 1, nullptr, 0},
                      StoredPcCase{"Month13", 0x0D12, 1, nullptr, 0},
                      StoredPcCase{"Year100", 0x0164, 1, nullptr, 0},
                      StoredPcCase{"Number1000", 0x0112, 1000, nullptr, 0},
                      StoredPcCase{"Unwritten", 0xFFFF, 0xFFFF, nullptr, 0}),
    walltest::RowName);

// The year digits are stored before the month is refused, which leaves a partly filled buffer
// without a NUL. The comparison therefore takes all 11 bytes by length, and a caller may use the
// text only when the result is 1.
TEST_F(RecordsTest, PcReadOfMonth0StopsAfterTheYearDigits) {
  StorePc(0, kPage, 0x0005, 1);
  char pc[11];
  std::memset(pc, '#', sizeof pc);
  EXPECT_EQ(port_.ReadCabinetPC(0, kPage, pc), 0);
  EXPECT_EQ(std::string(pc, 11), "05#########");
}

// The letter after the dash goes into neither data word, so 'X' is lost and the read supplies its
// own 'S'. JAN is month 1 and year 18 is 0x12, which gives the date word 0x0112.
TEST_F(RecordsTest, PcWriteIgnoresTheMarkAndReadsBackWithIt) {
  char text[] = "18JAN-X005";

  EXPECT_TRUE(port_.WriteCabinetPC(3, kPage, text));

  EXPECT_TRACE(RecordWrite(38, kPage, {{336, 0x0112}, {337, 5}}), trace());
  EXPECT_EQ(walltest::TotalWait(trace()), 1120);
  EXPECT_EQ(wall().cabinet(3).page(kPage).pcDate, 0x0112);
  EXPECT_EQ(wall().cabinet(3).page(kPage).pcNumber, 5);
  char back[11] = {};
  EXPECT_EQ(port_.ReadCabinetPC(3, kPage, back), 1);
  EXPECT_EQ(std::string(back), "18JAN-S005");
}

TEST_F(RecordsTest, NumericPcWriteStoresTheSameAsItsText) {
  EXPECT_TRUE(port_.WriteCabinetPC(3, kPage, 99, 12, 999));
  EXPECT_TRACE(RecordWrite(38, kPage, {{336, 12 << 8 | 99}, {337, 999}}), trace());
  EXPECT_EQ(port_.ReadCabinetPC(3, kPage), 99 << 24 | 12 << 16 | 999);
}

// A rejected PC write sends nothing and keeps the cabinet the port addressed.
struct RejectedTextCase {
  const char* name;
  const char* text;  // nullptr: no buffer
};

class RejectedPcTextTest : public RecordsTest, public ::testing::WithParamInterface<RejectedTextCase> {};

// The port addresses cabinet 7 while the call names cabinet 3, so a cabinetId of 3 afterwards
// would show that the address was set before the text was checked.
TEST_P(RejectedPcTextTest, IsRefusedWithNoRegisterWrite) {
  port_.cabinetId = 7;
  port_.PageSelect = 1;
  // Exactly as long as the text, so that reading past its end is caught.
  const char* text = GetParam().text;
  std::vector<char> buffer;
  // The NUL is copied with the text. strlen must not be given a null pointer, so the row without a
  // buffer skips the copy.
  if (text != nullptr) buffer.assign(text, text + std::strlen(text) + 1);
  char* pc = text == nullptr ? nullptr : buffer.data();

  EXPECT_FALSE(port_.WriteCabinetPC(3, kPage, pc));

  EXPECT_TRACE(sim::Trace{}, trace());
  EXPECT_EQ(port_.cabinetId, 7);
  EXPECT_EQ(port_.PageSelect, 141) << "the register table is reset first";
}

INSTANTIATE_TEST_SUITE_P(Texts, RejectedPcTextTest,
                         ::testing::Values(RejectedTextCase{"Year17", "17DEC-S001"},
                                           RejectedTextCase{"Number0", "18DEC-S000"},
                                           RejectedTextCase{"LowerCaseMonth", "18Dec-S001"},
                                           RejectedTextCase{"NoSuchMonth", "18DCE-S001"},
                                           RejectedTextCase{"ShorterThanTenCharacters", "18DEC-S00"},
                                           RejectedTextCase{"Empty", ""},
                                           RejectedTextCase{"NoBuffer", nullptr}),
                         walltest::RowName);

struct RejectedNumbersCase {
  const char* name;
  int year, month, number;
  // The month is checked before the register table is reset, the year and the number after it, so
  // a bad month leaves PageSelect at the 1 set by the test.
  bool resetsTable;
};

class RejectedPcNumbersTest : public RecordsTest, public ::testing::WithParamInterface<RejectedNumbersCase> {};

TEST_P(RejectedPcNumbersTest, AreRefusedWithNoRegisterWrite) {
  const RejectedNumbersCase& c = GetParam();
  port_.cabinetId = 7;
  port_.PageSelect = 1;

  EXPECT_FALSE(port_.WriteCabinetPC(3, kPage, c.year, c.month, c.number));

  EXPECT_TRACE(sim::Trace{}, trace());
  EXPECT_EQ(port_.cabinetId, 7);
  EXPECT_EQ(port_.PageSelect, c.resetsTable ? 141 : 1);
}

// The rows lie one step outside the limits: month 1 to 12, year 18 to 99, number 1 to 999.
INSTANTIATE_TEST_SUITE_P(Numbers, RejectedPcNumbersTest,
                         ::testing::Values(RejectedNumbersCase{"Month13", 18, 13, 1, false},
                                           RejectedNumbersCase{"Month0", 18, 0, 1, false},
                                           RejectedNumbersCase{"Year17", 17, 1, 1, true},
                                           RejectedNumbersCase{"Year100", 100, 1, 1, true},
                                           RejectedNumbersCase{"Number0", 18, 1, 0, true},
                                           RejectedNumbersCase{"Number1000", 18, 1, 1000, true}),
                         walltest::RowName);

// A null buffer is refused before the first register write. It does not fall back on the port's
// serial buffer, which the two-argument forms use.
TEST_F(RecordsTest, RecordOperationsWithoutABufferSendNothing) {
  EXPECT_FALSE(port_.ReadCabinetSN(3, kPage, nullptr));
  EXPECT_FALSE(port_.WriteCabinetSN(3, kPage, nullptr));
  EXPECT_EQ(port_.ReadCabinetPC(3, kPage, nullptr), 0);
  EXPECT_TRACE(sim::Trace{}, trace());
}

}  // namespace
