// Gamma tables on the simulated wall: single table uploads with their
// read-back verification, whole set uploads, and the mode queries that tell
// which sets a demo mode needs.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quillon/Quillon.h"
#include "tests/quillon/GammaTrace.h"
#include "tests/support/WallFixture.h"

namespace {

using namespace quillontest;
using sim::AccessKind;
using sim::Read;
using sim::Wait;
using sim::Write;
using walltest::TotalWait;
using walltest::WallTest;

// Puts values at both ends of the table, so the checksum row built from it depends on the first
// word of the first block and the last word of the last block. An upload that dropped either end
// would not reach the expected value.
Table FirstAndLast(int first, int last) {
  Table table = WithEntry(0, first);
  table[kEntries - 1] = last;
  return table;
}

class GammaTest : public WallTest {
 protected:
  // The tests look at the two ends of the wall, where an upload sent on kBus has to arrive alike.
  const sim::Cabinet& FirstCabinet() { return wall().cabinet(0); }
  const sim::Cabinet& LastCabinet() { return wall().cabinet(wall().cabinetCount() - 1); }

  std::unique_ptr<Quillon> quillon_ = std::make_unique<Quillon>();
};

// --- single table uploads

TEST_F(GammaTest, VerifiedUploadTakesOneAttemptAndThreeWaits) {
  Table table = Pattern(1);
  const int checksum = Xor(table);

  EXPECT_TRUE(quillon_->SendDgamLut(0, table.data()));

  // The order matters here: the load select is set before any data goes out and cleared again
  // before the checksum and count are read back.
  sim::Trace expected = {Write(kBus, kLutLoadSelect, 8), Wait(100)};
  // Four blocks of 1024 words start at 0, 1024, 2048 and 3072 and so cover entries 0 to 4095,
  // which is why the count read back is 4096.
  for (int start : {0, 1024, 2048, 3072}) expected.push_back(sim::WriteBlock(kBus, 152, Words(table, start, 1024)));
  Append(expected, {Wait(100), Write(kBus, kLutLoadSelect, 0), Wait(100), Read(kBus, kLutChecksum, checksum),
                    Read(kBus, kLutCount, 4096)});
  EXPECT_TRACE(expected, trace());
  // Three waits of 100 make the 300. A second attempt would raise this sum as well as the upload
  // count checked below.
  EXPECT_EQ(TotalWait(trace()), 300);
  EXPECT_EQ(Received(FirstCabinet().deviceGamma(0, 0)), AsWords(table));
  EXPECT_EQ(Received(LastCabinet().deviceGamma(0, 0)), AsWords(table));
  EXPECT_EQ(FirstCabinet().gammaUploads(), 1);
  EXPECT_EQ(FirstCabinet().reg(kLutLoadSelect), 0);
}

// One row of the port table: `device` picks SendDgamLut or SendTgamLut, `type` is its argument,
// `mask` is the expected load select, `port` the expected data register, and `colour` says where
// the simulated cabinet should hold the result.
struct PortCase {
  std::string name;
  bool device;
  int type;
  int mask;
  int port;
  int colour;
};

class UploadPorts : public GammaTest, public ::testing::WithParamInterface<PortCase> {};

// Types 3 to 5 load through the same mask and port as 0 to 2: the set is
// chosen by the select register beforehand.
TEST_P(UploadPorts, TypeChoosesMaskAndDataPort) {
  const PortCase& c = GetParam();
  Table table = Pattern(c.type);
  const int checksum = Xor(table);

  const bool done =
      c.device ? quillon_->SendDgamLut(c.type, table.data()) : quillon_->SendTgamLut(c.type, table.data());

  EXPECT_TRUE(done);
  // The last two arguments say that all 4096 words were counted and that the attempt verified, so
  // the trace ends with the read-back and nothing is streamed again.
  EXPECT_TRACE(Attempt(c.mask, c.port, table, checksum, 4096, true), trace());
  // Nothing writes a select register in this test, so types 3 to 5 are also looked up at index 0.
  // The colour repeats every three types: type 4 gives 4 % 3 = 1, green.
  const auto& received = c.device ? FirstCabinet().deviceGamma(0, c.colour) : FirstCabinet().targetGamma(0, c.colour);
  EXPECT_EQ(Received(received), AsWords(table));
}

INSTANTIATE_TEST_SUITE_P(
    Table, UploadPorts,
    ::testing::Values(PortCase{"DeviceType0Red", true, 0, 8, 152, 0}, PortCase{"DeviceType1Green", true, 1, 16, 155, 1},
                      PortCase{"DeviceType2Blue", true, 2, 32, 158, 2}, PortCase{"DeviceType3Red", true, 3, 8, 152, 0},
                      PortCase{"DeviceType4Green", true, 4, 16, 155, 1},
                      PortCase{"DeviceType5Blue", true, 5, 32, 158, 2}, PortCase{"TargetType0Red", false, 0, 1, 132, 0},
                      PortCase{"TargetType1Green", false, 1, 2, 134, 1},
                      PortCase{"TargetType2Blue", false, 2, 4, 136, 2}, PortCase{"TargetType3Red", false, 3, 1, 132, 0},
                      PortCase{"TargetType4Green", false, 4, 2, 134, 1},
                      PortCase{"TargetType5Blue", false, 5, 4, 136, 2}),
    walltest::RowName);

TEST_F(GammaTest, TypeThreeWritesTheSameRegistersAsTypeZero) {
  for (bool device : {true, false}) {
    Table table = Pattern(7);
    // Clears the trace before each upload, so that the two recordings hold one upload each and can
    // be compared as a whole.
    auto send = [&](int type) {
      wall().clearTrace();
      if (device) return quillon_->SendDgamLut(type, table.data());
      return quillon_->SendTgamLut(type, table.data());
    };
    ASSERT_TRUE(send(0));
    // This has to be a copy, because the next send clears the wall's trace before type 3 is
    // recorded.
    const sim::Trace typeZero = trace();
    ASSERT_TRUE(send(3));
    EXPECT_TRACE(typeZero, trace()) << (device ? "device" : "target");
  }
}

// Each row has one bad argument: either the type lies outside 0 to 5 with a table given, or the
// type is valid and the table pointer is null. A failure therefore names the check that is gone.
struct RefusedCase {
  std::string name;
  int type;
  bool withTable;
};

class RefusedUpload : public GammaTest, public ::testing::WithParamInterface<RefusedCase> {};

// Both senders must refuse the same arguments. The empty trace covers reads and waits too, so the
// refusal has to come before the first contact with the wall.
TEST_P(RefusedUpload, ReturnsFalseAndWritesNothing) {
  Table table = Pattern(3);
  int* values = GetParam().withTable ? table.data() : nullptr;

  EXPECT_FALSE(quillon_->SendDgamLut(GetParam().type, values));
  EXPECT_FALSE(quillon_->SendTgamLut(GetParam().type, values));

  EXPECT_TRACE(sim::Trace{}, trace());
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedUpload,
                         ::testing::Values(RefusedCase{"TypeSix", 6, true}, RefusedCase{"TypeMinusOne", -1, true},
                                           RefusedCase{"TypeIntMin", INT_MIN, true},
                                           RefusedCase{"TypeIntMax", INT_MAX, true}, RefusedCase{"NoTable", 0, false}),
                         walltest::RowName);

// The expected checksum is written out by hand in each row instead of being taken from Xor, so
// these rows do not depend on the helper that the other tests use.
struct ChecksumCase {
  std::string name;
  Table table;
  int checksum;
};

class UploadChecksum : public GammaTest, public ::testing::WithParamInterface<ChecksumCase> {};

// The controller XORs the 16-bit words it receives; an upload whose own
// checksum disagrees would be streamed three times.
TEST_P(UploadChecksum, MatchesWhatTheControllerComputes) {
  Table table = GetParam().table;

  EXPECT_TRUE(quillon_->SendDgamLut(1, table.data()));

  EXPECT_TRACE(Attempt(16, 155, table, GetParam().checksum, 4096, true), trace());
  // One verified attempt costs 300. A checksum that never agreed would cost three failed attempts
  // of 400 each, 1200 in all.
  EXPECT_EQ(TotalWait(trace()), 300);
}

// Equal words cancel in pairs, so 4096 ones give 0, the same as an empty table. The two end values
// give 0x00F0 ^ 0x0F0F = 0x0FFF, and 0x3ABCD loses its upper bits and leaves 0xABCD.
INSTANTIATE_TEST_SUITE_P(Table, UploadChecksum,
                         ::testing::Values(ChecksumCase{"AllZero", Filled(0), 0}, ChecksumCase{"AllOne", Filled(1), 0},
                                           ChecksumCase{"OneEntry", WithEntry(7, 0x1234), 0x1234},
                                           ChecksumCase{"FirstAndLastEntry", FirstAndLast(0x00F0, 0x0F0F), 0x0FFF},
                                           // Only the low 16 bits of an entry reach the controller.
                                           ChecksumCase{"BitsAbove16", WithEntry(0, 0x3ABCD), 0xABCD}),
                         walltest::RowName);

// `lostUploads` is how many uploads the simulation spoils, and `failedAttempts` is how many of
// them the sender runs into. They differ in the row with 5 losses, where the sender stops after 3.
struct RetryCase {
  std::string name;
  int lostUploads;
  int failedAttempts;
  int waits;
};

class UploadRetry : public GammaTest, public ::testing::WithParamInterface<RetryCase> {};

// The last entry is 0, so losing it leaves the checksum right: only the
// count of 4,095 shows the loss.
TEST_P(UploadRetry, CountShortOfTheTableStreamsItAgain) {
  Table table = WithEntry(100, 0x5A5A);
  wall().injectGammaLoss(GetParam().lostUploads);

  // True is expected in every row, also after giving up, so the result does not tell a verified
  // table from an abandoned one. The trace and the waits do.
  EXPECT_TRUE(quillon_->SendTgamLut(2, table.data()));

  sim::Trace expected;
  for (int i = 0; i < GetParam().failedAttempts; ++i) Append(expected, Attempt(4, 136, table, 0x5A5A, 4095, false));
  // A verified attempt ends the trace only when fewer than three have failed; after the third
  // failure nothing more may follow.
  if (GetParam().failedAttempts < 3) Append(expected, Attempt(4, 136, table, 0x5A5A, 4096, true));
  EXPECT_TRACE(expected, trace());
  EXPECT_EQ(TotalWait(trace()), GetParam().waits);
}

// A failed attempt waits 400, one step more than a verified one, because it clears the load select
// once more and waits again. One failure and a success give 400 + 300 = 700, two give 800 + 300 =
// 1100, and three failures give 1200.
INSTANTIATE_TEST_SUITE_P(Table, UploadRetry,
                         ::testing::Values(RetryCase{"LostOnceThenVerified", 1, 1, 700},
                                           RetryCase{"LostTwiceThenVerified", 2, 2, 1100},
                                           RetryCase{"LostEveryTimeGivesUpAfterThree", 3, 3, 1200},
                                           RetryCase{"NoMoreThanThreeAttempts", 5, 3, 1200}),
                         walltest::RowName);

// --- set uploads

struct SetCase {
  std::string name;
  std::function<bool(Quillon&)> upload;
  bool device;
  int source;  // set in GammaTables
  int stage;   // set in LutStage
  // The upload writes highSelect to selectRegister for the high part of a colour and highSelect +
  // 1 for its low part; the masks are indexed by colour.
  SetPorts ports;
};

class SetUpload : public GammaTest, public ::testing::WithParamInterface<SetCase> {
 protected:
  // The base set-up runs first because the wall is then replaced by a smaller one. All three sets
  // are filled, whichever the row uploads, and the expected values are later rebuilt from the
  // row's source number alone.
  void SetUp() override {
    GammaTest::SetUp();
    // A smaller wall keeps the streamings quick.
    ResetWall({.cabinetCount = 4});
    for (int set = 0; set < 3; ++set) {
      for (int colour = 0; colour < 3; ++colour) {
        for (int i = 0; i < kEntries; ++i) quillon_->GammaTables[set][colour][i] = CombinedOf(set, colour, i);
      }
    }
  }
};

TEST_P(SetUpload, EveryTableVerifies) {
  const SetCase& c = GetParam();
  const SplitSet parts = SplitOf(c.source);

  EXPECT_TRUE(c.upload(*quillon_));

  // Single words and waits are compared in full here, while the 24 data blocks (six tables of four
  // blocks) are compared below as summaries.
  EXPECT_TRACE(SetRegisters(c.ports, parts),
               sim::Only(trace(), {AccessKind::WriteWord, AccessKind::ReadWord, AccessKind::Wait}));
  EXPECT_EQ(SetBlocks(c.ports, parts), BlockSummaries(trace()));
  // Each of the six tables waits 100 after its select write, 300 in the upload and 100 afterwards,
  // which makes 500 and 3000 for the set.
  EXPECT_EQ(TotalWait(trace()), 3000);
  ExpectHeld(wall(), c.device, c.ports, parts);
  for (int colour = 0; colour < 3; ++colour) {
    // The split stays staged in the object.
    for (int part = 0; part < 2; ++part) {
      const int* staged = quillon_->LutStage[c.stage][colour][part];
      EXPECT_EQ(Table(staged, staged + kEntries), parts[colour][part]) << "colour " << colour << " part " << part;
    }
  }
  EXPECT_EQ(FirstCabinet().reg(kLutLoadSelect), 0);
  // Blue's low part is sent last, so the select register is left on the low select and is not put
  // back.
  EXPECT_EQ(FirstCabinet().reg(c.ports.selectRegister), c.ports.highSelect + 1);
  EXPECT_EQ(FirstCabinet().gammaUploads(), 6);
}

// Covers a set in which every attempt fails. 18 losses are three attempts for each of six tables;
// the upload must still go on to the next table after giving up on one, and still return true.
TEST_P(SetUpload, NoTableVerifies) {
  const SetPorts& ports = GetParam().ports;
  wall().injectGammaLoss(18);

  EXPECT_TRUE(GetParam().upload(*quillon_));

  sim::Trace expected;
  for (int colour = 0; colour < 3; ++colour) {
    for (int select : {ports.highSelect, ports.highSelect + 1}) {
      Append(expected, {Write(kBus, ports.selectRegister, select), Wait(100)});
      for (int attempt = 0; attempt < 3; ++attempt) {
        // The two waits stand side by side because the blocks between them are filtered out. The
        // second clearing of the load select follows the read-back, also filtered out, and occurs
        // only in a failed attempt.
        Append(expected, {Write(kBus, kLutLoadSelect, ports.masks[colour]), Wait(100), Wait(100),
                          Write(kBus, kLutLoadSelect, 0), Wait(100), Write(kBus, kLutLoadSelect, 0), Wait(100)});
      }
      expected.push_back(Wait(100));
    }
  }
  EXPECT_TRACE(expected, sim::Only(trace(), {AccessKind::WriteWord, AccessKind::Wait}));
  EXPECT_EQ(BlockSummaries(trace()).size(), 18u * 4u);
  for (const sim::Access& read : sim::Only(trace(), {AccessKind::ReadWord})) {
    if (read.reg == kLutCount) {
      EXPECT_EQ(read.value, 4095);
    }
  }
  // Each table waits 100 for its select, 3 * 400 for the attempts and 100 at the end, so 1400, and
  // six tables make 8400.
  EXPECT_EQ(TotalWait(trace()), 8400);
  EXPECT_EQ(FirstCabinet().gammaUploads(), 18);
}

INSTANTIATE_TEST_SUITE_P(Table, SetUpload,
                         ::testing::Values(SetCase{"DeviceGamma0", [](Quillon& q) { return q.OnDgamRGB0File(); }, true,
                                                   0, 0, kDeviceGamma0Ports},
                                           SetCase{"DeviceGamma1", [](Quillon& q) { return q.OnDgamRGB1File(); }, true,
                                                   1, 1, kDeviceGamma1Ports},
                                           SetCase{"TargetGamma1", [](Quillon& q) { return q.OnTgamRGB1File(); }, false,
                                                   2, 3, kTargetGamma1Ports}),
                         walltest::RowName);

// Traces two entries through the split: 0x3FFFF gives 0x3FFFF >> 2 = 0xFFFF and 0x3FFFF & 3 = 3,
// and 5 gives 1 and 1. Index 0 holds the high part and index 1 the low part, both on the wall and
// in LutStage.
TEST_F(GammaTest, SplitKeepsBits17To2HighAndBits1To0Low) {
  ResetWall({.cabinetCount = 2});
  quillon_->GammaTables[0][0][0] = 0x3FFFF;
  quillon_->GammaTables[0][0][1] = 5;

  EXPECT_TRUE(quillon_->OnDgamRGB0File());

  EXPECT_EQ(FirstCabinet().deviceGamma(0, 0)[0], 0xFFFF);
  EXPECT_EQ(FirstCabinet().deviceGamma(1, 0)[0], 3);
  EXPECT_EQ(FirstCabinet().deviceGamma(0, 0)[1], 1);
  EXPECT_EQ(FirstCabinet().deviceGamma(1, 0)[1], 1);
  EXPECT_EQ(quillon_->LutStage[0][0][0][0], 0xFFFF);
  EXPECT_EQ(quillon_->LutStage[0][0][1][0], 3);
  EXPECT_EQ(quillon_->LutStage[0][0][0][1], 1);
  EXPECT_EQ(quillon_->LutStage[0][0][1][1], 1);
}

// --- which gamma sets a mode needs

struct ModeCase {
  std::string name;
  // Register and value pairs in the order the mode would write them.
  std::vector<std::pair<int, int>> writes;
  bool deviceGamma0;
  bool deviceGamma1;
  bool targetGamma1;
};

class ModeQueries : public GammaTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ModeQueries, ReadTheModesOwnWrites) {
  // A mode in the middle, so that there is a record on either side to fill with misleading writes.
  constexpr int kMode = 6;
  Quillon::ModeRecord& mode = quillon_->Modes[kMode];
  mode.PairCount = static_cast<int>(GetParam().writes.size());
  for (size_t i = 0; i < GetParam().writes.size(); ++i) {
    mode.Registers[i] = GetParam().writes[i].first;
    mode.Values[i] = GetParam().writes[i].second;
  }
  // Writes past the count and in other modes do not count.
  mode.Registers[mode.PairCount] = kDeviceGammaSet;
  // A query that read one pair too many would find this 0 and report device gamma 0 for rows that
  // expect false.
  mode.Values[mode.PairCount] = 0;
  for (int other : {kMode - 1, kMode + 1}) {
    quillon_->Modes[other].PairCount = 3;
    quillon_->Modes[other].Registers[0] = kDeviceGammaSet;
    quillon_->Modes[other].Values[0] = 1;
    quillon_->Modes[other].Registers[1] = kTargetGammaEnable;
    quillon_->Modes[other].Values[1] = 1;
    quillon_->Modes[other].Registers[2] = kDeviceGammaSet;
  }

