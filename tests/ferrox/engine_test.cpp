// The edge-correction engine over the simulated wall: what its pattern and
// connection operations send, what its edge tables keep, what it refuses, and
// what its journal records.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "bindings/rimshade/EdgeCorrectionPort.h"
#include "ferrox/Journal.h"
#include "tests/support/WallFixture.h"

namespace {

using sim::Close;
using sim::Open;
using sim::Read;
using sim::Search;
using sim::Write;
using walltest::WallTest;

using EngineConstruction = WallTest;

constexpr int kAll = 0x12;  // every cabinet at once
// What an edge reads before anything is written and after a reset. Edge values run from 0 to 200,
// with this in the middle.
constexpr int kNeutral = 100;

// What showing a pattern sends: mode, window (left, top, width, height),
// red, green, blue, then the generator is switched in.
sim::Trace PatternWrites(int left, int top, int width, int height, int red, int green, int blue) {
  // The order is part of the expectation: register 4 comes last, so window and levels are in place
  // before the generator reaches the screen.
  return {Write(kAll, 36, 1),     Write(kAll, 37, left),   Write(kAll, 38, top),
          Write(kAll, 39, width), Write(kAll, 40, height), Write(kAll, 41, red),
          Write(kAll, 42, green), Write(kAll, 43, blue),   Write(kAll, 4, 0)};
}

// A default-constructed engine object as Rimshade makes one, then Init.
class EngineTest : public WallTest {
 protected:
  void SetUp() override {
    WallTest::SetUp();
    port_.reset(new EdgeCorrectionPort);
    port_->Init();
    // Cleared after Init, so that a test finds only its own calls in the journal.
    FerroxClearJournal();
  }

  EdgeCorrectionPort& port() { return *port_; }

  std::unique_ptr<EdgeCorrectionPort> port_;
};

TEST_F(EngineConstruction, DefaultConstructionGivesOnlyTheDeclaredMembersAValueAndCallsNothing) {
  // The journal is reached through free functions and outlives any one engine object, so entries
  // from earlier tests have to go first.
  FerroxClearJournal();
  // Without parentheses the object is default-initialised. Writing () could zero the members first
  // and hide one that construction leaves unset.
  const auto port = std::unique_ptr<EdgeCorrectionPort>(new EdgeCorrectionPort);
  EXPECT_TRUE(port->connectionStatus.empty());
  EXPECT_TRUE(port->patternName.empty());
  EXPECT_TRUE(port->edgeDisplay.empty());
  for (const auto& bar : port->sideBars) EXPECT_FALSE(bar.IsAttached());
  EXPECT_FALSE(port->levelBar.IsAttached());
  EXPECT_FALSE(port->resetProgress.IsAttached());
  EXPECT_EQ(port->initialised, 0);
  EXPECT_STREQ(FerroxJournal(), "");
  EXPECT_TRUE(trace().empty());
}

// The arguments are all ones the engine accepts after Init, so the missing Init is the only
// possible ground for refusal. The operations that return nothing can show it only by leaving the
// trace empty.
TEST_F(EngineConstruction, EveryOperationBeforeInitIsRefusedWithoutTraffic) {
  const auto port = std::unique_ptr<EdgeCorrectionPort>(new EdgeCorrectionPort);
  port->ConnectUSB();
  EXPECT_FALSE(port->OpenCabinetConnection());
  EXPECT_FALSE(port->CheckConnection());
  EXPECT_EQ(port->OnBPatternWhiteAny(50.0), ferrox::kRefused);
  EXPECT_EQ(port->OnBPatternAny50(1, 2, 3), ferrox::kRefused);
  port->OnBPatternBypass();
  port->WriteLumitrim(5, 1, 2, 3, 4);
  EXPECT_EQ(port->ReadCabinetEdge(5, ferrox::Top), ferrox::kRefused);
  EXPECT_EQ(port->ReadModuleEdge(5, 0, ferrox::Top), ferrox::kRefused);
  EXPECT_FALSE(port->ResetModule());
  EXPECT_FALSE(port->ResetCabinet(ferrox::kAllEdges, false, true, 0));
  EXPECT_TRUE(trace().empty());
}

struct ColourCase {
  const char* name;
  // The operation under test, called through a member pointer so that one test body serves all
  // seven colours.
  int (EdgeCorrectionPort::*show)(double);
  bool red, green, blue;
};

// EngineTest is already a gtest fixture, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class SolidColour : public EngineTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(SolidColour, FillsTheScreenWithTheLevelOnTheColoursChannels) {
  const ColourCase& c = GetParam();
  // 12.5 % of the full level 1023 is 127.875.
  EXPECT_EQ((port().*c.show)(12.5), 128);
  // The bar shows the rounded level that is sent, not the percentage.
  EXPECT_EQ(port().levelBar.Position(), 128);
  // Channels outside the colour are written as 0 rather than skipped, so nothing of an earlier
  // pattern remains.
  EXPECT_TRACE(PatternWrites(0, 0, 100, 100, c.red ? 128 : 0, c.green ? 128 : 0, c.blue ? 128 : 0), trace());
}

