// The display switches: one register write each to the whole wall, and
// ApplyChanges to the cabinet addressed last.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumitrim/LumitrimPort.h"
#include "tests/lumitrim/GainWall.h"

namespace {

using sim::Close;
using sim::Open;
using sim::Search;
using sim::Write;
using walltest::WallTest;

struct SwitchCase {
  const char* name;
  void (LumitrimPort::*operation)(bool);
  int reg;
  // What the switch does on the bridge before its write.
  sim::Trace before;
};

// Makes the port look as if its last operation addressed cabinet 5 and its
// register table was overwritten, so that a switch must reset both.
void AddressCabinet5AndSpoilTable(LumitrimPort& port) {
  // Setting cabinetId alone moves nothing; CabinetSlaveAddressSet derives the addresses from it,
  // here 2 * (5 + 16) = 42 on the bus. A switch that kept them would write to 42 instead of 18.
  port.cabinetId = 5;
  port.CabinetSlaveAddressSet();
  // A switch that used the table without refilling it would show up as a write to register 999.
  port.CorrectionDisplay = 999;
  port.PixelCorrectionDisplay = 999;
  port.CabinetIdDisplay = 999;
}

// Takes the steps by value, so the case's own list stays unchanged for the second call in the same
// test.
sim::Trace Then(sim::Trace first, const sim::Access& last) {
  first.push_back(last);
  return first;
}

class AllCabinetSwitch : public WallTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(AllCabinetSwitch, WritesOnAndOffToEveryCabinetAtBusAddress18) {
  const SwitchCase& c = GetParam();
  LumitrimPort port;
  AddressCabinet5AndSpoilTable(port);

  (port.*c.operation)(true);
  EXPECT_TRACE(Then(c.before, Write(18, c.reg, 1)), trace());
  EXPECT_EQ(wall().cabinet(0).reg(c.reg), 1);
  EXPECT_EQ(wall().cabinet(95).reg(c.reg), 1);

  // The off call must repeat the steps in c.before: ColorCorrection searches for the bridge and
  // reopens it on both calls.
  wall().clearTrace();
  (port.*c.operation)(false);
  EXPECT_TRACE(Then(c.before, Write(18, c.reg, 0)), trace());
  EXPECT_EQ(wall().cabinet(0).reg(c.reg), 0);
  EXPECT_EQ(wall().cabinet(95).reg(c.reg), 0);

  // Cabinet id 1000 addresses all cabinets: slave address 9, doubled to 18 on the bus.
  EXPECT_EQ(port.cabinetId, 1000);
  EXPECT_EQ(port.slaveAddress, 9);
  EXPECT_EQ(port.busAddress, 18);
}

TEST_P(AllCabinetSwitch, LeavesApplyChangesAddressedToAllCabinets) {
  LumitrimPort port;
  AddressCabinet5AndSpoilTable(port);
  (port.*GetParam().operation)(false);
  wall().clearTrace();

  // ApplyChanges works out no address itself; it writes to the one the switch left.
  port.DisplayChangesCC(true);
  EXPECT_TRACE((sim::Trace{Write(18, 388, 1), sim::Wait(70)}), trace());
}

// The first two rows share register 85 and differ only in the bridge: ColorCorrection reopens it
// before the write.
INSTANTIATE_TEST_SUITE_P(
    Table, AllCabinetSwitch,
    ::testing::Values(
        SwitchCase{"ColorCorrection", &LumitrimPort::DisplayColorCorrection, 85,
                   {Close(0), Search(0), Close(0), Open(0)}},
        SwitchCase{"ColorCorrectionModule", &LumitrimPort::DisplayColorCorrectionModule, 85, {}},
        SwitchCase{"RGBPixelCorrection", &LumitrimPort::DisplayRGBPixelCorrection, 68, {}},
        SwitchCase{"CabinetID", &LumitrimPort::DisplayCabinetID, 35, {}}),
    walltest::RowName);

using DisplaySwitches = WallTest;

TEST_F(DisplaySwitches, ColorCorrectionWithoutABridgeWritesNothing) {
  ResetWall({.bridgeAttached = false});
  LumitrimPort port;
  AddressCabinet5AndSpoilTable(port);
  port.deviceIndex = 2;

  // A search result of 255 means no bridge, so nothing is opened and deviceIndex keeps 2. The
  // address and register table are reset all the same.
  port.DisplayColorCorrection(true);
  EXPECT_TRACE((sim::Trace{Close(2), Search(255)}), trace());
  EXPECT_EQ(port.cabinetId, 1000);
  EXPECT_EQ(port.CorrectionDisplay, 85);
  EXPECT_EQ(port.deviceIndex, 2);
}

TEST_F(DisplaySwitches, ColorCorrectionTakesTheBridgeItFinds) {
  ResetWall({.bridgeIndex = 3});
  LumitrimPort port;
  port.DisplayColorCorrection(true);
  // The old index 0 is closed before the search; the index found is then closed, opened and kept.
  EXPECT_TRACE((sim::Trace{Close(0), Search(3), Close(3), Open(3), Write(18, 85, 1)}), trace());
  EXPECT_EQ(port.deviceIndex, 3);
}

TEST_F(DisplaySwitches, ApplyChangesGoesToTheCabinetAddressedLast) {
  LumitrimPort port;
  port.ReadModuleGain(5, 0, 0);
  wall().clearTrace();

  port.DisplayChangesCC(false);
  port.DisplayChangesCC(true);
  EXPECT_TRACE((sim::Trace{Write(42, 388, 0), sim::Wait(70), Write(42, 388, 1), sim::Wait(70)}), trace());
  // Writing 0 and then 1 counts as one apply.
  EXPECT_EQ(wall().cabinet(5).applyCount(), 1);
  EXPECT_EQ(wall().cabinet(4).applyCount(), 0);
  EXPECT_EQ(port.cabinetId, 5);
  EXPECT_EQ(port.busAddress, 42);
}

TEST_F(DisplaySwitches, ApplyChangesOnAFreshPortGoesToAllCabinets) {
  LumitrimPort port;
  port.DisplayChangesCC(true);
  EXPECT_TRACE((sim::Trace{Write(18, 388, 1), sim::Wait(70)}), trace());
}

}  // namespace
