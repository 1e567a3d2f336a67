// The seeded faults as a host lists and clears them: every kind set is
// listed in order, and clearing them all gives a wall that works again.

#include <gtest/gtest.h>

#include "sim/CabinetRegisters.h"
#include "tests/sim/BridgeCalls.h"
#include "tests/support/WallFixture.h"

namespace {

using namespace simtest;
namespace reg = sim::reg;
using transport::kEepromLowerBus;

class FaultsTest : public walltest::WallTest {
 protected:
  // The base set-up has to run first; the wall is then reset to six cabinets so that cabinets 1
  // and 4, silenced below, exist.
  void SetUp() override {
    WallTest::SetUp();
    ResetWall({.cabinetCount = 6});
  }

  // Read faults, lost writes and silent cabinets are each set highest first, so the ascending
  // lists expected later cannot come from the order of the calls.
  void InjectEveryKind() {
    wall().injectEepromReadFault(9, 0x40);
    wall().injectEepromReadFault(3, 0x01);
    wall().injectEepromLostWrite(0x1FFFF);
    wall().injectEepromLostWrite(2);
    wall().injectGammaLoss(2, 100);
    wall().injectEepromNoise(8, 0.25);
    wall().setCabinetPresent(4, false);
    wall().setCabinetPresent(1, false);
  }
};

TEST_F(FaultsTest, AFreshWallHasNone) {
  EXPECT_EQ(wall().faults(), sim::Faults{});
  EXPECT_FALSE(wall().faults().any());
}

TEST_F(FaultsTest, ListsEveryKindSetInAscendingOrder) {
  InjectEveryKind();

  const sim::Faults expected{.eepromReadFaults = {{3, 0x01}, {9, 0x40}},
                             .eepromLostWrites = {2, 0x1FFFF},
                             .gammaLossUploads = 2,
                             .gammaLossIndex = 100,
                             .eepromNoise = 0.25,
                             .eepromNoiseSeed = 8,
                             .silentCabinets = {1, 4}};
  EXPECT_EQ(wall().faults(), expected);
  EXPECT_TRUE(wall().faults().any());
}

TEST_F(FaultsTest, ClearingThemAllGivesAWallThatWorksAgain) {
  InjectEveryKind();

  wall().clearFaults();

  EXPECT_EQ(wall().faults(), sim::Faults{});
  // Bytes 2 to 5 cover the lost write at 2 and the read fault at 3; the read from 8 covers the
  // fault at 9.
  WriteWords(kEepromLowerBus, 2, {0x1234, 0x5678});
  EXPECT_EQ(ReadBytes(kEepromLowerBus, 2, 4), (std::vector<int>{0x12, 0x34, 0x56, 0x78}));
  EXPECT_EQ(ReadBytes(kEepromLowerBus, 8, 2), (std::vector<int>{0xFF, 0xFF}));
  WriteWord(CabinetBus(0), reg::LutLoadSelect, 8);
  // The 200 values run past index 100, so a gamma loss still set would leave a count of 199.
  WriteWords(CabinetBus(0), reg::DeviceGammaRed, std::vector<int>(200, 1));
  EXPECT_EQ(ReadWord(CabinetBus(0), reg::LutCount), 200);
  // Cabinet 4 had been silenced and must answer again.
  EXPECT_EQ(ReadWord(CabinetBus(4), reg::EnableStatus), 1);
}

TEST_F(FaultsTest, ACopyOfTheWallKeepsItsFaultsWhenTheWallClearsIts) {
  InjectEveryKind();
  const sim::Faults set = wall().faults();
  // Copied while the faults are set, so a list shared between the two walls would show up empty
  // after the clear.
  const sim::Wall copy = wall();

  wall().clearFaults();

  EXPECT_EQ(copy.faults(), set);
}

TEST_F(FaultsTest, GammaLossBeyondWhatAnUploadCanCountIsNotSet) {
  // An index out of range drops the whole request: the upload count of 1 is not kept either, and
  // the faults equal a fresh set.
  wall().injectGammaLoss(1, 0x10000);
  wall().injectGammaLoss(1, -1);
  EXPECT_EQ(wall().faults(), sim::Faults{});
}

}  // namespace
