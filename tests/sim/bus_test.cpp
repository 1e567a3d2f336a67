// Which device answers a bridge call: the bridge device's life, the cabinet
// addresses, the open-drain read at the all-cabinets address.

#include <gtest/gtest.h>

#include "sim/CabinetRegisters.h"
#include "tests/sim/BridgeCalls.h"
#include "tests/support/WallFixture.h"

namespace {

using namespace simtest;
using sim::Close;
using sim::Open;
using sim::Read;
using sim::Search;
using sim::Write;
using transport::kAllCabinetsBus;

// Makes raw bridge calls against the simulated wall and checks which device takes each one, what
// comes back and what the trace records. The tests that open nothing themselves rely on the wall
// starting with its bridge open at index 0. Cabinet state is set and inspected directly through
// wall(), which adds nothing to the trace, while the calls themselves are traced even when they
// reach no device. Word calls go to cabinets and block calls at the EEPROM addresses go to the
// EEPROM, so the kind of call matters as much as the address.
constexpr int kFreeRegister = 200;  // a register the model gives no meaning

class BusTest : public walltest::WallTest {};

// One bridge setup with the expected result of the search, of opening the index found, and of the
// device open after that, where -1 means none.
struct BridgeCase {
  const char* name;
  sim::WallSettings settings;
  int searchResult;
  int openResult;
  int openDevice;
};

class BridgeLifeTest : public BusTest, public ::testing::WithParamInterface<BridgeCase> {};

TEST_P(BridgeLifeTest, SearchOpensTheFoundDeviceAndCloseReleasesIt) {
  const BridgeCase& c = GetParam();
  wall().reset(c.settings);

  const int found = EnumerateSMSCUSB2IIC(transport::kSearchBridges);
  const int opened = EnumerateSMSCUSB2IIC(found);
  // Has to be read before the closes, which set the open device back to -1.
  const int openAfterwards = wall().openDevice();
  CloseDevices(found);
  CloseDevices(found);  // harmless a second time

  EXPECT_EQ(found, c.searchResult);
  EXPECT_EQ(opened, c.openResult);
  EXPECT_EQ(openAfterwards, c.openDevice);
  EXPECT_EQ(wall().openDevice(), -1);
  EXPECT_TRACE((sim::Trace{Search(found), Open(found), Close(found), Close(found)}), trace());
}

// In the NoBridge row the search gives 255, and opening 255 then returns 0 and leaves no device
// open.
INSTANTIATE_TEST_SUITE_P(Bridges, BridgeLifeTest,
                         ::testing::Values(BridgeCase{"DefaultIndex0", {}, 0, 1, 0},
                                           BridgeCase{"Index3", {.bridgeIndex = 3}, 3, 1, 3},
                                           BridgeCase{"NoBridge", {.bridgeAttached = false}, 255, 0, -1}),
                         walltest::RowName);

TEST_F(BusTest, OpeningAnotherIndexFails) {
  // Closes the device that is open from the start; otherwise the -1 expected below could not show
  // that opening index 4 failed.
  CloseDevices(0);
  EXPECT_EQ(EnumerateSMSCUSB2IIC(4), 0);
  EXPECT_EQ(wall().openDevice(), -1);
}

TEST_F(BusTest, ClosedDeviceReachesNothingButIsTraced) {
  // Sets the register directly while the device is still open, so that a 7 at the end proves the
  // bridge write of 9 did not land.
  wall().cabinet(0).setReg(kFreeRegister, 7);
  CloseDevices(0);
  int words[1] = {0x1234};

  WriteWord(CabinetBus(0), kFreeRegister, 9);
  const Reply reply = ReadReply(CabinetBus(0), kFreeRegister);
  SetFPGAW(transport::kEepromLowerBus, 0, words, 1);

  EXPECT_EQ(wall().cabinet(0).reg(kFreeRegister), 7);
  // ReadReply starts from a buffer of zeros, so an all-zero reply means that nothing was written
  // into it.
  EXPECT_EQ(reply, Reply{});
  EXPECT_EQ(wall().eeprom()[0], 0xFF);
  EXPECT_TRACE((sim::Trace{Close(0), Write(CabinetBus(0), kFreeRegister, 9),
                           Read(CabinetBus(0), kFreeRegister, sim::kNoAnswer),
                           sim::WriteBlock(transport::kEepromLowerBus, 0, {0x1234})}),
               trace());
}

TEST_F(BusTest, DetachedBridgeReachesNothing) {
  wall().setBridgeAttached(false);
  WriteWord(kAllCabinetsBus, kFreeRegister, 9);
  EXPECT_EQ(wall().cabinet(0).reg(kFreeRegister), 0);
}

TEST_F(BusTest, WordWriteAtAllCabinetsReachesEveryPresentCabinet) {
  wall().setCabinetPresent(10, false);
  WriteWord(kAllCabinetsBus, kFreeRegister, 0x1234);
  for (int id = 0; id < wall().cabinetCount(); ++id) {
    // The registers of an absent cabinet can still be inspected; cabinet 10 keeps its 0 because
    // the write passed it by.
    EXPECT_EQ(wall().cabinet(id).reg(kFreeRegister), id == 10 ? 0 : 0x1234) << "cabinet " << id;
  }
}

TEST_F(BusTest, WordWriteAtCabinetAddressReachesThatCabinetAlone) {
  // 258 is 0x0102, two different bytes, so a swapped order would store 513 instead.
  WriteWord(CabinetBus(5), kFreeRegister, 258);
  EXPECT_EQ(wall().cabinet(5).reg(kFreeRegister), 258);
  EXPECT_EQ(wall().cabinet(4).reg(kFreeRegister), 0);
  EXPECT_EQ(wall().cabinet(6).reg(kFreeRegister), 0);
  EXPECT_TRACE((sim::Trace{Write(CabinetBus(5), kFreeRegister, 258)}), trace());
}

TEST_F(BusTest, WriteOfAnotherLengthIsTracedAndChangesNothing) {
  unsigned char bytes[3] = {1, 2, 3};
  SetFPGA(CabinetBus(0), kFreeRegister, bytes, 3);
  SetFPGA(CabinetBus(0), kFreeRegister, bytes, 1);

  EXPECT_EQ(wall().cabinet(0).reg(kFreeRegister), 0);
  // A length other than two bytes is recorded with its real length and raw bytes, and with 0 in
  // the value field, instead of as a decoded word.
  const sim::Access three{sim::AccessKind::WriteWord, CabinetBus(0), kFreeRegister, 0, 3, {1, 2, 3}};
  const sim::Access one{sim::AccessKind::WriteWord, CabinetBus(0), kFreeRegister, 0, 1, {1}};
  EXPECT_TRACE((sim::Trace{three, one}), trace());
}

TEST_F(BusTest, ReadAtAllCabinetsIsTheAndOfThePresentReplies) {
  ResetWall({.cabinetCount = 3});
  wall().cabinet(0).setReg(kFreeRegister, 0xF0FF);
  wall().cabinet(1).setReg(kFreeRegister, 0x0FFF);
  wall().cabinet(2).setReg(kFreeRegister, 0x0000);
  // Cabinet 2 holds 0, which would pull the whole result to 0 if an absent cabinet took part.
  // Without it the reply is 0xF0FF & 0x0FFF = 0x00FF.
  wall().setCabinetPresent(2, false);

  const Reply reply = ReadReply(kAllCabinetsBus, kFreeRegister);

  EXPECT_EQ(reply[0], 0x00);
  EXPECT_EQ(reply[1], 0xFF);
  EXPECT_TRACE((sim::Trace{Read(kAllCabinetsBus, kFreeRegister, 0x00FF)}), trace());
}

TEST_F(BusTest, ReplyBeyondTheValueIsFilledWithTheUnusedPattern) {
  wall().cabinet(0).setReg(kFreeRegister, 0x3FFF);
  const Reply reply = ReadReply(CabinetBus(0), kFreeRegister);
  EXPECT_EQ(reply[0], 0x3F);
  EXPECT_EQ(reply[1], 0xFF);
  // The buffer was zeroed before the call, so the fill pattern shows that an answered read writes
  // the whole reply and not just the two value bytes.
  for (std::size_t i = 2; i < reply.size(); ++i) EXPECT_EQ(reply[i], sim::kUnusedFill) << "byte " << i;
}

// A wall and an address at which no device answers; allMissing takes every cabinet of that wall
// away before the read.
struct SilentCase {
  const char* name;
  int cabinetCount;
  bool allMissing;
  int bus;
};

class SilentReadTest : public BusTest, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentReadTest, LeavesTheReplyUntouched) {
  const SilentCase& c = GetParam();
  ResetWall({.cabinetCount = c.cabinetCount});
  // The test of allMissing sits in the loop condition, so the loop body does not run at all for
  // rows that keep their cabinets.
  for (int id = 0; c.allMissing && id < c.cabinetCount; ++id) wall().setCabinetPresent(id, false);