INSTANTIATE_TEST_SUITE_P(
    Colours, SolidColour,
    ::testing::Values(ColourCase{"White", &EdgeCorrectionPort::OnBPatternWhiteAny, true, true, true},
                      ColourCase{"Red", &EdgeCorrectionPort::OnBPatternRedAny, true, false, false},
                      ColourCase{"Green", &EdgeCorrectionPort::OnBPatternGreenAny, false, true, false},
                      ColourCase{"Blue", &EdgeCorrectionPort::OnBPatternBlueAny, false, false, true},
                      ColourCase{"Yellow", &EdgeCorrectionPort::OnBPatternYellowAny, true, true, false},
                      ColourCase{"Magenta", &EdgeCorrectionPort::OnBPatternMagentaAny, true, false, true},
                      ColourCase{"Cyan", &EdgeCorrectionPort::OnBPatternCyanAny, false, true, true}),
    walltest::RowName);

struct LevelCase {
  const char* name;
  double percent;
  int level;  // kRefused: nothing is sent
};

class PercentLevel : public EngineTest, public ::testing::WithParamInterface<LevelCase> {};

// Both ends of the range are accepted, and 50 percent is 511.5, which rounds up to 512. NaN needs
// its own row because every ordered comparison with it is false, so a test for below 0 or above
// 100 alone would let it through.
TEST_P(PercentLevel, MapsZeroToHundredOntoTheFullLevelAndRefusesTheRest) {
  const LevelCase& c = GetParam();
  EXPECT_EQ(port().OnBPatternGreenAny(c.percent), c.level);
  if (c.level == ferrox::kRefused) {
    EXPECT_TRUE(trace().empty());
  } else {
    EXPECT_TRACE(PatternWrites(0, 0, 100, 100, 0, c.level, 0), trace());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Percentages, PercentLevel,
    ::testing::Values(LevelCase{"Zero", 0.0, 0}, LevelCase{"Full", 100.0, 1023}, LevelCase{"Half", 50.0, 512},
                      LevelCase{"BelowZero", -0.1, ferrox::kRefused}, LevelCase{"AboveFull", 100.1, ferrox::kRefused},
                      LevelCase{"NotANumber", std::numeric_limits<double>::quiet_NaN(), ferrox::kRefused}),
    walltest::RowName);

// The window is 50 percent of each side, with 25 left on either side of it, so it covers a quarter
// of the area. The caller supplies the levels, so the result is kDone rather than a level.
TEST_F(EngineTest, FiftyPercentWindowShowsTheGivenLevelsInTheCentre) {
  EXPECT_EQ(port().OnBPatternAny50(1023, 512, 0), ferrox::kDone);
  EXPECT_TRACE(PatternWrites(25, 25, 50, 50, 1023, 512, 0), trace());
}

TEST_F(EngineTest, FiftyPercentWindowRefusesALevelOutOfRange) {
  EXPECT_EQ(port().OnBPatternAny50(1024, 0, 0), ferrox::kRefused);
  // Only the last level is bad, yet nothing is sent: all three are checked before the first write.
  EXPECT_EQ(port().OnBPatternAny50(0, 0, -1), ferrox::kRefused);
  EXPECT_TRUE(trace().empty());
}

TEST_F(EngineTest, BypassPassesThePictureThroughAndStopsTheGenerator) {
  port().OnBPatternMagentaAny(50.0);
  EXPECT_EQ(port().patternName, L"magenta");
  // Drops the writes of the magenta pattern, which was shown only so that there is a name and a
  // generator to stop.
  wall().clearTrace();
  port().OnBPatternBypass();
  // The reverse of showing a pattern: the picture is switched back in first, and only then does
  // the generator stop.
  EXPECT_TRACE((sim::Trace{Write(kAll, 4, 1), Write(kAll, 36, 0)}), trace());
  EXPECT_TRUE(port().patternName.empty());
}

TEST_F(EngineTest, OpenCabinetConnectionClosesTheLastDeviceAndOpensTheOneFound) {
  ResetWall({.bridgeIndex = 3});
  EXPECT_TRUE(port().OpenCabinetConnection());
  EXPECT_EQ(port().connectionStatus, L"connected");
  port().ConnectUSB();
  // Each attempt closes the device last used, searches, then closes and opens the one found. The
  // first attempt starts from device 0; the second starts from 3, which shows that the engine
  // remembers what it opened.
  EXPECT_TRACE((sim::Trace{Close(0), Search(3), Close(3), Open(3), Close(3), Search(3), Close(3), Open(3)}), trace());
}

TEST_F(EngineTest, OpenCabinetConnectionWithoutABridgeFails) {
  ResetWall({.bridgeAttached = false});
  EXPECT_FALSE(port().OpenCabinetConnection());
  EXPECT_EQ(port().connectionStatus, L"no bridge");
  // The search answers 255 when there is no bridge, and the attempt ends there without opening
  // anything.
  EXPECT_TRACE((sim::Trace{Close(0), Search(255)}), trace());
}

TEST_F(EngineTest, CheckConnectionAsksWhetherTheScreenAnswers) {
  EXPECT_TRUE(port().CheckConnection());
  // The read goes to the address shared by all cabinets, so every one of them has to be silenced.
  // Setting the register in the simulation adds nothing to the trace.
  for (int id = 0; id < wall().cabinetCount(); ++id) wall().cabinet(id).setReg(19, 0);
  EXPECT_FALSE(port().CheckConnection());
  EXPECT_TRACE((sim::Trace{Read(kAll, 19, 1), Read(kAll, 19, 0)}), trace());
}

TEST_F(EngineTest, KeepsCabinetAndModuleEdgesPerSide) {
  port().WriteLumitrim(5, 1, 2, 3, 4);
  port().WriteModuleCorrection(7, 23, 10, 20, 30, 40);
  // Uses the last cabinet and both ends of the value range, all of which must be accepted.
  port().ImportWriteModuleCorrection(111, 0, 0, 200, 0, 200);
  const int cabinet5[] = {1, 2, 3, 4};
  const int module7_23[] = {10, 20, 30, 40};
  const int module111_0[] = {0, 200, 0, 200};
  // Side indices follow the argument order of the writes: top, bottom, left, right.
  for (int side = 0; side < ferrox::kSideCount; ++side) {
    EXPECT_EQ(port().ReadCabinetEdge(5, side), cabinet5[side]);
    EXPECT_EQ(port().ReadModuleEdge(7, 23, side), module7_23[side]);
    EXPECT_EQ(port().ReadModuleEdge(111, 0, side), module111_0[side]);
    // Cabinet 7 had only a module written and cabinet 5 only its own edges, so this shows that the
    // two tables do not leak into each other.
    EXPECT_EQ(port().ReadCabinetEdge(7, side), kNeutral);
    EXPECT_EQ(port().ReadModuleEdge(5, 0, side), kNeutral);
  }
  // Edge values stay in the engine's tables; storing them sends nothing to the wall.
  EXPECT_TRUE(trace().empty());
}

struct RefusedWrite {
  const char* name;
  int cabinet, module, value;
};

class RefusedEdgeWrite : public EngineTest, public ::testing::WithParamInterface<RefusedWrite> {};

// The bad value is passed as the second, third and fourth side in turn, while the top side gets a
// valid 50. Only Top is read back, so a write that stored sides before checking them all would be
// caught.
TEST_P(RefusedEdgeWrite, LeavesEveryEdgeAsItWas) {
  const RefusedWrite& c = GetParam();
  port().WriteLumitrim(c.cabinet, 50, c.value, 50, 50);
  port().WriteModuleCorrection(c.cabinet, c.module, 50, 50, c.value, 50);
  port().ImportWriteModuleCorrection(c.cabinet, c.module, 50, 50, 50, c.value);
  for (int cabinet : {0, 111}) {
    EXPECT_EQ(port().ReadCabinetEdge(cabinet, ferrox::Top), kNeutral);
    EXPECT_EQ(port().ReadModuleEdge(cabinet, 0, ferrox::Top), kNeutral);
    EXPECT_EQ(port().ReadModuleEdge(cabinet, 23, ferrox::Top), kNeutral);
  }
}

// The valid ranges are cabinets 0 to 111, modules 0 to 23 and values 0 to 200. The row with module
// 24 also needs 201, because WriteLumitrim takes no module and would rightly store a 50 in cabinet
// 0.
INSTANTIATE_TEST_SUITE_P(Arguments, RefusedEdgeWrite,
                         ::testing::Values(RefusedWrite{"CabinetBelowZero", -1, 0, 50},
                                           RefusedWrite{"CabinetPastTheBus", 112, 0, 50},
                                           RefusedWrite{"ModulePastTheCabinet", 0, 24, 201},
                                           RefusedWrite{"ValueAboveRange", 0, 0, 201},
                                           RefusedWrite{"ValueBelowRange", 111, 23, -1}),
                         walltest::RowName);

TEST_F(EngineTest, ReadsRefuseAnUnknownCabinetModuleOrSide) {
  EXPECT_EQ(port().ReadCabinetEdge(112, ferrox::Top), ferrox::kRefused);
  EXPECT_EQ(port().ReadCabinetEdge(0, 4), ferrox::kRefused);
  EXPECT_EQ(port().ReadCabinetEdge(0, -1), ferrox::kRefused);
  EXPECT_EQ(port().ReadModuleEdge(0, 24, ferrox::Top), ferrox::kRefused);
  EXPECT_EQ(port().ReadModuleEdge(-1, 0, ferrox::Top), ferrox::kRefused);
  EXPECT_EQ(port().ReadModuleEdge(0, 0, 4), ferrox::kRefused);
}

TEST_F(EngineTest, ResetModuleCorrectionResetsOnlyThePickedSides) {
  port().WriteModuleCorrection(2, 3, 10, 20, 30, 40);
  // The flags come in the same order as the values of a write: top, bottom, left, right.
  port().ResetModuleCorrection(2, 3, 1, 0, 1, 0);
  EXPECT_EQ(port().ReadModuleEdge(2, 3, ferrox::Top), kNeutral);
  EXPECT_EQ(port().ReadModuleEdge(2, 3, ferrox::Bottom), 20);
  EXPECT_EQ(port().ReadModuleEdge(2, 3, ferrox::Left), kNeutral);
  EXPECT_EQ(port().ReadModuleEdge(2, 3, ferrox::Right), 40);
}

class ResetFixture : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    // Two cabinets with both kinds of edges set, so a test can tell a reset of one from a reset of
    // all, and cabinet edges from module edges.
    for (int cabinet : {4, 9}) {
      port().WriteLumitrim(cabinet, 1, 2, 3, 4);
      port().WriteModuleCorrection(cabinet, 0, 5, 6, 7, 8);
    }
  }
  // One side stands for all four here; the fixture gave it a value other than neutral.
  bool CabinetReset(int cabinet) { return port().ReadCabinetEdge(cabinet, ferrox::Right) == kNeutral; }
  bool ModuleReset(int cabinet) { return port().ReadModuleEdge(cabinet, 0, ferrox::Right) == kNeutral; }
};

