// The correction port itself: its layout and defaults, cabinet addressing,
// opening the bridge and the raw register write.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <limits>

#include "lumitrim/LumitrimPort.h"
#include "tests/support/WallFixture.h"

namespace {

using sim::Close;
using sim::Open;
using sim::Search;
using sim::Write;
using walltest::WallTest;

using PortTest = WallTest;

// The 61 ints take 244 bytes and the 16-byte buffer brings the size to 260, so no byte is padding.
// The memcmp checks on whole ports depend on that. A field added, removed or moved shifts the
// offsets listed here.
TEST(PortLayout, IsAPlainValueOf61IntsAndTheSerialBuffer) {
  static_assert(sizeof(LumitrimPort) == 260);
  static_assert(std::is_standard_layout_v<LumitrimPort>);
  EXPECT_EQ(offsetof(LumitrimPort, failCode), 0u);
  EXPECT_EQ(offsetof(LumitrimPort, EnableStatus), 2 * sizeof(int));
  EXPECT_EQ(offsetof(LumitrimPort, PcNumberRead), 49 * sizeof(int));
  EXPECT_EQ(offsetof(LumitrimPort, cabinetId), 50 * sizeof(int));
  EXPECT_EQ(offsetof(LumitrimPort, deviceIndex), 60 * sizeof(int));
  EXPECT_EQ(offsetof(LumitrimPort, serialBuffer), 61 * sizeof(int));
}

TEST(PortDefaults, HoldTheRegisterTableAndAddressAllCabinets) {
  const LumitrimPort port;
  // Register numbers in table order, positions 2 to 49.
  const int expected[48] = {19,  36,  37,  38,  39,  40,  41,  42,  43,  68,  82,  4,
                            35,  85,  147, 141, 304, 86,  87,  88,  89,  90,  91,  92,
                            93,  94,  326, 327, 328, 329, 330, 331, 332, 333, 320, 321,
                            336, 337, 342, 343, 344, 345, 346, 347, 348, 349, 352, 353};
  // Compares 48 consecutive ints starting at EnableStatus, position 2, so the last one is
  // PcNumberRead at position 49. One memcmp thus checks both the values and their order.
  EXPECT_EQ(0, std::memcmp(&port.EnableStatus, expected, sizeof expected));
  EXPECT_EQ(port.failCode, 0);
  EXPECT_EQ(port.doneCode, 1);
  EXPECT_EQ(port.deviceIndex, 0);
  for (int field : {port.moduleNo, port.moduleGainRed, port.moduleGainGreen, port.moduleGainBlue,
                    port.cabinetGainRed, port.cabinetGainGreen, port.cabinetGainBlue}) {
    EXPECT_EQ(field, 0);
  }
  // Id 1000 addresses all cabinets, with slave address 9 and twice that, 18, on the bus. The three
  // defaults already agree, so a new port can send before CabinetSlaveAddressSet has run.
  EXPECT_EQ(port.cabinetId, 1000);
  EXPECT_EQ(port.slaveAddress, 9);
  EXPECT_EQ(port.busAddress, 18);
  for (char c : port.serialBuffer) EXPECT_EQ(c, '\0');
}

// Matrix8, register 94, is the 26th entry and the last one restored. The serial and PC registers
// after it keep whatever was assigned, here 3 and 4, so the call is no full reset.
TEST(PortDefaults, RegistryAddressMapRestoresOnlyTheFirst26Entries) {
  LumitrimPort port;
  port.PageSelect = 1;
  port.Matrix8 = 2;
  port.SerialWrite0 = 3;
  port.PcNumberRead = 4;
  port.RegistryAddressMap();
  EXPECT_EQ(port.PageSelect, 141);
  EXPECT_EQ(port.Matrix8, 94);
  EXPECT_EQ(port.SerialWrite0, 3);
  EXPECT_EQ(port.PcNumberRead, 4);
}

struct AddressCase {
  int cabinetId;
  int slave;
  int bus;
};

void PrintTo(const AddressCase& c, std::ostream* out) { *out << "cabinet " << c.cabinetId; }

class Addressing : public ::testing::TestWithParam<AddressCase> {};

TEST_P(Addressing, CabinetIdGivesSlaveAndBusAddress) {
  LumitrimPort port;
  port.cabinetId = GetParam().cabinetId;
  port.CabinetSlaveAddressSet();
  EXPECT_EQ(port.slaveAddress, GetParam().slave);
  EXPECT_EQ(port.busAddress, GetParam().bus);
}

// From -16 to 111 the slave address is the id plus 16, and the bus address is twice the slave: 95
// gives 111 and 222. Id 1000 is the exception, and its neighbours 999 and 1001 show that only the
// exact value counts. Other ids end at 127 and 254. The two int limits catch arithmetic that would
// overflow before the range is checked.
INSTANTIATE_TEST_SUITE_P(Table, Addressing,
                         ::testing::Values(AddressCase{1000, 9, 18}, AddressCase{0, 16, 32},
                                           AddressCase{95, 111, 222}, AddressCase{111, 127, 254},
                                           AddressCase{112, 127, 254}, AddressCase{999, 127, 254},
                                           AddressCase{1001, 127, 254}, AddressCase{-16, 0, 0},
                                           AddressCase{-17, 127, 254},
                                           AddressCase{std::numeric_limits<int>::max(), 127, 254},
                                           AddressCase{std::numeric_limits<int>::min(), 127, 254}),
                         [](const auto& info) {
                           // A test name cannot hold a minus sign, so it becomes a word. The id is
                           // widened before negation because the negative of the lowest int does
                           // not fit an int.
                           const int id = info.param.cabinetId;
                           return (id < 0 ? "minus" : "cabinet") + std::to_string(id < 0 ? -(long long)id : id);
                         });

// Cabinet 5 has slave 21 and bus 42. A value is cut to 16 bits before it is sent: 258 + 0x10000
// leaves 258, and 0x12345 leaves 0x2345.
TEST_F(PortTest, SendCabinetDataWritesTheLow16BitsAtTheCurrentAddress) {
  LumitrimPort port;
  port.cabinetId = 5;
  port.CabinetSlaveAddressSet();
  port.SendCabinetData(388, 258 + 0x10000);
  port.SendCabinetData(141, 0x12345);
  EXPECT_TRACE((sim::Trace{Write(42, 388, 258), Write(42, 141, 0x2345)}), trace());
  EXPECT_EQ(wall().cabinet(5).reg(141), 0x2345);
  EXPECT_EQ(wall().cabinet(4).reg(141), 0);
}

TEST_F(PortTest, SendCabinetDataOnAFreshPortGoesToAllCabinets) {
  LumitrimPort port;
  port.SendCabinetData(35, 1);
  EXPECT_TRACE((sim::Trace{Write(18, 35, 1)}), trace());
}

// The found device is closed before it is opened, and the trace must match in that order. Cabinet
// 7 is given up for 1000, so a caller has to choose its cabinet again after connecting.
TEST_F(PortTest, ConnectUsbClosesDeviceZeroSearchesAndOpensTheFoundDevice) {
  ResetWall({.bridgeIndex = 3});
  LumitrimPort port;
  port.cabinetId = 7;
  port.ConnectUSB();
  EXPECT_TRACE((sim::Trace{Close(0), Search(3), Close(3), Open(3)}), trace());
  EXPECT_EQ(port.deviceIndex, 3);
  EXPECT_EQ(port.cabinetId, 1000);
  EXPECT_EQ(wall().openDevice(), 3);
}

// The search reports 255 when it finds no bridge, and no Open follows. The old index 4 plays no
// part: the first Close goes to 0, and deviceIndex ends at 0.
TEST_F(PortTest, ConnectUsbWithoutABridgeWaitsThreeSeconds) {
  ResetWall({.bridgeAttached = false});
  LumitrimPort port;
  port.cabinetId = 7;
  port.deviceIndex = 4;
  port.ConnectUSB();
  EXPECT_TRACE((sim::Trace{Close(0), Search(255), sim::Wait(3000)}), trace());
  EXPECT_EQ(port.deviceIndex, 0);
  EXPECT_EQ(port.cabinetId, 1000);
}

// Unlike ConnectUSB, the check first closes the index the port already holds, 6, and not index 0.
TEST_F(PortTest, ConnectionCheckReopensFromTheLastDeviceIndex) {
  ResetWall({.bridgeIndex = 2});
  LumitrimPort port;
  port.deviceIndex = 6;
  port.cabinetId = 7;
  EXPECT_TRUE(port.isCabinetConnectionOpen());
  EXPECT_TRACE((sim::Trace{Close(6), Search(2), Close(2), Open(2)}), trace());
  EXPECT_EQ(port.deviceIndex, 2);
  EXPECT_EQ(port.cabinetId, 7) << "the check leaves the addressed cabinet alone";
}

TEST_F(PortTest, ConnectionCheckWithoutABridgeIsFalseAtOnce) {
  ResetWall({.bridgeAttached = false});
  LumitrimPort port;
  port.deviceIndex = 6;
  EXPECT_FALSE(port.isCabinetConnectionOpen());
  EXPECT_TRACE((sim::Trace{Close(6), Search(255)}), trace());
  EXPECT_EQ(port.deviceIndex, 6);
}

TEST(PortCopy, CopiesEveryFieldIncludingTheSerialBuffer) {
  LumitrimPort source;
  source.deviceIndex = 4;
  source.cabinetId = 12;
  source.busAddress = 56;
  source.moduleGainBlue = 99;
  std::memcpy(source.serialBuffer, "ABCDEFGHIJKLMNO", 16);
  LumitrimPort copy;
  LumitrimPort& result = (copy = source);
  EXPECT_EQ(&result, &copy);
  EXPECT_EQ(0, std::memcmp(&copy, &source, sizeof(LumitrimPort)));
}

}  // namespace
