// What the bridge receives for each transfer: byte packing, EEPROM halves and
// their boundary, and the block limits.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "tests/support/WallFixture.h"
#include "transport/BusMap.h"
#include "transport/CUSB_I2C.h"

namespace {

using sim::Read;
using sim::ReadBlock;
using sim::Write;
using sim::WriteBlock;
using walltest::WallTest;

using TransferTest = WallTest;

// The value handed to the transfer, and the two bytes expected on the bus.
struct WordCase {
  const char* name;
  int value;
  int high, low;
};

class WordPacking : public WallTest, public ::testing::WithParamInterface<WordCase> {};

// The expected word is rebuilt from its bytes, for 258 as 1 * 256 + 2, and checked both in the
// trace and in the cabinet's register, so packing and storing have to agree.
TEST_P(WordPacking, SendsHighByteFirstAndDropsBitsAbove15) {
  const WordCase& c = GetParam();
  transport::WriteWordAt(0x20, 141, c.value);
  ASSERT_EQ(trace().size(), 1u);
  EXPECT_EQ(trace()[0].value, c.high * 256 + c.low) << sim::Format(trace()[0]);
  EXPECT_EQ(trace()[0].count, 2);
  EXPECT_EQ(wall().cabinet(0).reg(141), c.high * 256 + c.low);
}

// 258 + 65536 has the same low 16 bits as 258 and must send the same bytes; -1 becomes 0xFFFF, so
// both bytes are 0xFF.
INSTANTIATE_TEST_SUITE_P(Values, WordPacking,
                         ::testing::Values(WordCase{"v258", 258, 1, 2},
                                           WordCase{"v258_plus_65536", 258 + 65536, 1, 2},
                                           WordCase{"v3FFF", 0x3FFF, 0x3F, 0xFF},
                                           WordCase{"minus1", -1, 0xFF, 0xFF}),
                         walltest::RowName);

TEST_F(TransferTest, WordReadCombinesTheFirstTwoReplyBytes) {
  wall().cabinet(0).setReg(200, 0x3FFF);
  EXPECT_EQ(transport::ReadWordAt(0x20, 200), 16383);
  EXPECT_TRACE((sim::Trace{Read(0x20, 200, 0x3FFF)}), trace());
}

// The caller sees 0, the same as for a register that holds 0; the trace is where the missing
// answer shows, as kNoAnswer. Cabinet 5 has slave address 16 + 5 = 21, which is bus address 42.
TEST_F(TransferTest, WordReadOfACabinetThatDoesNotAnswerIsZero) {
  wall().setCabinetPresent(5, false);
  EXPECT_EQ(CUSB_I2C().ReadWord(200, 16 + 5), 0);
  EXPECT_TRACE((sim::Trace{Read(2 * (16 + 5), 200, sim::kNoAnswer)}), trace());
}

// The slave address comes last in both calls, after the register. Slave 16 appears in the trace as
// bus address 32.
TEST_F(TransferTest, WriteWordAndReadWordDoubleTheSlaveAddress) {
  CUSB_I2C i2c;
  i2c.WriteWord(35, 1, 16);
  i2c.ReadWord(35, 16);
  EXPECT_TRACE((sim::Trace{Write(32, 35, 1), Read(32, 35, 1)}), trace());
}

// Start index 2 and count 4 pick entries 2 to 5, which are 0x10000 + 102 to 0x10000 + 105 and are
// sent as 102 to 105. The index moves the place in the array, not the register: the block still
// starts at 152.
TEST_F(TransferTest, BlockWriteGoesToAllCabinetsFromTheGivenIndex) {
  std::vector<int> values(8);
  std::iota(values.begin(), values.end(), 0x10000 + 100);  // bits above 15 must not matter
  CUSB_I2C().WriteBlock(152, values.data(), 2, 4);
  EXPECT_TRACE((sim::Trace{WriteBlock(transport::kAllCabinetsBus, 152, {102, 103, 104, 105})}), trace());
}

// A count of zero is within the limits, so the call is made with an empty block, and the null
// pointer is acceptable because no entry is needed.
TEST_F(TransferTest, BlockWriteOfZeroEntriesStillCallsTheBridge) {
  CUSB_I2C().WriteBlock(152, nullptr, 0, 0);
  EXPECT_TRACE((sim::Trace{WriteBlock(transport::kAllCabinetsBus, 152, {})}), trace());
}

struct LimitCase {
  const char* name;
  int count;
};

class BlockLimits : public WallTest, public ::testing::WithParamInterface<LimitCase> {};

// The same count goes to the register write, the EEPROM write and the EEPROM read, and each must
// return false before it reaches the bridge. The buffer is longer than the limit, so a refusal
// here is about the count and not about the memory behind it.
TEST_P(BlockLimits, CountsOutsideTheBridgeLimitMakeNoCall) {
  std::vector<int> values(transport::kMaxBlockEntries + 8, 1);
  CUSB_I2C i2c;
  EXPECT_FALSE(i2c.WriteBlock(152, values.data(), 0, GetParam().count));
  EXPECT_FALSE(i2c.WriteEepromBlock(0, values.data(), 0, GetParam().count));
  EXPECT_FALSE(i2c.ReadEepromBlock(0, values.data(), GetParam().count));
  EXPECT_TRUE(trace().empty()) << sim::Format(trace());
}

INSTANTIATE_TEST_SUITE_P(Counts, BlockLimits,
                         ::testing::Values(LimitCase{"minus1", -1}, LimitCase{"over4096", 4097}),
                         walltest::RowName);

// The limit is inclusive: 4096 entries pass and go out undivided, while 4097 is refused above.
TEST_F(TransferTest, BlockOf4096EntriesIsOneTransfer) {
  std::vector<int> values(4096, 7);
  EXPECT_TRUE(CUSB_I2C().WriteBlock(152, values.data(), 0, 4096));
  ASSERT_EQ(trace().size(), 1u);
  EXPECT_EQ(trace()[0].count, 4096);
}

// Entry i of an EEPROM block write supplies the bytes at offset + 2i (high)
// and offset + 2i + 1 (low).
std::vector<int> Words(int count, int first) {
  std::vector<int> words(static_cast<size_t>(count));
  // Wraps to 16 bits, so the words equal what a block write records and can be compared with the
  // trace directly.
  for (int i = 0; i < count; ++i) words[static_cast<size_t>(i)] = (first + i) & 0xFFFF;
  return words;
}

// Each call writes 128 words, or 256 bytes. The second starts at 0xFF00 within the half and so
// ends exactly on the last byte of the EEPROM; its last word, 0x01FF, leaves 0x01 at 0x1FFFE and
// 0xFF at 0x1FFFF.
TEST_F(TransferTest, EepromWriteInTheUpperHalfGoesToA2WithTheOffsetWithinIt) {
  std::vector<int> words = Words(256, 0x0100);
  CUSB_I2C i2c;
  i2c.WriteEepromBlock(0x10000, words.data(), 0, 128);
  i2c.WriteEepromBlock(0x10000 + 0xFF00, words.data(), 128, 128);
  EXPECT_TRACE((sim::Trace{WriteBlock(0xA2, 0, std::vector<int>(words.begin(), words.begin() + 128)),
                           WriteBlock(0xA2, 0xFF00, std::vector<int>(words.begin() + 128, words.end()))}),
               trace());
  const auto& eeprom = wall().eeprom();
  EXPECT_EQ(eeprom[0x10000], 0x01);
  EXPECT_EQ(eeprom[0x10001], 0x00);
  EXPECT_EQ(eeprom[0x1FFFE], 0x01);
  EXPECT_EQ(eeprom[0x1FFFF], 0xFF);
  EXPECT_EQ(eeprom[0x0000], 0xFF) << "the lower half stays erased";
}

// From 0xFF80 to the boundary there are 128 bytes, room for 64 of the 128 words. Word 64 is 0x4140
// and opens the second transfer at offset 0, so 0x10000 holds 0x41 and 0x10001 holds 0x40, which
// is 64.
TEST_F(TransferTest, EepromWriteThatCrossesIntoTheUpperHalfIsSplitAtTheBoundary) {
  std::vector<int> words = Words(128, 0x4100);
  CUSB_I2C().WriteEepromBlock(0xFF80, words.data(), 0, 128);
  EXPECT_TRACE((sim::Trace{WriteBlock(0xA0, 0xFF80, std::vector<int>(words.begin(), words.begin() + 64)),
                           WriteBlock(0xA2, 0, std::vector<int>(words.begin() + 64, words.end()))}),
               trace());
  const auto& eeprom = wall().eeprom();
  EXPECT_EQ(eeprom[0xFF80], 0x41);
  EXPECT_EQ(eeprom[0x10000], 0x41);
  EXPECT_EQ(eeprom[0x10001], 64);
  EXPECT_EQ(eeprom[0x0000], 0xFF) << "nothing rolled over to the start of the lower half";
}

// At 0xFFFF the high byte would fall in the lower half and the low byte in the upper one, and a
// split between words cannot express that. Two words at 0x1FFFE need four bytes where two are
// left. In each case the whole request is refused, with no partial write.
TEST_F(TransferTest, EepromWritesThatCannotLandWhereAskedMakeNoCall) {
  std::vector<int> words = Words(4, 0);
  CUSB_I2C i2c;
  EXPECT_FALSE(i2c.WriteEepromBlock(0xFFFF, words.data(), 0, 2)) << "a word across the two devices";
  EXPECT_FALSE(i2c.WriteEepromBlock(0x1FFFE, words.data(), 0, 2)) << "past the end";
  EXPECT_FALSE(i2c.WriteEepromBlock(-2, words.data(), 0, 1)) << "before the start";
  EXPECT_TRUE(trace().empty()) << sim::Format(trace());
}

TEST_F(TransferTest, EepromReadGivesOneByteValuePerEntryFromTheRightHalf) {
  auto& eeprom = wall().eeprom();
  // Neighbouring addresses get different bytes, so a read that is off by one shows up.
  for (int i = 0; i < 0x20000; ++i) eeprom[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i * 7);
  std::vector<int> values(256, -1);
  CUSB_I2C i2c;
  i2c.ReadEepromBlock(20, values.data(), 256);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(values[static_cast<size_t>(i)], ((20 + i) * 7) & 0xFF) << i;
  // The fill repeats every 256 bytes, so address 5 of the lower half holds the same 35 as 0x10005.
  // The value alone cannot tell the halves apart; the bus and register checks below do.
  i2c.ReadEepromBlock(0x10000 + 5, values.data(), 3);
  EXPECT_EQ(values[0], ((0x10005) * 7) & 0xFF);
  ASSERT_EQ(trace().size(), 2u);
  EXPECT_EQ(trace()[0].bus, 0xA0);
  EXPECT_EQ(trace()[0].reg, 20);
  EXPECT_EQ(trace()[1].bus, 0xA2);
  EXPECT_EQ(trace()[1].reg, 5);
}

// A read moves one byte per entry, so it can be split at any address, even the odd 0xFFFF where a
// word write is refused. The second part must continue in the caller's array at entry 1.
TEST_F(TransferTest, EepromReadThatCrossesTheBoundaryIsSplit) {
  auto& eeprom = wall().eeprom();
  eeprom[0xFFFF] = 0x11;
  eeprom[0x10000] = 0x22;
  std::vector<int> values(2, -1);
  CUSB_I2C().ReadEepromBlock(0xFFFF, values.data(), 2);
  EXPECT_TRACE((sim::Trace{ReadBlock(0xA0, 0xFFFF, {0x11}), ReadBlock(0xA2, 0, {0x22})}), trace());
  EXPECT_EQ(values, (std::vector<int>{0x11, 0x22}));
}

}  // namespace