TEST_F(ResetFixture, ResetCabinetOfAllEdgesResetsTheCabinetAndItsModules) {
  EXPECT_TRUE(port().ResetCabinet(ferrox::kAllEdges, false, false, 4));
  EXPECT_TRUE(CabinetReset(4));
  EXPECT_TRUE(ModuleReset(4));
  EXPECT_FALSE(CabinetReset(9));
  EXPECT_FALSE(ModuleReset(9));
}

TEST_F(ResetFixture, ResetCabinetOfOuterEdgesOnAllCabinetsKeepsTheModules) {
  // -1 is no cabinet, but it is accepted because the call covers them all and the number is not
  // used.
  EXPECT_TRUE(port().ResetCabinet(ferrox::kOuterEdges, true, true, -1));
  EXPECT_TRUE(CabinetReset(4));
  EXPECT_TRUE(CabinetReset(9));
  EXPECT_FALSE(ModuleReset(4));
  EXPECT_FALSE(ModuleReset(9));
  EXPECT_EQ(port().resetProgress.Range(), ferrox::kCabinetCount);
  // The bar must end full, at one step for each cabinet.
  EXPECT_EQ(port().resetProgress.Position(), ferrox::kCabinetCount);
}

TEST_F(ResetFixture, ResetCabinetRefusesAnUnknownChoiceOrCabinet) {
  // 0 and 3 are neither of the two edge choices and are refused even though cabinet 0 is valid.
  EXPECT_FALSE(port().ResetCabinet(0, false, true, 0));
  EXPECT_FALSE(port().ResetCabinet(3, false, true, 0));
  EXPECT_FALSE(port().ResetCabinet(ferrox::kAllEdges, false, false, 112));
  EXPECT_FALSE(CabinetReset(4));
  EXPECT_FALSE(ModuleReset(4));
}

