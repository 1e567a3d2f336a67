// The register table against the simulated wall, which keeps its own
// description of the controller: what the table calls read-only keeps the
// controller's value over a write, what it calls read-write holds what was
// written; and the look-ups by number and by name.
#include <gtest/gtest.h>

#include <string_view>

#include "controller/Registers.h"
#include "tests/support/WallFixture.h"
#include "transport/CUSB_I2C.h"

namespace {

using controller::Role;
using walltest::WallTest;

constexpr int kCabinet0Bus = 0x20;
constexpr int kWritten = 0x1234;  // within the 14 bits gain and matrix registers keep

using RegisterTableTest = WallTest;

TEST_F(RegisterTableTest, ReadOnlyRegistersKeepTheControllersValueOverAWrite) {
  for (const controller::Register& r : controller::kRegisters) {
    if (r.role != Role::ReadOnly) continue;
    transport::WriteWordAt(kCabinet0Bus, r.number, kWritten);
    EXPECT_NE(transport::ReadWordAt(kCabinet0Bus, r.number), kWritten) << r.name;
  }
}

TEST_F(RegisterTableTest, ReadWriteRegistersHoldWhatWasWritten) {
  for (const controller::Register& r : controller::kRegisters) {
    if (r.role != Role::ReadWrite) continue;
    transport::WriteWordAt(kCabinet0Bus, r.number, kWritten);
    EXPECT_EQ(transport::ReadWordAt(kCabinet0Bus, r.number), kWritten) << r.name;
  }
}

// A store strobe's rising edge stores the data registers into the selected
// page: the stored page's gain words then read back.
TEST_F(RegisterTableTest, TheGainStoreStrobeStoresOnItsRisingEdge) {
  ASSERT_TRUE(controller::IsStoreStrobe(controller::reg::GainStoreStrobe));
  const int page = 4;
  transport::WriteWordAt(kCabinet0Bus, controller::reg::PageSelect, page);
  for (int level : {controller::flash::Open, controller::flash::Idle}) {
    transport::WriteWordAt(kCabinet0Bus, controller::reg::FlashCommand, level);
  }
  transport::WriteWordAt(kCabinet0Bus, controller::reg::Matrix0, 0x0102);
  for (int level : {controller::strobe::Idle, controller::strobe::Fire, controller::strobe::Idle}) {
    transport::WriteWordAt(kCabinet0Bus, controller::reg::GainStoreStrobe, level);
  }
  EXPECT_EQ(wall().cabinet(0).gainWords(page)[0], 0x0102);
}

struct LookupCase {
  const char* name;
  int number;
  std::string_view registerName;
  bool found;
  Role role;
};

class RegisterLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(RegisterLookup, FindsByNumberAndByName) {
  const LookupCase& c = GetParam();
  const controller::Register* byNumber = controller::Find(c.number);
  ASSERT_EQ(byNumber != nullptr, c.found);
  if (!c.found) return;
  EXPECT_EQ(byNumber->name, c.registerName);
  EXPECT_EQ(byNumber->role, c.role);
  EXPECT_EQ(controller::FindByName(c.registerName), byNumber);
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegisterLookup,
    ::testing::Values(LookupCase{"First", 1, "LutLoadSelect", true, Role::ReadWrite},
                      LookupCase{"Last", 388, "ApplyChanges", true, Role::ApplyStrobe},
                      LookupCase{"InsideARun", 90, "Matrix4", true, Role::ReadWrite},
                      LookupCase{"FlashBracket", 147, "FlashCommand", true, Role::FlashBracket},
                      LookupCase{"StoreStrobe", 320, "RecordStoreStrobe", true, Role::StoreStrobe},
                      LookupCase{"StoredPageValue", 306, "PairGainRed", true, Role::ReadOnly},
                      LookupCase{"GapBetweenPorts", 133, "", false, Role::ReadWrite},
                      LookupCase{"BelowTheFirst", 0, "", false, Role::ReadWrite},
                      LookupCase{"Negative", -388, "", false, Role::ReadWrite},
                      LookupCase{"AboveTheLast", 389, "", false, Role::ReadWrite}),
    walltest::RowName);

TEST(RegisterNames, UnknownNamesAreNotFound) {
  EXPECT_EQ(controller::FindByName("applychanges"), nullptr);
  EXPECT_EQ(controller::FindByName(""), nullptr);
  EXPECT_FALSE(controller::IsReadOnly(200)) << "a register the table does not know just holds a value";
}

}  // namespace