  // Starts from 0x5A instead of 0, so that a reply which was cleared can be told from one which
  // was left alone.
  const Reply reply = ReadReply(c.bus, sim::reg::EnableStatus, 0x5A);

  Reply untouched;
  untouched.fill(0x5A);
  EXPECT_EQ(reply, untouched);
  EXPECT_TRACE((sim::Trace{Read(c.bus, sim::reg::EnableStatus, sim::kNoAnswer)}), trace());
}

// A wall of 4 has cabinets 0 to 3, so CabinetBus(4) is the first address past it. Slave 15 lies
// just below cabinet 0: cabinet 64 has slave 0x50, which is 80, and that puts cabinet 0 at 16. The
// odd address is one above that of a present cabinet.
INSTANTIATE_TEST_SUITE_P(
    NobodyAnswers, SilentReadTest,
    ::testing::Values(SilentCase{"AllCabinetsMissing", 4, true, kAllCabinetsBus},
                      SilentCase{"EmptyWall", 0, false, kAllCabinetsBus},
                      SilentCase{"MissingCabinet", 4, true, CabinetBus(2)},
                      SilentCase{"BeyondTheWall", 4, false, CabinetBus(4)},
                      SilentCase{"BelowTheCabinets", 4, false, transport::BusAddressOfSlave(15)},
                      SilentCase{"OddBusAddress", 4, false, CabinetBus(0) + 1}),
    walltest::RowName);