TEST_F(ResetFixture, ResetModuleResetsEveryModuleAndNoCabinet) {
  EXPECT_TRUE(port().ResetModule());
  EXPECT_TRUE(ModuleReset(4));
  EXPECT_TRUE(ModuleReset(9));
  EXPECT_FALSE(CabinetReset(4));
}

// OnTheFly is a toggle: the first call starts storing and the second stops it. The previews' first
// argument picks the cabinet's edge when true and the module's when false.
TEST_F(EngineTest, PreviewsMoveTheSidesBarAndStoreOnlyWhileOnTheFly) {
  port().PreviewLeft(true, 150, 3, 0);
  EXPECT_EQ(port().sideBars[ferrox::Left].Position(), 150);
  // The bar has moved but the table has not: outside on-the-fly mode a preview is only shown.
  EXPECT_EQ(port().ReadCabinetEdge(3, ferrox::Left), kNeutral);
  port().OnTheFly();
  port().PreviewLeft(true, 150, 3, 0);
  port().PreviewTop(false, 50, 3, 4);
  port().PreviewBottom(false, 201, 3, 4);  // out of range: refused
  port().OnTheFly();
  port().PreviewRight(true, 60, 3, 0);
  EXPECT_EQ(port().ReadCabinetEdge(3, ferrox::Left), 150);
  EXPECT_EQ(port().ReadModuleEdge(3, 4, ferrox::Top), 50);
  EXPECT_EQ(port().ReadModuleEdge(3, 4, ferrox::Bottom), kNeutral);
  EXPECT_EQ(port().ReadCabinetEdge(3, ferrox::Right), kNeutral);
  // The top preview was for module 4, so the cabinet's own top edge must stay untouched.
  EXPECT_EQ(port().ReadCabinetEdge(3, ferrox::Top), kNeutral);
}

