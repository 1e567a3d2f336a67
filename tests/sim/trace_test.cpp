// The trace: what each bridge call and wait records, the one-line format in
// which it is printed, and the filter.

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "tests/sim/BridgeCalls.h"
#include "tests/support/WallFixture.h"

namespace {

using namespace simtest;
using sim::AccessKind;

// Starts from the wall that SetUp leaves, so the traces expected below hold just what the test
// body itself does.
class TraceTest : public walltest::WallTest {};

// Gives 1, 2 and so on up to count. For a multiple of four the xor of these values is count
// itself, which is why the rows below expect 0x0400 for 1024 entries and 0x0008 for 8.
std::vector<int> Counting(int count) {
  std::vector<int> values;
  for (int i = 1; i <= count; ++i) values.push_back(i);
  return values;
}

struct FormatCase {
  const char* name;
  sim::Access access;
  const char* line;
};

class FormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatTest, PrintsOneLine) { EXPECT_EQ(sim::Format(GetParam().access), GetParam().line); }

// The block rows fix the cut: eight words are printed in full, 1024 as the first eight and "...".
// The xor covers the unprinted words too; for the short row it is 0x1234 ^ 0x00FF = 0x12CB. A word
// write with a count other than two prints its count and data instead of a value.
INSTANTIATE_TEST_SUITE_P(
    Lines, FormatTest,
    ::testing::Values(
        FormatCase{"Search", sim::Search(0), "search -> 0"}, FormatCase{"SearchNone", sim::Search(255), "search -> 255"},
        FormatCase{"Open", sim::Open(0), "open 0"}, FormatCase{"Close", sim::Close(3), "close 3"},
        FormatCase{"Write", sim::Write(0x20, 141, 30), "write 0x20:141 = 30"},
        FormatCase{"WriteOtherLength", {AccessKind::WriteWord, 0x20, 141, 0, 3, {1, 2, 3}}, "write 0x20:141 x3 [1 2 3]"},
        FormatCase{"Read", sim::Read(0x20, 86, 16383), "read 0x20:86 -> 16383"},
        FormatCase{"ReadNone", sim::Read(0x20, 86, sim::kNoAnswer), "read 0x20:86 -> none"},
        FormatCase{"WriteBlockLong", sim::WriteBlock(0x12, 152, Counting(1024)),
                   "wblock 0x12:152 x1024 [1 2 3 4 5 6 7 8 ...] xor=0x0400"},
        FormatCase{"WriteBlockShort", sim::WriteBlock(0xA2, 0, {0x1234, 0xFF}),
                   "wblock 0xA2:0 x2 [4660 255] xor=0x12CB"},
        FormatCase{"WriteBlockOfEight", sim::WriteBlock(0x12, 1, Counting(8)), "wblock 0x12:1 x8 [1 2 3 4 5 6 7 8] xor=0x0008"},
        FormatCase{"WriteBlockEmpty", sim::WriteBlock(0x12, 1, {}), "wblock 0x12:1 x0 [] xor=0x0000"},
        FormatCase{"ReadBlock", sim::ReadBlock(0xA0, 0, std::vector<int>(128, 0xFF)), "rblock 0xA0:0 x128"},
        FormatCase{"ReadBlockNone", {AccessKind::ReadBlock, 0x20, 0, sim::kNoAnswer, 4, {}}, "rblock 0x20:0 x4 -> none"},
        FormatCase{"Wait", sim::Wait(75), "wait 75"}),
    walltest::RowName);

// An empty trace gives an empty string, not a lone line feed.
TEST(TraceFormat, JoinsLinesEachEndedByALineFeed) {
  EXPECT_EQ(sim::Format(sim::Trace{sim::Search(0), sim::Wait(75)}), "search -> 0\nwait 75\n");
  EXPECT_EQ(sim::Format(sim::Trace{}), "");
}

// The fixture has already dropped its own search and open from the trace, so the first access here
// is the test's search. A block write is recorded with the low 16 bits of each entry, so 0x10002
// appears as 2, and the untouched EEPROM reads as 0xFF.
TEST_F(TraceTest, RecordsBridgeCallsAndWaitsInOrder) {
  wall().cabinet(0).setReg(86, 16383);

  EnumerateSMSCUSB2IIC(transport::kSearchBridges);
  WriteWord(0x20, 141, 30);
  platform::Wait(75);
  ReadWord(0x20, 86);
  WriteWords(0x12, 152, {1, 0x10002});
  ReadBytes(0xA0, 0, 2);
  CloseDevices(0);

  EXPECT_TRACE((sim::Trace{sim::Search(0), sim::Write(0x20, 141, 30), sim::Wait(75), sim::Read(0x20, 86, 16383),
                           sim::WriteBlock(0x12, 152, {1, 2}), sim::ReadBlock(0xA0, 0, {0xFF, 0xFF}), sim::Close(0)}),
               trace());
}

// Reading back the 5 shows that the write reached the cabinet although no access was recorded.
TEST_F(TraceTest, TracingOffRecordsNothingAndTheWallStillAnswers) {
  wall().setTracing(false);
  WriteWord(0x20, 200, 5);
  platform::Wait(10);
  EXPECT_EQ(ReadWord(0x20, 200), 5);
  EXPECT_TRUE(trace().empty());
}

// ResetWall clears the trace after it has opened the device again, so the write is the sole access
// expected.
TEST_F(TraceTest, ResetTurnsTracingBackOn) {
  wall().setTracing(false);
  ResetWall({});
  WriteWord(0x20, 200, 5);
  EXPECT_TRACE((sim::Trace{sim::Write(0x20, 200, 5)}), trace());
}

// The kept accesses stay in trace order: the two writes become neighbours once the wait and the
// read between them are gone.
TEST_F(TraceTest, OnlyKeepsTheKindsAskedFor) {
  const sim::Trace all{sim::Write(0x12, 1, 1), sim::Wait(5), sim::Read(0x12, 1, 1), sim::Write(0x12, 2, 2)};
  EXPECT_TRACE((sim::Trace{sim::Write(0x12, 1, 1), sim::Write(0x12, 2, 2)}), sim::Only(all, {AccessKind::WriteWord}));
  EXPECT_TRACE((sim::Trace{sim::Wait(5), sim::Read(0x12, 1, 1)}),
               sim::Only(all, {AccessKind::Wait, AccessKind::ReadWord}));
}

}  // namespace