  EXPECT_EQ(quillon_->IsUseDGAM0(kMode), GetParam().deviceGamma0);
  EXPECT_EQ(quillon_->IsUseDGAM1(kMode), GetParam().deviceGamma1);
  EXPECT_EQ(quillon_->IsUseTGAM1(kMode), GetParam().targetGamma1);
  EXPECT_TRACE(sim::Trace{}, trace());
}

// A value must match exactly: 151 counts with 0 or 1 and 130 with 1, while 2 selects nothing. A
// write of 1 to 137 cancels the target set whether it comes before or after the enable. Both
// device sets can be needed at once, since a later write does not undo an earlier one.
INSTANTIATE_TEST_SUITE_P(
    Table, ModeQueries,
    ::testing::Values(ModeCase{"NoWrites", {}, false, false, false},
                      ModeCase{"TargetEnabled", {{4, 1}, {130, 1}}, false, false, true},
                      ModeCase{"TargetEnabledAndInhibited", {{130, 1}, {137, 1}}, false, false, false},
                      ModeCase{"InhibitBeforeEnable", {{137, 1}, {130, 1}}, false, false, false},
                      ModeCase{"TargetEnabledInhibitCleared", {{130, 1}, {137, 0}}, false, false, true},
                      ModeCase{"TargetEnableZero", {{130, 0}}, false, false, false},
                      ModeCase{"TargetEnableTwo", {{130, 2}}, false, false, false},
                      ModeCase{"DeviceSetZero", {{151, 0}}, true, false, false},
                      ModeCase{"DeviceSetOne", {{151, 1}}, false, true, false},
                      ModeCase{"DeviceSetZeroThenOne", {{151, 0}, {20, 7}, {151, 1}}, true, true, false},
                      ModeCase{"DeviceSetTwo", {{151, 2}}, false, false, false},
                      ModeCase{"ValueOnOtherRegister", {{150, 0}, {129, 1}, {131, 1}}, false, false, false},
                      ModeCase{"EverySet", {{151, 1}, {130, 1}, {151, 0}}, true, true, true}),
    walltest::RowName);

