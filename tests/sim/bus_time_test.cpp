// The bus's own time: what each transfer takes on the wall's clock, and the
// devices that stay busy in the cycles some writes start.

#include <gtest/gtest.h>

#include <functional>

#include "platform/Clock.h"
#include "sim/CabinetRegisters.h"
#include "tests/sim/BridgeCalls.h"
#include "tests/support/WallFixture.h"

namespace {

using namespace simtest;
using transport::kAllCabinetsBus;
using transport::kEepromLowerBus;

constexpr int kFreeRegister = 200;  // a register the model gives no meaning

class BusTimeTest : public walltest::WallTest {};

struct TransferCase {
  const char* name;
  sim::BusTiming timing;
  std::function<void()> transfer;
  long long busNs;
};

class TransferTimeTest : public BusTimeTest, public ::testing::WithParamInterface<TransferCase> {};

// 1 ms per transfer and 90 us per byte at 100 kHz; a word write carries
// 5 bytes, a word read 6, a 128-word block 3 + 256, a 128-byte read 4 + 128.
TEST_P(TransferTimeTest, TakesTheFixedCostAndNineBitTimesPerByte) {
  ResetWall({.cabinetCount = 2, .bus = GetParam().timing});
  const long long virtualBefore = platform::VirtualElapsed();

  GetParam().transfer();

  ASSERT_EQ(trace().size(), 1u);
  EXPECT_EQ(trace()[0].at, 0);
  EXPECT_EQ(trace()[0].busNs, GetParam().busNs);
  EXPECT_EQ(wall().clockNs(), GetParam().busNs);
  EXPECT_EQ(wall().busFigures().busNs, GetParam().busNs);
  EXPECT_EQ(platform::VirtualElapsed() - virtualBefore, GetParam().busNs / 1'000'000);
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, TransferTimeTest,
    ::testing::Values(
        TransferCase{"WordWrite", {}, [] { WriteWord(CabinetBus(0), kFreeRegister, 7); }, 1'450'000},
        TransferCase{"WordRead", {}, [] { ReadWord(CabinetBus(0), kFreeRegister); }, 1'540'000},
        TransferCase{"EepromBlockWrite", {}, [] { WriteWords(kEepromLowerBus, 0, std::vector<int>(128, 1)); },
                     24'310'000},
        TransferCase{"EepromBlockRead", {}, [] { ReadBytes(kEepromLowerBus, 0, 128); }, 12'880'000},
        TransferCase{"FastModeHalfMsBridge", {.transferMs = 0.5, .busKhz = 400},
                     [] { WriteWord(kAllCabinetsBus, kFreeRegister, 7); }, 612'500},
        TransferCase{"NoFixedCost", {.transferMs = 0, .busKhz = 100},
                     [] { ReadWord(kAllCabinetsBus, kFreeRegister); }, 540'000}),
    walltest::RowName);

// Waits run on the same clock: the figures span the first transfer's start
// to the last one's end, the wait between them included.
TEST_F(BusTimeTest, WaitsAndTransfersShareTheWallsClock) {
  WriteWord(CabinetBus(0), kFreeRegister, 1);
  platform::Wait(75);
  ReadWord(CabinetBus(0), kFreeRegister);

  EXPECT_EQ(trace()[2].at, 1'450'000 + 75'000'000);
  EXPECT_EQ(wall().busFigures().busNs, 1'450'000 + 1'540'000);
  EXPECT_EQ(wall().busFigures().firstStartNs, 0);
  EXPECT_EQ(wall().busFigures().lastEndNs, 1'450'000 + 75'000'000 + 1'540'000);
  EXPECT_EQ(platform::VirtualElapsed(), 77);  // 77.99 ms; the rest is carried to the next transfer
}

TEST_F(BusTimeTest, NoTimeWithoutAnOpenDevice) {
  CloseDevices(0);
  wall().clearTrace();
  WriteWord(CabinetBus(0), kFreeRegister, 1);
  EXPECT_EQ(wall().clockNs(), 0);
  EXPECT_EQ(wall().busFigures().firstStartNs, -1);
}

struct BusyCase {
  const char* name;
  int reg;
  int before;  // the register's value ahead of the write
  int value;
  int busyMs;  // 0: the write starts no cycle
};

class BusyCycleTest : public BusTimeTest, public ::testing::WithParamInterface<BusyCase> {
 protected:
  void SetUp() override {
    BusTimeTest::SetUp();
    ResetWall({.cabinetCount = 2, .busyCycles = true});
  }
  void StartCycle() {
    wall().cabinet(0).setReg(GetParam().reg, static_cast<std::uint16_t>(GetParam().before));
    WriteWord(CabinetBus(0), GetParam().reg, GetParam().value);
  }
};

// A write 1 ms before the cycle ends is lost and counted; one at its end
// lands. Writes that start no cycle leave the cabinet free at once.
TEST_P(BusyCycleTest, AWriteInTheCycleIsLostAndCounted) {
  const BusyCase& c = GetParam();
  StartCycle();
  platform::Wait(c.busyMs > 0 ? c.busyMs - 1 : 0);
  WriteWord(CabinetBus(0), kFreeRegister, 1);

  const bool busy = c.busyMs > 0;
  EXPECT_EQ(wall().cabinet(0).reg(kFreeRegister), busy ? 0 : 1);
  EXPECT_EQ(wall().busyAccesses(), busy ? 1 : 0);
  EXPECT_EQ(trace().back().busy, busy);
  EXPECT_EQ(sim::Format(trace().back()), "write 0x20:200 = 1" + std::string(busy ? " busy" : ""));

  if (!busy) return;
  wall().cabinet(0).setReg(c.reg, static_cast<std::uint16_t>(c.before));
  platform::Wait(c.busyMs);
  StartCycle();
  platform::Wait(c.busyMs);
  WriteWord(CabinetBus(0), kFreeRegister, 2);
  EXPECT_EQ(wall().cabinet(0).reg(kFreeRegister), 2);
  EXPECT_EQ(wall().busyAccesses(), 1);
}

INSTANTIATE_TEST_SUITE_P(Table, BusyCycleTest,
                         ::testing::Values(BusyCase{"GainStoreRisingEdge", 304, 0, 1, 75},
                                           BusyCase{"GainStoreFallingEdge", 304, 1, 0, 0},
                                           BusyCase{"GainStoreHeldHigh", 304, 1, 1, 0},
                                           BusyCase{"RecordStoreRisingEdge", 320, 0, 1, 80},
                                           BusyCase{"RecordStoreFallingEdge", 320, 1, 0, 0},
                                           BusyCase{"ApplyChangesLow", 388, 1, 0, 70},
                                           BusyCase{"ApplyChangesHigh", 388, 0, 1, 70},
                                           BusyCase{"FlashCommand", 147, 0, 2, 0},
                                           BusyCase{"PageSelect", 141, 0, 6, 0}),
                         walltest::RowName);

// A busy cabinet does not answer: the reply is left as the caller filled it.
TEST_F(BusTimeTest, AReadOfABusyCabinetLeavesTheReplyUntouched) {
  ResetWall({.cabinetCount = 2, .busyCycles = true});
  wall().cabinet(0).setReg(kFreeRegister, 0x1234);
  WriteWord(CabinetBus(0), sim::reg::ApplyChanges, 1);

  const Reply reply = ReadReply(CabinetBus(0), kFreeRegister, 0x77);

  Reply untouched;
  untouched.fill(0x77);
  EXPECT_EQ(reply, untouched);
  EXPECT_EQ(sim::Format(trace().back()), "read 0x20:200 -> none busy");
  EXPECT_EQ(wall().busyAccesses(), 1);
}

// At the all-cabinets address a busy cabinet misses the write and leaves
// the open-drain read to the others; the transfer counts once.
TEST_F(BusTimeTest, AllCabinetsAddressMeetsTheBusyCabinetOnly) {
  ResetWall({.cabinetCount = 3, .busyCycles = true});
  wall().cabinet(1).setReg(kFreeRegister, 0x0F0F);  // would pull the read's bits low
  WriteWord(CabinetBus(1), sim::reg::GainStoreStrobe, 1);

  WriteWord(kAllCabinetsBus, kFreeRegister + 1, 5);
  for (int id : {0, 2}) wall().cabinet(id).setReg(kFreeRegister, 0xFFFF);
  const int read = ReadWord(kAllCabinetsBus, kFreeRegister);

  EXPECT_EQ(wall().cabinet(0).reg(kFreeRegister + 1), 5);
  EXPECT_EQ(wall().cabinet(1).reg(kFreeRegister + 1), 0);
  EXPECT_EQ(wall().cabinet(2).reg(kFreeRegister + 1), 5);
  EXPECT_EQ(read, 0xFFFF);
  EXPECT_EQ(wall().busyAccesses(), 2);
}

// An ApplyChanges write to all cabinets makes every one busy.
TEST_F(BusTimeTest, AllCabinetsWriteMakesEveryCabinetBusy) {
  ResetWall({.cabinetCount = 3, .busyCycles = true});
  WriteWord(kAllCabinetsBus, sim::reg::ApplyChanges, 1);
  for (int id = 0; id < 3; ++id) WriteWord(CabinetBus(id), kFreeRegister, 1);
  platform::Wait(70);
  WriteWord(CabinetBus(2), kFreeRegister, 2);

  EXPECT_EQ(wall().busyAccesses(), 3);
  EXPECT_EQ(wall().cabinet(2).reg(kFreeRegister), 2);
}

// The EEPROM in its write cycle takes no block and answers no read; 10 ms
// after the block it does.
TEST_F(BusTimeTest, EepromInItsWriteCycleIgnoresTransfers) {
  ResetWall({.cabinetCount = 1, .busyCycles = true});
  WriteWords(kEepromLowerBus, 0, {0x1234});
  WriteWords(kEepromLowerBus, 2, {0x5678});
  const std::vector<int> early = ReadBytes(kEepromLowerBus, 0, 4);
  platform::Wait(10);
  const std::vector<int> late = ReadBytes(kEepromLowerBus, 0, 4);

  EXPECT_EQ(early, (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(late, (std::vector<int>{0x12, 0x34, 0xFF, 0xFF}));
  EXPECT_EQ(wall().busyAccesses(), 2);
  EXPECT_EQ(sim::Format(trace()[2]), "rblock 0xA0:0 x4 -> none busy");
}

// Without busy cycles every transfer is taken at once.
TEST_F(BusTimeTest, WithoutBusyCyclesEveryWriteLands) {
  WriteWord(CabinetBus(0), sim::reg::GainStoreStrobe, 1);
  WriteWord(CabinetBus(0), kFreeRegister, 1);
  EXPECT_EQ(wall().cabinet(0).reg(kFreeRegister), 1);
  EXPECT_EQ(wall().busyAccesses(), 0);
}

TEST_F(BusTimeTest, StateFileKeepsTheTimingTheCycleSwitchAndTheCount) {
  ResetWall({.cabinetCount = 1, .bus = {.transferMs = 0.25, .busKhz = 400}, .busyCycles = true});
  WriteWord(CabinetBus(0), sim::reg::ApplyChanges, 1);
  WriteWord(CabinetBus(0), kFreeRegister, 1);
  const std::string text = wall().stateText();
  EXPECT_NE(text.find("\nbus 0.25 400 1 1\n"), std::string::npos);

  sim::Wall loaded;
  ASSERT_TRUE(loaded.loadStateText(text));
  EXPECT_EQ(loaded.settings().bus, (sim::BusTiming{.transferMs = 0.25, .busKhz = 400}));
  EXPECT_TRUE(loaded.settings().busyCycles);
  EXPECT_EQ(loaded.busyAccesses(), 1);
  EXPECT_EQ(loaded.stateText(), text);
}

// A file from before the bus was timed loads with the defaults.
TEST_F(BusTimeTest, StateFileWithoutABusLineLoadsWithTheDefaults) {
  ResetWall({.cabinetCount = 1, .bus = {.transferMs = 3, .busKhz = 50}, .busyCycles = true});
  std::string text = wall().stateText();
  const std::size_t line = text.find("\nbus ");
  ASSERT_NE(line, std::string::npos);
  text.erase(line + 1, text.find('\n', line + 1) - line);

  sim::Wall loaded;
  ASSERT_TRUE(loaded.loadStateText(text));
  EXPECT_EQ(loaded.settings().bus, sim::BusTiming{});
  EXPECT_FALSE(loaded.settings().busyCycles);
  EXPECT_EQ(loaded.busyAccesses(), 0);
}

struct BadBusLine {
  const char* name;
  const char* line;
};

class BadBusLineTest : public BusTimeTest, public ::testing::WithParamInterface<BadBusLine> {};

TEST_P(BadBusLineTest, IsRefused) {
  ResetWall({.cabinetCount = 1});
  std::string text = wall().stateText();
  const std::size_t line = text.find("\nbus ");
  text.replace(line + 1, text.find('\n', line + 1) - line - 1, GetParam().line);
  sim::Wall loaded;
  EXPECT_FALSE(loaded.loadStateText(text));
}

INSTANTIATE_TEST_SUITE_P(Lines, BadBusLineTest,
                         ::testing::Values(BadBusLine{"NegativeCost", "bus -1 100 0 0"},
                                           BadBusLine{"ZeroKhz", "bus 1 0 0 0"},
                                           BadBusLine{"TooFast", "bus 1 3401 0 0"},
                                           BadBusLine{"SwitchNotAFlag", "bus 1 100 2 0"},
                                           BadBusLine{"NegativeCount", "bus 1 100 0 -1"},
                                           BadBusLine{"FieldMissing", "bus 1 100 0"}),
                         walltest::RowName);

}  // namespace