// Slaves 0x50 and 0x51 are both the EEPROM halves and cabinets 64 and 65:
// word calls reach the cabinets, block calls the EEPROM.
TEST_F(BusTest, WordCallsAtTheEepromAddressesReachCabinets64And65) {
  WriteWord(transport::kEepromLowerBus, kFreeRegister, 64);
  WriteWord(transport::kEepromUpperBus, kFreeRegister, 65);
  // Same address as the first word write, but a block call: it puts 0x12, the high byte, into
  // EEPROM byte 0 and leaves the 64 in cabinet 64.
  WriteWords(transport::kEepromLowerBus, 0, {0x1234});

  EXPECT_EQ(wall().cabinet(64).reg(kFreeRegister), 64);
  EXPECT_EQ(wall().cabinet(65).reg(kFreeRegister), 65);
  EXPECT_EQ(wall().eeprom()[0], 0x12);
  EXPECT_EQ(ReadWord(transport::kEepromUpperBus, kFreeRegister), 65);
}

TEST_F(BusTest, EnableStatusReadsOneUntilSetOtherwise) {
  EXPECT_EQ(ReadWord(kAllCabinetsBus, sim::reg::EnableStatus), 1);
  WriteWord(CabinetBus(7), sim::reg::EnableStatus, 0);
  EXPECT_EQ(ReadWord(CabinetBus(7), sim::reg::EnableStatus), 0);
  // One cabinet at 0 is enough to bring the shared read to 0, because the replies are ANDed
  // together.
  EXPECT_EQ(ReadWord(kAllCabinetsBus, sim::reg::EnableStatus), 0);
}

TEST_F(BusTest, BlockWriteToARegisterStreamsEachWordToIt) {
  WriteWords(CabinetBus(1), kFreeRegister, {1, 2, 0x10003});
  // The words go one after another to the same register instead of to successive ones, so the last
  // one stays. 0x10003 is cut to 16 bits and leaves 3.
  EXPECT_EQ(wall().cabinet(1).reg(kFreeRegister), 3);
  EXPECT_TRACE((sim::Trace{sim::WriteBlock(CabinetBus(1), kFreeRegister, {1, 2, 3})}), trace());
}

TEST_F(BusTest, BlockReadFromACabinetGetsNoAnswer) {
  unsigned char reply[4] = {9, 9, 9, 9};
  GetFPGAW(CabinetBus(0), 0, reply, 4);
  EXPECT_EQ(reply[0], 9);
  EXPECT_EQ(reply[3], 9);
  // The trace keeps the requested length of 4 but no data, since nothing answered.
  const sim::Access none{sim::AccessKind::ReadBlock, CabinetBus(0), 0, sim::kNoAnswer, 4, {}};
  EXPECT_TRACE((sim::Trace{none}), trace());
}

TEST_F(BusTest, RegisterBeyondSixteenBitsReachesNothing) {
  WriteWord(CabinetBus(0), sim::kRegisterCount, 5);
  EXPECT_EQ(ReadReply(CabinetBus(0), sim::kRegisterCount, 0x5A)[0], 0x5A);
  // kRegisterCount is one past the last register. A number that wrapped around would land in
  // register 0, so that register must still hold 0.
  EXPECT_EQ(wall().cabinet(0).reg(0), 0);
}

}  // namespace
