// Module correction and readback: one module's gains in the gain page it
// shares with its neighbour, the neighbour's bits kept, the live matrix put
// back; the readback packs the three gains into one decimal number.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lumitrim/LumitrimPort.h"
#include "tests/lumitrim/GainWall.h"

namespace {

using sim::Close;
using sim::Open;
using sim::Read;
using sim::Search;
using sim::Wait;
using sim::Write;
using walltest::Matrix;
using walltest::Words;

using walltest::kAllCabinets;
using walltest::kLiveMatrix;

class ModuleGains : public walltest::GainWallTest {
 protected:
  // The page numbers written to PageSelect, in order.
  std::vector<int> PagesSelected() {
    // Filters by register 141, so the result shows which pages were visited and in what order,
    // without the load and store writes between them.
    std::vector<int> pages;
    for (const sim::Access& a : sim::Only(trace(), {sim::AccessKind::WriteWord})) {
      if (a.reg == 141) pages.push_back(a.value);
    }
    return pages;
  }
};

// The bus address is 2 * (2 + 16) = 36 for cabinet 2 and the fixed 18 for all cabinets.
struct CorrectionTraceCase {
  const char* name;
  int cabinetId;
  int bus;
};

class ModuleCorrectionTraffic : public ModuleGains, public ::testing::WithParamInterface<CorrectionTraceCase> {};

// Module 4 goes from 1, 2, 3 to 10, 20, 30; module 5 keeps 33, 44, 55.
TEST_P(ModuleCorrectionTraffic, ReadsThePageThenStoresItTwiceAndRestoresTheMatrix) {
  const int b = GetParam().bus;
  ResetWall({.bridgeIndex = 3});
  // All cabinets get the same matrix and gains, so the words read at bus address 18 are the same
  // whichever cabinet supplies them.
  for (int c = 0; c < wall().cabinetCount(); ++c) {
    SetLiveMatrix(c, kLiveMatrix);
    wall().cabinet(c).setModuleGains(4, {1, 2, 3});
    wall().cabinet(c).setModuleGains(5, {33, 44, 55});
  }
  // The even module sits in the upper seven bits: the red word goes from 1 * 128 + 33 = 161 to 10
  // * 128 + 33 = 1313, and the 33 of module 5 stays.
  const Words old = {1 << 7 | 33, 2 << 7 | 44, 3 << 7 | 55};
  const Words w = {10 << 7 | 33, 20 << 7 | 44, 30 << 7 | 55};
  LumitrimPort port;

  EXPECT_EQ(port.ModuleCorrection(GetParam().cabinetId, 4, 10, 20, 30), 1);
  // The words reach the flash through the matrix registers 86 to 94, so the live matrix must be
  // read before the first load and written back after the second store. The page is read once; the
  // second pass sends the same words to the odd page. Saved values lose their top two bits on the
  // way back: 0xC001 returns as 1 and 0x4004 as 4.
  EXPECT_TRACE((sim::Trace{
                   // reopen the bridge
                   Close(0), Search(3), Close(3), Open(3),
                   // first pass, on gain page 4: select and open
                   Write(b, 141, 4), Write(b, 147, 2), Write(b, 147, 0),
                   // save the live matrix, read the page
                   Read(b, 86, 0xC001), Read(b, 87, 2), Read(b, 88, 3), Read(b, 89, 0x4004), Read(b, 90, 5),
                   Read(b, 91, 6), Read(b, 92, 7), Read(b, 93, 8), Read(b, 94, 0x3FFF),
                   Read(b, 306, old[0]), Read(b, 310, old[1]), Read(b, 314, old[2]),
                   // load, store, close
                   Write(b, 86, w[0]), Write(b, 87, 0), Write(b, 88, 0), Write(b, 89, 0), Write(b, 90, w[1]),
                   Write(b, 91, 0), Write(b, 92, 0), Write(b, 93, 0), Write(b, 94, w[2]),
                   Write(b, 304, 0), Wait(75), Write(b, 304, 1), Wait(75), Write(b, 304, 0), Wait(75),
                   Write(b, 147, 3), Write(b, 147, 0),
                   // second pass, on page 5
                   Write(b, 141, 5), Write(b, 147, 2), Write(b, 147, 0),
                   Write(b, 86, w[0]), Write(b, 87, 0), Write(b, 88, 0), Write(b, 89, 0), Write(b, 90, w[1]),
                   Write(b, 91, 0), Write(b, 92, 0), Write(b, 93, 0), Write(b, 94, w[2]),
                   Write(b, 304, 0), Wait(75), Write(b, 304, 1), Wait(75), Write(b, 304, 0), Wait(75),
                   Write(b, 147, 3), Write(b, 147, 0),
                   // put the live matrix back, 14 bits each
                   Write(b, 86, 1), Write(b, 87, 2), Write(b, 88, 3), Write(b, 89, 4), Write(b, 90, 5),
                   Write(b, 91, 6), Write(b, 92, 7), Write(b, 93, 8), Write(b, 94, 0x3FFF),
               }),
               trace());
  // Two passes with three waits of 75 each; there is no apply wait, because the correction sends
  // no ApplyChanges.
  EXPECT_EQ(walltest::TotalWait(trace()), 450);
  EXPECT_EQ(port.deviceIndex, 3);
  EXPECT_EQ(port.cabinetId, GetParam().cabinetId);
  EXPECT_EQ(port.busAddress, b);
  EXPECT_EQ(port.moduleNo, 4);
  EXPECT_EQ(port.moduleGainRed, 10);
  EXPECT_EQ(port.moduleGainGreen, 20);
  EXPECT_EQ(port.moduleGainBlue, 30);
}

INSTANTIATE_TEST_SUITE_P(Table, ModuleCorrectionTraffic,
                         ::testing::Values(CorrectionTraceCase{"Cabinet2", 2, 36},
                                           CorrectionTraceCase{"AllCabinets", kAllCabinets, 18}),
                         walltest::RowName);

// The page is the even number of the pair and secondPage the odd one, for either module: 4 and 5
// both use pages 4 and 5.
struct ModuleCase {
  const char* name;
  int module;
  int neighbour;
  int page;
  int secondPage;
};

class ModulePages : public ModuleGains, public ::testing::WithParamInterface<ModuleCase> {};

TEST_P(ModulePages, ChangeOnlyTheModuleAndKeepItsNeighbour) {
  const ModuleCase& c = GetParam();
  SetLiveMatrix(2, kLiveMatrix);
  SetDistinctModuleGains(2);
  // Snapshot of all pages before the call, so that a stray write to another page can be found
  // afterwards.
  const std::vector<sim::FlashPage> before = Pages(2);
  const sim::Gains neighbour = wall().cabinet(2).moduleGains(c.neighbour);
  LumitrimPort port;

  EXPECT_EQ(port.ModuleCorrection(2, c.module, 100, 101, 127), 1);
  const sim::Cabinet& cabinet = wall().cabinet(2);
  // The even page comes first even when the odd module is the one corrected.
  EXPECT_EQ(PagesSelected(), (std::vector<int>{c.page, c.secondPage}));
  EXPECT_EQ(cabinet.moduleGains(c.module), (sim::Gains{100, 101, 127}));
  EXPECT_EQ(cabinet.moduleGains(c.neighbour), neighbour);
  EXPECT_EQ(cabinet.gainWords(c.secondPage), cabinet.gainWords(c.page));
  std::vector<sim::FlashPage> expected = before;
  // Only the two pages of the pair are taken from the new state; the others must equal the
  // snapshot.
  expected[static_cast<std::size_t>(c.page)] = cabinet.page(c.page);
  expected[static_cast<std::size_t>(c.secondPage)] = cabinet.page(c.secondPage);
  EXPECT_EQ(Pages(2), expected) << "no other page changes";
  EXPECT_EQ(cabinet.matrix(), (std::array<std::uint16_t, 9>{1, 2, 3, 4, 5, 6, 7, 8, 0x3FFF}));
  // The new gains are stored but not yet applied; that takes a separate ApplyChanges.
  EXPECT_EQ(cabinet.applyCount(), 0);
  EXPECT_FALSE(cabinet.flashOpen());
  // Each gain is packed as gain + 100: 200, 201 and 227.
  EXPECT_EQ(port.ReadModuleGain(2, c.module, 0), 200201227);
}

INSTANTIATE_TEST_SUITE_P(Table, ModulePages,
                         ::testing::Values(ModuleCase{"Module0", 0, 1, 0, 1}, ModuleCase{"Module4", 4, 5, 4, 5},
                                           ModuleCase{"Module5", 5, 4, 4, 5},
                                           ModuleCase{"Module21", 21, 20, 20, 21},
                                           ModuleCase{"Module22", 22, 23, 22, 23},
                                           ModuleCase{"Module23", 23, 22, 22, 23}),
                         walltest::RowName);

// Each row breaks one limit and keeps the other values valid. Modules run from 0 to 23 and gains
// from 0 to 127.
struct RejectedCase {
  const char* name;
  int module, red, green, blue;
};

class RejectedCorrection : public ModuleGains, public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(RejectedCorrection, ReturnsZeroWithoutABridgeCallOrAFieldChanged) {
  const RejectedCase& c = GetParam();
  LumitrimPort port;
  // An earlier read gives the fields values that differ from the rejected call's arguments, so an
  // early assignment would be noticed.
  port.ReadModuleGain(7, 3, 0);
  wall().clearTrace();
  LumitrimPort before;
  before = port;

