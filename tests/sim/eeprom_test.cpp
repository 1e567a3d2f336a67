// The controller EEPROM: two 64 KiB devices that each roll over within
// themselves, and the seeded faults of its reads and writes.

#include <gtest/gtest.h>

#include <bit>

#include "tests/sim/BridgeCalls.h"
#include "tests/support/WallFixture.h"

namespace {

using namespace simtest;
using transport::kEepromHalfSize;
using transport::kEepromLowerBus;
using transport::kEepromUpperBus;

class EepromTest : public walltest::WallTest {
 protected:
  // Hands out the wall's own bytes by reference, so a test can plant or inspect content without a
  // bus call and without adding to the trace.
  std::vector<std::uint8_t>& eeprom() { return wall().eeprom(); }
};

// Words 0x0100, 0x0302, ... so that byte k of a block is k & 0xFF.
std::vector<int> CountingWords(int count) {
  std::vector<int> words;
  // Word i carries byte 2i in its high half and 2i + 1 in its low half, so i = 1 gives 0x0203. The
  // mask makes the bytes start over at 0 after 128 words.
  for (int i = 0; i < count; ++i) words.push_back(((2 * i) & 0xFF) << 8 | ((2 * i + 1) & 0xFF));
  return words;
}

// One block write. The start is the offset sent on the bus, within one half, while the two
// addresses below count through the whole EEPROM: offset 0xFFF0 on the upper bus is address
// 0x1FFF0.
struct BlockCase {
  const char* name;
  int bus;
  int start;
  int words;
  int firstAddress;  // EEPROM address of the block's first byte
  int wrapAddress;   // where the bytes go on after the end of the half; -1: no wrap
};

class EepromBlockTest : public EepromTest, public ::testing::WithParamInterface<BlockCase> {};

TEST_P(EepromBlockTest, WriteLandsHighByteFirstWithinItsHalf) {
  const BlockCase& c = GetParam();
  WriteWords(c.bus, c.start, CountingWords(c.words));

  const int bytes = 2 * c.words;
  const int base = c.bus == kEepromLowerBus ? 0 : kEepromHalfSize;
  // Bytes that fit before the half ends. For UpperHalfWrapsToItsOwnStart that is 0x20000 - 0x1FFF0
  // = 16 of 128, and the other 112 go on from 0x10000.
  const int beforeEnd = std::min(bytes, base + kEepromHalfSize - c.firstAddress);
  // The expected image covers both halves and starts as 0xFF, the content of a fresh wall, so a
  // byte that strays anywhere fails the comparison.
  std::vector<std::uint8_t> expected(transport::kEepromSize, 0xFF);
  for (int k = 0; k < bytes; ++k) {
    // Cases without a wrap have beforeEnd equal to bytes, so their -1 is never used as an address.
    const int address = k < beforeEnd ? c.firstAddress + k : c.wrapAddress + (k - beforeEnd);
    expected[static_cast<std::size_t>(address)] = static_cast<std::uint8_t>(k & 0xFF);
  }
  EXPECT_EQ(eeprom(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, EepromBlockTest,
    ::testing::Values(BlockCase{"LowerHalfStart", kEepromLowerBus, 0, 128, 0, -1},
                      BlockCase{"LowerHalfEnd", kEepromLowerBus, 0xFF00, 128, 0xFF00, -1},
                      BlockCase{"UpperHalfStart", kEepromUpperBus, 0, 128, kEepromHalfSize, -1},
                      BlockCase{"LowerHalfWrapsToItsOwnStart", kEepromLowerBus, 0xFF80, 128, 0xFF80, 0},
                      BlockCase{"UpperHalfWrapsToItsOwnStart", kEepromUpperBus, 0xFFF0, 64, 0x1FFF0, kEepromHalfSize},
                      BlockCase{"OddStart", kEepromLowerBus, 301, 3, 301, -1}),
    walltest::RowName);

TEST_F(EepromTest, ReadGivesBytesFromItsHalfAndWrapsWithinIt) {
  // Marks the last and first byte of the lower half and the first of the upper one. A read that
  // ran on across the halves would return 0x33 instead of 0x22.
  eeprom()[0xFFFF] = 0x11;
  eeprom()[0] = 0x22;
  eeprom()[0x10000] = 0x33;

  EXPECT_EQ(ReadBytes(kEepromLowerBus, 0xFFFF, 2), (std::vector<int>{0x11, 0x22}));
  EXPECT_EQ(ReadBytes(kEepromUpperBus, 0, 2), (std::vector<int>{0x33, 0xFF}));
  EXPECT_TRACE((sim::Trace{sim::ReadBlock(kEepromLowerBus, 0xFFFF, {0x11, 0x22}),
                           sim::ReadBlock(kEepromUpperBus, 0, {0x33, 0xFF})}),
               trace());
}

TEST_F(EepromTest, WriteAndReadBackRoundTrip) {
  // 128 words are 256 bytes with no value repeated, so a swapped or shifted byte cannot go
  // unnoticed. From 0xFF00 they end exactly at the end of the half.
  const std::vector<int> words = CountingWords(128);
  WriteWords(kEepromUpperBus, 0xFF00, words);
  const std::vector<int> bytes = ReadBytes(kEepromUpperBus, 0xFF00, 256);
  for (int k = 0; k < 256; ++k) EXPECT_EQ(bytes[static_cast<std::size_t>(k)], k) << "byte " << k;
}

TEST_F(EepromTest, ReadFaultFlipsTheByteOnEveryReadAndLeavesTheContent) {
  WriteWords(kEepromLowerBus, 256, CountingWords(128));
  // Address 300 is byte 44 of the block read from 256. Its value 44 (0x2C) comes back as 0xAD, and
  // the neighbour at 43 must stay as written.
  wall().injectEepromReadFault(300, 0x81);

  // The second read shows that the fault is not used up by the first.
  for (int read = 0; read < 2; ++read) {
    const std::vector<int> bytes = ReadBytes(kEepromLowerBus, 256, 256);
    EXPECT_EQ(bytes[44], 44 ^ 0x81) << "read " << read;
    EXPECT_EQ(bytes[43], 43) << "read " << read;
  }
  // Looks at the stored byte itself: the flip happens in the reply, not in the memory.
  EXPECT_EQ(eeprom()[300], 44);
}

TEST_F(EepromTest, ReadFaultInTheUpperHalfUsesTheWholeAddress) {
  // The fault takes an address in the whole EEPROM, while the reads take an offset and a bus.
  // Offset 4 below is untouched, and offset 4 above gives 0xFF ^ 0x0F = 0xF0.
  wall().injectEepromReadFault(kEepromHalfSize + 4, 0x0F);
  EXPECT_EQ(ReadBytes(kEepromLowerBus, 4, 1), (std::vector<int>{0xFF}));
  EXPECT_EQ(ReadBytes(kEepromUpperBus, 4, 1), (std::vector<int>{0xF0}));
}

TEST_F(EepromTest, LostWriteDoesNotLandAndTheRestDoes) {
  // Byte 5 is the low half of the third word, 0x0405, so the loss works on single bytes: the 4 of
  // the same word still lands.
  wall().injectEepromLostWrite(kEepromHalfSize + 5);
  WriteWords(kEepromUpperBus, 0, CountingWords(4));
  EXPECT_EQ(eeprom()[kEepromHalfSize + 4], 4);
  EXPECT_EQ(eeprom()[kEepromHalfSize + 5], 0xFF);
  EXPECT_EQ(eeprom()[kEepromHalfSize + 6], 6);
  // The trace records the call as the host made it, with the lost byte still in its data.
  EXPECT_TRACE((sim::Trace{sim::WriteBlock(kEepromUpperBus, 0, CountingWords(4))}), trace());
}

TEST_F(EepromTest, FaultsAreClearedByReset) {
  // Each fault is placed where the check below would meet it: byte 0 misread, byte 1 not written,
  // and one bit flipped in every byte read. A fault that outlived the reset would change the two
  // bytes.
  wall().injectEepromReadFault(0, 0xFF);
  wall().injectEepromLostWrite(1);
  wall().injectEepromNoise(1, 1.0);
  ResetWall({});
  WriteWords(kEepromLowerBus, 0, {0x1234});
  EXPECT_EQ(ReadBytes(kEepromLowerBus, 0, 2), (std::vector<int>{0x12, 0x34}));
}

// Sets the noise anew before each read, so that two calls with one seed start alike. Expects the
// first 4096 bytes to be unwritten, as FlippedBits measures against 0xFF.
std::vector<int> NoisyRead(sim::Wall& wall, unsigned seed, double probability) {
  wall.injectEepromNoise(seed, probability);
  return ReadBytes(kEepromLowerBus, 0, 4096);
}

// Counts the bits that differ from 0xFF, so it is meaningful only for bytes that were never
// written.
int FlippedBits(const std::vector<int>& bytes) {
  int flipped = 0;
  for (int byte : bytes) flipped += std::popcount(static_cast<unsigned>(byte ^ 0xFF));
  return flipped;
}

TEST_F(EepromTest, NoiseIsRepeatableForTheSameSeed) {
  const std::vector<int> first = NoisyRead(wall(), 42, 0.01);
  const std::vector<int> again = NoisyRead(wall(), 42, 0.01);
  const std::vector<int> other = NoisyRead(wall(), 43, 0.01);

  EXPECT_EQ(first, again);
  EXPECT_NE(first, other);
  EXPECT_GT(FlippedBits(first), 0);
  // About 41 flips are expected, one bit in 1 % of 4096 bytes, so 200 leaves ample room for
  // chance.
  EXPECT_LT(FlippedBits(first), 200);
  // Three noisy reads have left the stored bytes at 0xFF.
  EXPECT_EQ(std::count(eeprom().begin(), eeprom().end(), 0xFF), static_cast<std::ptrdiff_t>(eeprom().size()));
}

TEST_F(EepromTest, NoiseOfProbabilityOneFlipsOneBitOfEveryByte) {
  const std::vector<int> bytes = NoisyRead(wall(), 7, 1.0);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(std::popcount(static_cast<unsigned>(bytes[i] ^ 0xFF)), 1) << "byte " << i;
  }
}

TEST_F(EepromTest, NoiseOfProbabilityZeroFlipsNothing) { EXPECT_EQ(FlippedBits(NoisyRead(wall(), 7, 0.0)), 0); }

// A block count that both bridge calls must refuse: one below zero and one just past the 4096 that
// NoisyRead uses.
struct CountCase {
  const char* name;
  int count;
};

class BlockCountTest : public EepromTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(BlockCountTest, CountOutsideTheBlockLimitIsTracedAndDoesNothing) {
  const int count = GetParam().count;
  // Both buffers are longer than the largest count tried, so a call that did act on 4097 would
  // stay inside them and fail the checks instead of overrunning.
  std::vector<int> words(5000, 0);
  // The fill value differs from both 0 and 0xFF, so any byte put into the reply shows.
  std::vector<unsigned char> reply(5000, 0x5A);

  SetFPGAW(kEepromLowerBus, 0, words.data(), count);
  GetFPGAW(kEepromLowerBus, 0, reply.data(), count);

  EXPECT_EQ(std::count(eeprom().begin(), eeprom().end(), 0xFF), static_cast<std::ptrdiff_t>(eeprom().size()));
  EXPECT_EQ(std::count(reply.begin(), reply.end(), 0x5A), 5000);
  // A refused call is still traced with the count it was given, but with no data. The read carries
  // kNoAnswer where the write carries 0.
  const sim::Access write{sim::AccessKind::WriteBlock, kEepromLowerBus, 0, 0, count, {}};
  const sim::Access read{sim::AccessKind::ReadBlock, kEepromLowerBus, 0, sim::kNoAnswer, count, {}};
  EXPECT_TRACE((sim::Trace{write, read}), trace());
}

INSTANTIATE_TEST_SUITE_P(Counts, BlockCountTest,
                         ::testing::Values(CountCase{"Negative", -1}, CountCase{"AboveTheLimit", 4097}),
                         walltest::RowName);

TEST_F(EepromTest, EmptyBlockIsTracedAndChangesNothing) {
  // Zero words is a valid count: it is traced as an ordinary empty write.
  WriteWords(kEepromLowerBus, 0, {});
  EXPECT_EQ(eeprom()[0], 0xFF);
  EXPECT_TRACE((sim::Trace{sim::WriteBlock(kEepromLowerBus, 0, {})}), trace());
}

}  // namespace
