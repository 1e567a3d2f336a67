// The port's bridge connection, enable check and four transfer primitives:
// what the bridge receives for each.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "tests/quillon/image_support.h"
#include "tests/support/WallFixture.h"

namespace {

using quillontest::NewQuillon;
using sim::Close;
using sim::Open;
using sim::Read;
using sim::ReadBlock;
using sim::Search;
using sim::Write;
using sim::WriteBlock;
using walltest::WallTest;

// Runs a Quillon object against the simulated wall and checks the exact list of bridge calls that
// each method causes, then what reached the registers, the EEPROM or the caller's buffer. The
// fixture owns the wall and its trace, so a test sets the wall up first, calls the port, and
// compares the whole trace in order. Values set directly on a cabinet or in the EEPROM leave no
// trace entry. The bus address 0x12 is twice 9, the CabinetAddress that a new Quillon holds.
constexpr int kAllCabinetsBus = 0x12;

using PortTest = WallTest;

// Nothing checks the range, so from + count must not exceed the size of the vector.
std::vector<int> Slice(const std::vector<int>& values, int from, int count) {
  return {values.begin() + from, values.begin() + from + count};
}

std::vector<int> Ramp(int count, int first) {
  std::vector<int> values(static_cast<size_t>(count));
  std::iota(values.begin(), values.end(), first);
  return values;
}

TEST_F(PortTest, ConstructionTouchesNoBridgeAndStartsZeroedWithAllCabinets) {
  auto q = NewQuillon();
  EXPECT_TRUE(trace().empty()) << sim::Format(trace());
  EXPECT_EQ(q->DeviceIndex, 0);
  EXPECT_EQ(q->CabinetAddress, 9);
  EXPECT_TRUE(std::all_of(std::begin(q->Image), std::end(q->Image), [](unsigned char b) { return b == 0; }));
}

TEST_F(PortTest, OpenCabinetConnectionClosesTheOldIndexThenOpensTheOneFound) {
  ResetWall({.bridgeIndex = 3});
  auto q = NewQuillon();
  EXPECT_TRUE(q->OpenCabinetConnection());
  EXPECT_EQ(q->DeviceIndex, 3);
  EXPECT_TRUE(q->OpenCabinetConnection());
  // The first Close(0) comes from the index a new object starts with. The search result 3 is then
  // closed before it is opened, and the second call begins with Close(3) because the index was
  // kept.
  EXPECT_TRACE((sim::Trace{Close(0), Search(3), Close(3), Open(3), Close(3), Search(3), Close(3), Open(3)}), trace());
}

TEST_F(PortTest, OpenCabinetConnectionWithoutABridgeKeepsTheIndexAndClosesItAgainNextTime) {
  ResetWall({.bridgeIndex = 3});
  auto q = NewQuillon();
  ASSERT_TRUE(q->OpenCabinetConnection());
  wall().setBridgeAttached(false);
  // Drops the calls of the successful connection, so that the trace below holds just the two
  // failed attempts.
  wall().clearTrace();

  EXPECT_FALSE(q->OpenCabinetConnection());
  EXPECT_EQ(q->DeviceIndex, 3);
  EXPECT_FALSE(q->OpenCabinetConnection());
  // A search that gives 255 ends the attempt: no Open follows and 255 does not replace the stored
  // 3, which is why the second attempt closes 3 again.
  EXPECT_TRACE((sim::Trace{Close(3), Search(255), Close(3), Search(255)}), trace());
}

struct EnableCase {
  const char* name;
  int value;
  bool enabled;
};


class CheckEnTest : public WallTest, public ::testing::WithParamInterface<EnableCase> {};

TEST_P(CheckEnTest, IsTrueForAnyNonZeroEnableStatus) {
  // With one cabinet, the read at the all-cabinets address returns that cabinet's value alone
  // instead of a combination of several.
  ResetWall({.cabinetCount = 1});
  wall().cabinet(0).setReg(19, static_cast<std::uint16_t>(GetParam().value));
  EXPECT_EQ(NewQuillon()->CheckEn(), GetParam().enabled);
  EXPECT_TRACE((sim::Trace{Read(kAllCabinetsBus, 19, GetParam().value)}), trace());
}

// The bit15 row has a zero low byte, so a check that looked at the low byte alone would fail it.
INSTANTIATE_TEST_SUITE_P(Values, CheckEnTest,
                         ::testing::Values(EnableCase{"zero", 0, false}, EnableCase{"one", 1, true},
                                           EnableCase{"bit15", 0x8000, true}, EnableCase{"all", 0xFFFF, true}),
                         walltest::RowName);

TEST_F(PortTest, CheckEnIsFalseWhenNoScreenAnswers) {
  ResetWall({.cabinetCount = 1});
  wall().setCabinetPresent(0, false);
  EXPECT_FALSE(NewQuillon()->CheckEn());
  EXPECT_TRACE((sim::Trace{Read(kAllCabinetsBus, 19, sim::kNoAnswer)}), trace());
}

TEST_F(PortTest, SendOneDataSendsTheValueHighByteFirstToAllCabinetsDroppingBitsAbove15) {
  auto q = NewQuillon();
  q->SendOneData(388, 0x123);
  q->SendOneData(3, 0x10001);
  // 0x10001 needs 17 bits; the word sent keeps the low 16, which gives 0x0001.
  EXPECT_TRACE((sim::Trace{Write(kAllCabinetsBus, 388, 0x123), Write(kAllCabinetsBus, 3, 0x0001)}), trace());
  EXPECT_EQ(wall().cabinet(0).reg(388), 0x123);
  EXPECT_EQ(wall().cabinet(0).reg(3), 1);
}

TEST_F(PortTest, SendMultiDataSendsOneBlockFromTheStartIndexToOneRegister) {
  std::vector<int> values = Ramp(1100, 0x10000 + 7);  // bits above 15 do not reach the words
  auto q = NewQuillon();
  // Entry 2 of the ramp is 0x10007 + 2 = 0x10009, so entries 2 to 5 go out as 9, 10, 11 and 12.
  q->SendMultiData(152, values.data(), 2, 4);
  q->SendMultiData(155, values.data(), 0, 1024);
  std::vector<int> expectedBig = Slice(values, 0, 1024);
  for (int& v : expectedBig) v &= 0xFFFF;
  EXPECT_TRACE(
      (sim::Trace{WriteBlock(kAllCabinetsBus, 152, {9, 10, 11, 12}), WriteBlock(kAllCabinetsBus, 155, expectedBig)}),
      trace());
}

TEST_F(PortTest, BlockPrimitivesMakeNoCallBeyondTheBridgeLimit) {
  std::vector<int> values(4097, 1);
  auto q = NewQuillon();
  q->SendMultiData(152, values.data(), 0, 4097);
  q->SendMultiData_EP(0, values.data(), 0, 4097);
  q->ReadMultiData_EP(0, values.data(), 4097);
  // 129 words are 258 bytes, but from 0x1FF00 only 256 remain before 0x20000.
  q->SendMultiData_EP(0x1FF00, values.data(), 0, 129);  // past the end of the EEPROM
  EXPECT_TRUE(trace().empty()) << sim::Format(trace());
  // The refused read must also leave the buffer as it was, so every entry still holds its initial
  // 1.
  EXPECT_TRUE(std::all_of(values.begin(), values.end(), [](int v) { return v == 1; }));
}

// Which half holds an address and how a block is split at the boundary is
// the transport's (its own tests); here, what Quillon hands it.
TEST_F(PortTest, SendMultiDataEpWritesTwoBytesPerEntryFromTheStartIndex) {
  const std::vector<int> words = Ramp(256, 0x4100);
  // 128 words fill 256 bytes, 0xFF00 to 0xFFFF, so the block ends exactly at the 64 KB boundary
  // and stays one call at 0xA0. Entry 128 is 0x4180, stored as 0x41 at 0xFF00 and 0x80 at 0xFF01.
  NewQuillon()->SendMultiData_EP(0xFF00, const_cast<int*>(words.data()), 128, 128);
  EXPECT_TRACE((sim::Trace{WriteBlock(0xA0, 0xFF00, Slice(words, 128, 128))}), trace());
  const auto& eeprom = wall().eeprom();
  for (int i = 0; i < 128; ++i) {
    const auto at = static_cast<size_t>(0xFF00 + 2 * i);
    const int word = words[static_cast<size_t>(128 + i)];
    ASSERT_EQ(eeprom[at], word >> 8) << "byte " << at;
    ASSERT_EQ(eeprom[at + 1], word & 0xFF) << "byte " << at + 1;
  }
}

TEST_F(PortTest, ReadMultiDataEpGivesOneByteValuePerEntry) {
  auto& eeprom = wall().eeprom();
  // The term i >> 16 makes the two 64 KB halves differ: 0x10000 * 7 has a zero low byte, so
  // without it both halves would hold the same bytes.
  for (size_t i = 0; i < eeprom.size(); ++i) eeprom[i] = static_cast<std::uint8_t>(i * 7 + (i >> 16));
  // No byte can read as -1, so an entry that the call leaves unfilled shows up.
  std::vector<int> values(256, -1);
  NewQuillon()->ReadMultiData_EP(20, values.data(), 256);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(values[static_cast<size_t>(i)], eeprom[static_cast<size_t>(20 + i)]) << i;
  EXPECT_TRACE((sim::Trace{ReadBlock(0xA0, 20, std::vector<int>(eeprom.begin() + 20, eeprom.begin() + 20 + 256))}),
               trace());
}

}  // namespace