  EXPECT_EQ(port.ModuleCorrection(2, c.module, c.red, c.green, c.blue), 0);
  EXPECT_TRACE(sim::Trace{}, trace());
  // Comparing the whole object covers the addresses and register table as well as the gains.
  EXPECT_EQ(0, std::memcmp(&port, &before, sizeof port));
}

INSTANTIATE_TEST_SUITE_P(Table, RejectedCorrection,
                         ::testing::Values(RejectedCase{"ModuleBelow0", -1, 10, 10, 10},
                                           RejectedCase{"Module24", 24, 10, 10, 10},
                                           RejectedCase{"ModuleFarOut", 1000, 10, 10, 10},
                                           RejectedCase{"Red128", 4, 128, 10, 10},
                                           RejectedCase{"GreenNegative", 5, 10, -1, 10},
                                           RejectedCase{"Blue255OnAnOddModule", 5, 10, 10, 255}),
                         walltest::RowName);

TEST_F(ModuleGains, CorrectionWithoutABridgeSendsNothingAndKeepsTheFields) {
  ResetWall({.bridgeAttached = false});
  LumitrimPort port;
  port.ReadModuleGain(7, 3, 0);
  // Index 2 must survive the failed search; storing its result 255 would change the object.
  port.deviceIndex = 2;
  wall().clearTrace();
  LumitrimPort before;
  before = port;

  EXPECT_EQ(port.ModuleCorrection(2, 4, 10, 20, 30), 0);
  // The arguments are valid here, so the port gets as far as the search, and stops there before
  // any field is set.
  EXPECT_TRACE((sim::Trace{Close(2), Search(255)}), trace());
  EXPECT_EQ(0, std::memcmp(&port, &before, sizeof port));
}

TEST_F(ModuleGains, CorrectionOfASilentCabinetTakesZerosForTheNeighbourAndTheMatrix) {
  wall().setCabinetPresent(2, false);
  LumitrimPort port;
  // The result is 1 although the cabinet does not answer: its reads give 0 and the sequence runs
  // to its end.
  EXPECT_EQ(port.ModuleCorrection(2, 5, 10, 20, 30), 1);
  const sim::Trace writes = sim::Only(trace(), {sim::AccessKind::WriteWord});
  // Two passes of 17 writes and nine for the matrix make 43.
  ASSERT_EQ(writes.size(), 43u);
  // Three writes select the page and open the flash, so index 3 is the red word: 0 * 128 + 10.
  EXPECT_EQ(writes[3], Write(36, 86, 10)) << "the even module's bits come back as 0";
  const sim::Trace restore(writes.end() - 9, writes.end());
  for (int i = 0; i < 9; ++i) EXPECT_EQ(restore[static_cast<std::size_t>(i)], Write(36, 86 + i, 0));
}

// The packed number is (red + 100) * 1000000 + (green + 100) * 1000 + (blue + 100), so 64, 70, 80
// gives 164170180. The added 100 keeps each group at three digits, even for a gain of 0, and the
// largest result, 227227227, fits an int.
struct PackCase {
  const char* name;
  sim::Gains gains;
  int module;
  int packed;
};

class ReadBack : public ModuleGains, public ::testing::WithParamInterface<PackCase> {};

TEST_P(ReadBack, PacksTheModulesGainsAsThreeDecimalGroups) {
  const PackCase& c = GetParam();
  // Flipping the lowest bit gives the other module of the pair: 6 and 7, or 22 and 23. Its gains
  // 11, 22, 33 appear in the result if the wrong half of a word is taken.
  const int neighbour = c.module ^ 1;
  wall().cabinet(2).setModuleGains(c.module, c.gains);
  wall().cabinet(2).setModuleGains(neighbour, {11, 22, 33});
  LumitrimPort port;

  EXPECT_EQ(port.ReadModuleGain(2, c.module, 0), c.packed);
  // The fields hold the plain gains, without the added 100.
  EXPECT_EQ(port.moduleGainRed, c.gains.red);
  EXPECT_EQ(port.moduleGainGreen, c.gains.green);
  EXPECT_EQ(port.moduleGainBlue, c.gains.blue);
  EXPECT_EQ(port.moduleNo, c.module);
  EXPECT_EQ(port.cabinetId, 2);
  EXPECT_EQ(port.busAddress, 36);
}

INSTANTIATE_TEST_SUITE_P(Table, ReadBack,
                         ::testing::Values(PackCase{"MixedEven", {64, 70, 80}, 6, 164170180},
                                           PackCase{"MixedOdd", {64, 70, 80}, 7, 164170180},
                                           PackCase{"ZerosEven", {0, 0, 0}, 6, 100100100},
                                           PackCase{"ZerosOdd", {0, 0, 0}, 7, 100100100},
                                           PackCase{"FullEven", {127, 127, 127}, 22, 227227227},
                                           PackCase{"FullOdd", {127, 127, 127}, 23, 227227227}),
                         walltest::RowName);

TEST_F(ModuleGains, ReadBackSelectsThePageWithoutFlashCommandAndReadsThreeWords) {
  wall().cabinet(2).setModuleGains(6, {64, 70, 80});
  wall().cabinet(2).setModuleGains(7, {1, 2, 3});
  LumitrimPort port;
  port.ReadModuleGain(2, 7, 0);
  // Module 7 is read from page 6, in the lower seven bits. Register 147 is not written, so the
  // flash stays closed, and the matrix registers are not touched.
  EXPECT_TRACE((sim::Trace{Write(36, 141, 6), Read(36, 306, 64 << 7 | 1), Read(36, 310, 70 << 7 | 2),
                           Read(36, 314, 80 << 7 | 3)}),
               trace());
}

TEST_F(ModuleGains, ReadBackFromAllCabinetsGoesToBusAddress18) {
  // With equal gains everywhere the answer does not depend on which cabinet replies.
  for (int c = 0; c < wall().cabinetCount(); ++c) wall().cabinet(c).setModuleGains(7, {1, 2, 3});
  LumitrimPort port;
  EXPECT_EQ(port.ReadModuleGain(kAllCabinets, 7, 0), 101102103);
  EXPECT_EQ(sim::Only(trace(), {sim::AccessKind::WriteWord}), (sim::Trace{Write(18, 141, 6)}));
  EXPECT_EQ(port.busAddress, 18);
}

TEST_F(ModuleGains, ReadBackIgnoresItsThirdArgument) {
  wall().cabinet(2).setModuleGains(9, {5, 6, 7});
  LumitrimPort port;
  const int first = port.ReadModuleGain(2, 9, 0);
  const sim::Trace firstTrace = trace();
  // Both the result and the traffic must stay the same for 1, -1 and a large value.
  for (int unused : {1, -1, 123456}) {
    wall().clearTrace();
    EXPECT_EQ(port.ReadModuleGain(2, 9, unused), first);
    EXPECT_TRACE(firstTrace, trace());
  }
}

TEST_F(ModuleGains, ReadBackOfASilentCabinetIsAllZeroGains) {
  wall().setCabinetPresent(2, false);
  LumitrimPort port;
  // A silent cabinet gives the same number as one whose gains are all 0, so the result alone does
  // not tell them apart.
  EXPECT_EQ(port.ReadModuleGain(2, 4, 0), 100100100);
}

}  // namespace