// The only matching pair sits at index 254, so a cut to fewer than 255 pairs would miss it. A
// negative count has to behave like an empty record, although the pair is still there.
TEST_F(GammaTest, CountBeyondTheRecordsRoomIsCut) {
  Quillon::ModeRecord& mode = quillon_->Modes[0];
  mode.PairCount = 100000;
  mode.Registers[254] = kDeviceGammaSet;
  mode.Values[254] = 1;

  EXPECT_TRUE(quillon_->IsUseDGAM1(0));
  EXPECT_FALSE(quillon_->IsUseDGAM0(0));

  mode.PairCount = -5;
  EXPECT_FALSE(quillon_->IsUseDGAM1(0));
}

class OutOfRangeMode : public GammaTest, public ::testing::WithParamInterface<int> {};

// Every record answers yes to all three queries, so an index that was clamped or wrapped onto an
// existing mode would show up as true.
TEST_P(OutOfRangeMode, QueriesSayNoAndTouchNothing) {
  for (Quillon::ModeRecord& mode : quillon_->Modes) {
    mode.PairCount = 3;
    mode.Registers[0] = kDeviceGammaSet;
    mode.Values[0] = 0;
    mode.Registers[1] = kDeviceGammaSet;
    mode.Values[1] = 1;
    mode.Registers[2] = kTargetGammaEnable;
    mode.Values[2] = 1;
  }

  // Shows that the last valid mode does say yes, so the answers below come from the index and not
  // from the records.
  ASSERT_TRUE(quillon_->IsUseDGAM0(9));

  EXPECT_FALSE(quillon_->IsUseDGAM0(GetParam()));
  EXPECT_FALSE(quillon_->IsUseDGAM1(GetParam()));
  EXPECT_FALSE(quillon_->IsUseTGAM1(GetParam()));
  EXPECT_TRACE(sim::Trace{}, trace());
}

// -1 and 10 lie just outside the valid modes 0 to 9, and the two extremes would overflow in
// careless index arithmetic.
INSTANTIATE_TEST_SUITE_P(Table, OutOfRangeMode, ::testing::Values(-1, 10, 11, INT_MIN, INT_MAX));

}  // namespace
