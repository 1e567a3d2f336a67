// A cabinet's flash: the bracket, the store strobes, ApplyChanges, the gain
// and record pages, driven through the bridge as the libraries drive it.

#include <gtest/gtest.h>

#include <tuple>

#include "sim/CabinetRegisters.h"
#include "tests/sim/BridgeCalls.h"
#include "tests/support/WallFixture.h"

namespace {

using namespace simtest;
namespace reg = sim::reg;

using Words = std::array<std::uint16_t, 3>;
// Writes register sequences to one simulated cabinet through the bridge and checks what its flash
// pages then hold. A store needs the flash opened, a page selected and the data registers filled
// before a strobe rises; ApplyChanges then copies the stored pages to what is displayed. The
// helpers send each step as a separate bridge write, while cabinet() looks straight into the
// model, past the bridge. A page without a store reads as 0xFFFF words.
constexpr Words kErased{0xFFFF, 0xFFFF, 0xFFFF};
constexpr int kCabinet = 2;

// Write, Read and the sequences built on them act on the cabinet numbered kCabinet, so a test that
// resets the wall must keep at least three cabinets.
class CabinetTest : public walltest::WallTest {
 protected:
  sim::Cabinet& cabinet() { return wall().cabinet(kCabinet); }
  static void Write(int number, int value) { WriteWord(CabinetBus(kCabinet), number, value); }
  static int Read(int number) { return ReadWord(CabinetBus(kCabinet), number); }
  static void Sequence(int number, const std::vector<int>& values) {
    for (int value : values) Write(number, value);
  }
  // The command does not act by itself: the idle write that follows completes it, and closing
  // works the same way.
  static void OpenFlash() { Sequence(reg::FlashCommand, {sim::flash::Open, sim::flash::Idle}); }
  static void CloseFlash() { Sequence(reg::FlashCommand, {sim::flash::Close, sim::flash::Idle}); }
  // Entries 0, 4 and 8 are the diagonal of a 3 by 3 matrix, the ones that a gain store takes.
  static void SetDiagonal(int red, int green, int blue) {
    Write(reg::Matrix0, red);
    Write(reg::Matrix4, green);
    Write(reg::Matrix8, blue);
  }
  // The page and the diagonal must be set before the strobe, as the store takes them at the rising
  // edge. The last 0 lets the next call produce a new edge. The flash is not opened here, so the
  // caller has to do that for the store to be accepted.
  static void StoreGains(int page, int red, int green, int blue) {
    Write(reg::PageSelect, page);
    SetDiagonal(red, green, blue);
    Sequence(reg::GainStoreStrobe, {0, 1, 0});
  }
};

struct EdgeCase {
  const char* name;
  std::vector<int> strobe;
  int stores;
};

// The first tuple member is the strobe register under test, so the same edge cases run on the gain
// and the record strobe.
class StrobeEdgeTest : public CabinetTest, public ::testing::WithParamInterface<std::tuple<int, EdgeCase>> {};

TEST_P(StrobeEdgeTest, StoresOnEachRisingEdgeOnly) {
  const auto& [strobe, c] = GetParam();
  // With the flash closed, the edges would count as rejected stores instead of accepted ones.
  OpenFlash();
  Sequence(strobe, c.strobe);
  EXPECT_EQ(cabinet().storesAccepted(), c.stores);
  EXPECT_EQ(cabinet().storesRejected(), 0);
}

// Two strobes with six sequences give twelve tests. The strobe starts low, so {1, 1} holds one
// edge; {1, 5} does too, because a change between two non-zero values is not a rise. 0x8000 counts
// as high although its low byte is 0.
INSTANTIATE_TEST_SUITE_P(
    Strobes, StrobeEdgeTest,
    ::testing::Combine(::testing::Values(reg::GainStoreStrobe, reg::RecordStoreStrobe),
                       ::testing::Values(EdgeCase{"ZeroOneZero", {0, 1, 0}, 1}, EdgeCase{"OneOne", {1, 1}, 1},
                                         EdgeCase{"TwoPulses", {0, 1, 0, 1, 0}, 2},
                                         EdgeCase{"OneToAnotherNonZero", {1, 5}, 1}, EdgeCase{"ZeroOnly", {0, 0}, 0},
                                         EdgeCase{"HighBitOnly", {0x8000}, 1})),
    [](const auto& info) {
      return std::string(std::get<0>(info.param) == reg::GainStoreStrobe ? "Gain" : "Record") +
             std::get<1>(info.param).name;
    });

TEST_F(CabinetTest, SecondStrobeWithoutFallingEdgeKeepsTheFirstStore) {
  OpenFlash();
  Write(reg::PageSelect, 4);
  SetDiagonal(1, 2, 3);
  Write(reg::GainStoreStrobe, 1);
  SetDiagonal(7, 8, 9);
  // The strobe is still at 1, so this write is no edge and the new diagonal 7, 8, 9 is not stored.
  Write(reg::GainStoreStrobe, 1);
  EXPECT_EQ(cabinet().gainWords(4), (Words{1, 2, 3}));
}

TEST_F(CabinetTest, GainStoreTakesTheMatrixDiagonalIntoTheSelectedPage) {
  OpenFlash();
  // Fills the off-diagonal entries with a value that must not turn up in the page; StoreGains then
  // overwrites the diagonal.
  for (int i = 0; i < reg::MatrixCount; ++i) Write(reg::Matrix0 + i, 0x1111);
  StoreGains(4, 0x81, 0x102, 0x3FFF);
  CloseFlash();

  EXPECT_EQ(cabinet().gainWords(4), (Words{0x81, 0x102, 0x3FFF}));
  // Pages 4 and 5 form a pair, yet a strobe writes just the selected page.
  EXPECT_EQ(cabinet().gainWords(5), kErased);
  EXPECT_EQ(cabinet().page(4).serialWords, sim::FlashPage{}.serialWords);
  Write(reg::PageSelect, 4);
  EXPECT_EQ(Read(reg::PairGainRed), 0x81);
  EXPECT_EQ(Read(reg::PairGainGreen), 0x102);
  EXPECT_EQ(Read(reg::PairGainBlue), 0x3FFF);
  Write(reg::PageSelect, 5);
  EXPECT_EQ(Read(reg::PairGainBlue), 0xFFFF);
}

struct BracketCase {
  const char* name;
  std::vector<int> commands;
  bool accepted;
};

class FlashBracketTest : public CabinetTest, public ::testing::WithParamInterface<BracketCase> {};

TEST_P(FlashBracketTest, StoresLandOnlyInsideTheOpenBracket) {
  const BracketCase& c = GetParam();
  Sequence(reg::FlashCommand, c.commands);
  // Sends exactly one rising edge, so the accepted and rejected counts add up to 1 in each row.
  StoreGains(6, 10, 20, 30);

  EXPECT_EQ(cabinet().flashOpen(), c.accepted);
  EXPECT_EQ(cabinet().storesAccepted(), c.accepted ? 1 : 0);
  EXPECT_EQ(cabinet().storesRejected(), c.accepted ? 0 : 1);
  EXPECT_EQ(cabinet().gainWords(6), (c.accepted ? Words{10, 20, 30} : kErased));
}

// A command counts when 0 directly follows it. In {2, 5, 0} the 5 comes between, so the flash
// stays closed; in {2, 0, 3} the close is still waiting for its 0, so the flash stays open and the
// store lands.
INSTANTIATE_TEST_SUITE_P(Brackets, FlashBracketTest,
                         ::testing::Values(BracketCase{"NeverOpened", {}, false},
                                           BracketCase{"OpenedAndClosed", {2, 0, 3, 0}, false},
                                           BracketCase{"OpenWithoutZero", {2}, false},
                                           BracketCase{"OpenInterrupted", {2, 5, 0}, false},
                                           BracketCase{"ZeroWithoutCommand", {0, 0}, false},
                                           BracketCase{"Opened", {2, 0}, true},
                                           BracketCase{"ZeroTwoZero", {0, 2, 0}, true},
                                           BracketCase{"CloseWithoutZero", {2, 0, 3}, true},
                                           BracketCase{"ReopenedAfterClose", {2, 0, 3, 0, 2, 0}, true}),
                         walltest::RowName);

TEST_F(CabinetTest, RecordStoreKeepsSerialAndPcWordsInTheSelectedPage) {
  OpenFlash();
  Write(reg::PageSelect, 7);
  // The words go in through the write registers and come back through separate read registers,
  // which show the page selected at that time.
  for (int i = 0; i < reg::SerialWordCount; ++i) Write(reg::SerialWrite0 + i, 0x4241 + i);
  Write(reg::PcDateWrite, 0x0C12);
  Write(reg::PcNumberWrite, 7);
  Sequence(reg::RecordStoreStrobe, {0, 1, 0});
  CloseFlash();

  for (int i = 0; i < reg::SerialWordCount; ++i) EXPECT_EQ(Read(reg::SerialRead0 + i), 0x4241 + i) << "word " << i;
  EXPECT_EQ(Read(reg::PcDateRead), 0x0C12);
  EXPECT_EQ(Read(reg::PcNumberRead), 7);
  // A record store leaves the gain words of its page alone, just as a gain store leaves the serial
  // words.
  EXPECT_EQ(cabinet().page(7).gainWords, kErased);
  Write(reg::PageSelect, 8);
  EXPECT_EQ(Read(reg::SerialRead0), 0xFFFF);
  EXPECT_EQ(Read(reg::PcDateRead), 0xFFFF);
  EXPECT_EQ(Read(reg::PcNumberRead), 0xFFFF);
}

TEST_F(CabinetTest, ApplyChangesRisingEdgeShowsTheStoredPages) {
  OpenFlash();
  StoreGains(0, 1, 2, 3);
  // The store has reached the page, but the displayed copy stays as it was until ApplyChanges
  // rises.
  EXPECT_EQ(cabinet().displayedGainWords(0), kErased);

  Write(reg::ApplyChanges, 0);
  EXPECT_EQ(cabinet().applyCount(), 0);
  Write(reg::ApplyChanges, 1);
  EXPECT_EQ(cabinet().displayedGainWords(0), (Words{1, 2, 3}));
  EXPECT_EQ(cabinet().applyCount(), 1);

  StoreGains(0, 4, 5, 6);
  // ApplyChanges is still at 1 from before, so this write is no edge: 4, 5, 6 are in the page but
  // 1, 2, 3 stay displayed. Going through 0 first makes the change visible.
  Write(reg::ApplyChanges, 1);
  EXPECT_EQ(cabinet().displayedGainWords(0), (Words{1, 2, 3}));
  EXPECT_EQ(cabinet().applyCount(), 1);
  Sequence(reg::ApplyChanges, {0, 1});
  EXPECT_EQ(cabinet().displayedGainWords(0), (Words{4, 5, 6}));
  EXPECT_EQ(cabinet().applyCount(), 2);
}

TEST_F(CabinetTest, StoreAtAllCabinetsReachesEveryPresentCabinet) {
  ResetWall({.cabinetCount = 3});
  wall().setCabinetPresent(1, false);
  for (int value : {sim::flash::Open, sim::flash::Idle}) WriteWord(transport::kAllCabinetsBus, reg::FlashCommand, value);
  WriteWord(transport::kAllCabinetsBus, reg::Matrix0, 5);
  // No page is selected after the reset, so the store goes to page 0. Just Matrix0 was written,
  // which is why the checks on the present cabinets look at word 0 alone.
  for (int value : {0, 1, 0}) WriteWord(transport::kAllCabinetsBus, reg::GainStoreStrobe, value);

  EXPECT_EQ(wall().cabinet(0).gainWords(0)[0], 5);
  EXPECT_EQ(wall().cabinet(1).gainWords(0), kErased);
  EXPECT_EQ(wall().cabinet(2).gainWords(0)[0], 5);
}

TEST_F(CabinetTest, ModuleGainsFillTheirHalfOfBothPagesOfThePair) {
  cabinet().setModuleGains(5, {1, 2, 3});

  for (int page : {4, 5}) {
    // Each word packs two 7-bit gains, the even module in the upper half and the odd one in the
    // lower. Module 4 is not set yet and counts as 127, so red is 127 << 7 | 1 = 16257.
    EXPECT_EQ(cabinet().gainWords(page), (Words{127 << 7 | 1, 127 << 7 | 2, 127 << 7 | 3})) << "page " << page;
  }
  EXPECT_EQ(cabinet().moduleGains(5), (sim::Gains{1, 2, 3}));
  EXPECT_EQ(cabinet().moduleGains(4), (sim::Gains{127, 127, 127}));

  cabinet().setModuleGains(4, {64, 70, 80});
  EXPECT_EQ(cabinet().moduleGains(4), (sim::Gains{64, 70, 80}));
  EXPECT_EQ(cabinet().moduleGains(5), (sim::Gains{1, 2, 3}));
  // Setting module 4 replaces the upper half and keeps the 1 of module 5: 64 << 7 | 1 = 8193.
  EXPECT_EQ(cabinet().gainWords(5)[0], 64 << 7 | 1);
  EXPECT_EQ(cabinet().gainWords(6), kErased);
}

TEST_F(CabinetTest, PairGainReadsFollowPageSelect) {
  cabinet().setModuleGains(22, {10, 11, 12});
  cabinet().setModuleGains(23, {20, 21, 22});
  Write(reg::PageSelect, 22);
  // Green of modules 22 and 23 gives 11 << 7 | 21 = 1429. Both pages of a pair hold the same
  // words, so the read on page 23 also has module 22 in the upper half: 10 << 7 | 20 = 1300.
  EXPECT_EQ(Read(reg::PairGainGreen), 11 << 7 | 21);
  Write(reg::PageSelect, 23);
  EXPECT_EQ(Read(reg::PairGainRed), 10 << 7 | 20);
}

}  // namespace