TEST_F(EngineTest, ShowEdgeCorrectionNamesWhatTheDialogShows) {
  port().ShowEdgeCorrection(true, true);
  EXPECT_EQ(port().edgeDisplay, L"cabinet edges");
  port().ShowEdgeCorrection(true, false);
  EXPECT_EQ(port().edgeDisplay, L"module edges");
  // When the first argument is false nothing is shown, whatever the second one says.
  port().ShowEdgeCorrection(false, true);
  EXPECT_TRUE(port().edgeDisplay.empty());
  EXPECT_TRUE(trace().empty());
}

TEST_F(EngineTest, JournalRecordsEveryCallWithItsArgumentsRefusedOrNot) {
  port().ShowEdgeCorrection(true, false);
  port().OnBPatternCyanAny(0.1);
  port().ReadModuleEdge(-1, 2, 3);
  port().ResetCabinet(2, false, true, -7);
  EXPECT_STREQ(FerroxJournal(),
               "ShowEdgeCorrection(true, false)\n"
               "OnBPatternCyanAny(0.1)\n"
               "ReadModuleEdge(-1, 2, 3)\n"
               "ResetCabinet(2, false, true, -7)\n");
  FerroxClearJournal();
  EXPECT_STREQ(FerroxJournal(), "");
}

}  // namespace
