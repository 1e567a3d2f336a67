// Demo modes end to end on the simulated wall, from bin files built by the
// image writer: the enable check, the file load, the mode's writes replayed,
// the gamma sets the mode both allows and selects, the update strobe and the
// settling wait.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "formats/BusTime.h"
#include "imagewriter/ImageWriter.h"
#include "quillon/ImageFormat.h"
#include "quillon/ProcedureWaits.h"
#include "quillon/Quillon.h"
#include "tests/quillon/GammaTrace.h"
#include "tests/quillon/image_support.h"
#include "tests/support/WallFixture.h"

namespace {

using namespace quillontest;
using imagewriter::RegisterWrite;
using sim::AccessKind;
using sim::Read;
using sim::Wait;
using sim::Write;
using walltest::BusTransfers;
using walltest::TotalWait;
using walltest::WallTest;
namespace flag = quillon::image::mode;

constexpr char kBinFile[] = "modes.bin";
// The framing of every switch: 100 ms after the start, 100 ms after each of
// the three passes, 70 + 70 + 100 ms around the strobe, 110 s to settle.
constexpr long long kFramingWait = 110640;
// Each gamma set loaded adds this much to kFramingWait: two sets make 110640 + 6000 = 116640 ms.
constexpr long long kSetWait = 3000;

imagewriter::Mode MakeMode(const std::string& name, std::uint8_t flags, std::vector<RegisterWrite> writes) {
  imagewriter::Mode mode;
  mode.name = name;
  mode.flags = flags;
  mode.writes = std::move(writes);
  return mode;
}

// The table pointers stand in the order red, green, blue so that the colour index matches the one
// given to CombinedOf. The tests hold the wall against SplitOf for the same set number.
imagewriter::GammaSet GammaSetOf(int set) {
  imagewriter::GammaSet tables;
  imagewriter::GammaTable* colours[] = {&tables.red, &tables.green, &tables.blue};
  for (int colour = 0; colour < 3; ++colour) {
    for (int i = 0; i < kEntries; ++i)
      (*colours[colour])[static_cast<size_t>(i)] = static_cast<std::uint32_t>(CombinedOf(set, colour, i));
  }
  return tables;
}

// The mode switch as the wall sees it after the enable check: the start,
// the mode's writes three times, the gamma sets loaded, the strobe, the end.
sim::Trace Switch(const std::vector<RegisterWrite>& writes, const sim::Trace& gamma) {
  sim::Trace trace = {Read(kBus, kEnableStatus, 1), Write(kBus, kModeSwitch, 1), Wait(100)};
  for (int pass = 0; pass < 3; ++pass) {
    // The whole list is replayed in each pass, not each write three times in a row: writes a and b
    // give a, b, wait, a, b, wait, a, b, wait.
    for (const RegisterWrite& write : writes) trace.push_back(Write(kBus, write.reg, write.value));
    trace.push_back(Wait(100));
  }
  // Gamma goes in after the third pass and before the strobe, while the mode switch register is
  // still 1; the register returns to 0 before the 110 s wait.
  Append(trace, gamma);
  Append(trace, {Write(kBus, kApplyChanges, 0), Wait(70), Write(kBus, kApplyChanges, 1), Wait(70), Wait(100),
                 Write(kBus, kModeSwitch, 0), Wait(110000)});
  return trace;
}

// The image's sets, by their place in it.
enum Set { Device0 = 0, Device1 = 1, Target1 = 2 };

// Whatever is not one of the two device sets falls through to the target ports, so a set added to
// the enum needs its own branch here.
const SetPorts& PortsOf(Set set) {
  return set == Device0 ? kDeviceGamma0Ports : set == Device1 ? kDeviceGamma1Ports : kTargetGamma1Ports;
}

using Damage = std::function<void(Bytes& bytes, const imagewriter::Layout& layout)>;

// The image every test switches from: a version, all three gamma sets and
// the given modes; `damage` may spoil it before it is written.
void WriteBin(std::vector<imagewriter::Mode> modes, const Damage& damage = {}) {
  imagewriter::ImageContent content;
  content.version = "V1.0";
  // All three sets are in the file whatever the modes say, so a set missing from the wall was held
  // back by the mode's flags or writes.
  for (int set = 0; set < 3; ++set) content.gamma[static_cast<size_t>(set)] = GammaSetOf(set);
  content.modes = std::move(modes);
  imagewriter::BuiltImage built = Build(content);
  // Damage comes after the build, so the checksums in the image still describe the undamaged
  // bytes. An empty function counts as false and leaves the image as built.
  if (damage) damage(built.bytes, built.layout);
  WriteFile(kBinFile, built.bytes);
}

void WriteStandardBin(const Damage& damage = {}) {
  // Mode 1 selects device gamma 1 while its flags allow only target gamma 1 and device gamma 0;
  // mode 2 selects exactly the two sets its flags allow. Mode 3 is not switched to; it brings the
  // count to 4.
  WriteBin({MakeMode("Blank", 0, {}),
            MakeMode("Device 1 unflagged", flag::UseTGAM1 | flag::UseDGAM0, {{kDeviceGammaSet, 1}, {36, 2}}),
            MakeMode("Target and device 0", flag::UseTGAM1 | flag::UseDGAM0,
                     {{kTargetGammaEnable, 1}, {kDeviceGammaSet, 0}, {40, 7}}),
            MakeMode("Spare", 0, {{41, 3}})},
           damage);
}

class DemoModeTest : public WallTest {
 protected:
  // The base class must set up first, as ResetWall then replaces its wall with one of four
  // cabinets, ids 0 to 3.
  void SetUp() override {
    WallTest::SetUp();
    // A small wall keeps the gamma streamings quick.
    ResetWall({.cabinetCount = 4});
  }

  // Nothing of the file reached the object.
  void ExpectNothingLoaded() {
    // A load of the standard bin would, for one, set ModeHeader.Count to 4. The check has a
    // meaning only for an object that has loaded nothing before.
    EXPECT_EQ(quillon_->MainHeader.Flags, 0);
    EXPECT_EQ(quillon_->ModeHeader.Count, 0);
    EXPECT_EQ(quillon_->Modes[1].PairCount, 0);
  }

  std::unique_ptr<Quillon> quillon_ = std::make_unique<Quillon>();
};

struct NoScreenCase {
  std::string name;
  std::function<void(sim::Wall&)> cutOff;
  int enableRead;  // what the enable check reads
};

class NoScreen : public DemoModeTest, public ::testing::WithParamInterface<NoScreenCase> {};

TEST_P(NoScreen, RefusesBeforeReadingTheFile) {
  // The file is in place and valid, so the refusal can only come from the enable check.
  WriteStandardBin();
  GetParam().cutOff(wall());
  wall().clearTrace();

  EXPECT_FALSE(quillon_->DemoMode(1, false, kBinFile));

  EXPECT_TRACE((sim::Trace{Read(kBus, kEnableStatus, GetParam().enableRead)}), trace());
  ExpectNothingLoaded();
}

// A missing answer reads as kNoAnswer and not as 0, and is refused like it. In the second case the
// four replies 1, 1, 0, 1 combine to 0.
INSTANTIATE_TEST_SUITE_P(Table, NoScreen,
                         ::testing::Values(NoScreenCase{"NoCabinetAnswers",
                                                        [](sim::Wall& w) {
                                                          for (int id = 0; id < w.cabinetCount(); ++id) {
                                                            w.setCabinetPresent(id, false);
                                                          }
                                                        },
                                                        sim::kNoAnswer},
                                           // The bus gives the AND of all replies: one cabinet
                                           // that reads 0 is enough.
                                           NoScreenCase{"OneCabinetDisabled",
                                                        [](sim::Wall& w) { w.cabinet(2).setReg(kEnableStatus, 0); },
                                                        0}),
                         walltest::RowName);

struct UnloadableCase {
  std::string name;
  std::function<void()> prepare;
  const char* path;
};

class UnloadableFile : public DemoModeTest, public ::testing::WithParamInterface<UnloadableCase> {};

// The enable check passes here with 1, so the load is what fails. The file is loaded before the
// first write; otherwise a bad file would leave the wall with the mode switch register at 1.
TEST_P(UnloadableFile, RefusesAfterTheEnableCheckWritingNothing) {
  GetParam().prepare();

  EXPECT_FALSE(quillon_->DemoMode(0, false, GetParam().path));

  EXPECT_TRACE((sim::Trace{Read(kBus, kEnableStatus, 1)}), trace());
  EXPECT_EQ(wall().cabinet(0).reg(kModeSwitch), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UnloadableFile,
    ::testing::Values(UnloadableCase{"MissingFile", [] {}, "absent.bin"}, UnloadableCase{"NoPath", [] {}, nullptr},
                      // A file shorter than an image reads as erased past its end.
                      UnloadableCase{"EmptyFile", [] { WriteFile(kBinFile, {}); }, kBinFile},
                      UnloadableCase{
                          "DamagedModeName",
                          [] {
                            WriteStandardBin([](Bytes& bytes, const imagewriter::Layout& layout) {
                              // Flips one bit in the name of mode 1 while the test asks for mode
                              // 0: a damaged record refuses the file even when another mode is
                              // wanted.
                              bytes[static_cast<size_t>(layout.modes[1] + quillon::image::mode::Name.offset)] ^= 0x20;
                            });
                          },
                          kBinFile}),
    walltest::RowName);

struct FramingCase {
  std::string name;
  int mode;
};

class FramingOnly : public DemoModeTest, public ::testing::WithParamInterface<FramingCase> {};

// An index past the image's modes replays the record the object holds
// there: zeros after construction.
TEST_P(FramingOnly, ModeWithoutWritesOrFlagsSwitchesAndSettles) {
  WriteStandardBin();

  // The second argument is true here and false in the other tests, with no difference in the
  // framing.
  EXPECT_TRUE(quillon_->DemoMode(GetParam().mode, true, kBinFile));

  // Spelled out instead of built with Switch, so the two can be held against each other. The four
  // waits of 100 ms in a row are the one after the start and one for each of the three empty
  // passes.
  const sim::Trace expected = {Read(kBus, kEnableStatus, 1),
                               Write(kBus, kModeSwitch, 1),
                               Wait(100),
                               Wait(100),
                               Wait(100),
                               Wait(100),
                               Write(kBus, kApplyChanges, 0),
                               Wait(70),
                               Write(kBus, kApplyChanges, 1),
                               Wait(70),
                               Wait(100),
                               Write(kBus, kModeSwitch, 0),
                               Wait(110000)};
  EXPECT_TRACE(expected, trace());
  EXPECT_EQ(TotalWait(trace()), kFramingWait);
  EXPECT_EQ(wall().cabinet(0).applyCount(), 1);
  EXPECT_EQ(quillon_->ModeHeader.Count, 4);
}

INSTANTIATE_TEST_SUITE_P(Table, FramingOnly,
                         ::testing::Values(FramingCase{"EmptyMode", 0}, FramingCase{"IndexPastTheImagesModes", 9}),
                         walltest::RowName);

// The file holds device gamma 1 and the writes select it; the missing flag alone keeps it out.
TEST_F(DemoModeTest, SelectingDeviceGammaOneWithoutItsFlagLoadsNoGamma) {
  WriteStandardBin();

  EXPECT_TRUE(quillon_->DemoMode(1, false, kBinFile));

  EXPECT_TRACE(Switch({{kDeviceGammaSet, 1}, {36, 2}}, {}), trace());
  EXPECT_EQ(TotalWait(trace()), kFramingWait);
  for (int id = 0; id < wall().cabinetCount(); ++id) {
    EXPECT_EQ(wall().cabinet(id).gammaUploads(), 0);
    EXPECT_EQ(wall().cabinet(id).reg(kDeviceGammaSet), 1);
    EXPECT_EQ(wall().cabinet(id).reg(36), 2);
    EXPECT_EQ(wall().cabinet(id).reg(kModeSwitch), 0);
  }
}

TEST_F(DemoModeTest, TargetGammaOneLoadsBeforeDeviceGammaZero) {
  WriteStandardBin();
  const SplitSet target = SplitOf(Target1);
  const SplitSet device = SplitOf(Device0);

  EXPECT_TRUE(quillon_->DemoMode(2, false, kBinFile));

  // The order is part of the check: target gamma 1 in full, then device gamma 0.
  sim::Trace gamma = SetRegisters(kTargetGamma1Ports, target);
  Append(gamma, SetRegisters(kDeviceGamma0Ports, device));
  // Block transfers are filtered out here and compared below by their summaries.
  EXPECT_TRACE(Switch({{kTargetGammaEnable, 1}, {kDeviceGammaSet, 0}, {40, 7}}, gamma),
               sim::Only(trace(), {AccessKind::WriteWord, AccessKind::ReadWord, AccessKind::Wait}));
  std::vector<std::string> blocks = SetBlocks(kTargetGamma1Ports, target);
  for (const std::string& line : SetBlocks(kDeviceGamma0Ports, device)) blocks.push_back(line);
  EXPECT_EQ(blocks, BlockSummaries(trace()));
  EXPECT_EQ(TotalWait(trace()), kFramingWait + 2 * kSetWait);
  ExpectHeld(wall(), false, kTargetGamma1Ports, target);
  ExpectHeld(wall(), true, kDeviceGamma0Ports, device);
  EXPECT_EQ(wall().cabinet(0).deviceGamma(2, 0)[5], 0) << "device gamma #1 is not loaded";
  EXPECT_EQ(wall().cabinet(0).gammaUploads(), 12);
}

// What the query states for a mode's sets and writes is what the wall's
// clock counted for its switch: the check, the writes, the sets it loads.
TEST_F(DemoModeTest, FiguresOfAModeAreWhatTheWallCounted) {
  WriteStandardBin();
  struct {
    int mode;
    int gammaSets;
    int writes;
  } const modes[] = {{0, 0, 0}, {1, 0, 2}, {2, 2, 3}};
  for (const auto& [mode, gammaSets, writes] : modes) {
    wall().clearTrace();
    wall().clearBusFigures();
    ASSERT_TRUE(quillon_->DemoMode(mode, false, kBinFile));
    const quillon::HardwareFigures figures = quillon::DemoModeFigures(gammaSets, writes);
    EXPECT_EQ(figures.waitMs, TotalWait(trace())) << mode;
    EXPECT_EQ(figures.transfers, BusTransfers(trace())) << mode;
    EXPECT_EQ(std::llround(formats::BusMs(figures.transfers, figures.busBytes, {}) * 1e6), wall().busFigures().busNs)
        << mode;
  }
}

struct SelectionCase {
  std::string name;
  std::uint8_t flags;
  std::vector<RegisterWrite> writes;
  std::vector<Set> loaded;  // in the order they go to the wall
};

class GammaSelection : public DemoModeTest, public ::testing::WithParamInterface<SelectionCase> {};

// A set loads only when the mode's flag allows it and its writes select it.
TEST_P(GammaSelection, LoadsTheSetsAllowedAndSelected) {
  const SelectionCase& c = GetParam();
  // Blank takes index 0, so a switch that ignored the index would replay no writes and fail.
  WriteBin({MakeMode("Blank", 0, {}), MakeMode(c.name, c.flags, c.writes)});

  EXPECT_TRUE(quillon_->DemoMode(1, false, kBinFile));

  sim::Trace gamma;
  std::vector<std::string> blocks;
  for (Set set : c.loaded) {
    Append(gamma, SetRegisters(PortsOf(set), SplitOf(set)));
    for (const std::string& line : SetBlocks(PortsOf(set), SplitOf(set))) blocks.push_back(line);
  }
  EXPECT_TRACE(Switch(c.writes, gamma),
               sim::Only(trace(), {AccessKind::WriteWord, AccessKind::ReadWord, AccessKind::Wait}));
  EXPECT_EQ(blocks, BlockSummaries(trace()));
  EXPECT_EQ(TotalWait(trace()), kFramingWait + kSetWait * static_cast<long long>(c.loaded.size()));
}

// A selection counts even when a later write to the same register replaces it: the first case
// writes 1, then 0, and gets both sets. The load order is target 1, device 0, device 1, whatever
// the order of the writes. An inhibit written after the enable cancels it, and neither a flag nor
// a selection is enough alone.
INSTANTIATE_TEST_SUITE_P(
    Table, GammaSelection,
    ::testing::Values(
        SelectionCase{"BothDeviceSetsZeroFirst",
                      flag::UseDGAM0 | flag::UseDGAM1,
                      {{kDeviceGammaSet, 1}, {kDeviceGammaSet, 0}},
                      {Device0, Device1}},
        SelectionCase{"EverySet",
                      flag::UseTGAM1 | flag::UseDGAM0 | flag::UseDGAM1,
                      {{kDeviceGammaSet, 0}, {kDeviceGammaSet, 1}, {kTargetGammaEnable, 1}},
                      {Target1, Device0, Device1}},
        SelectionCase{"TargetInhibited",
                      flag::UseTGAM1 | flag::UseDGAM1,
                      {{kTargetGammaEnable, 1}, {kTargetGammaInhibit, 1}, {kDeviceGammaSet, 1}},
                      {Device1}},
        SelectionCase{"SelectedWithoutFlags", flag::Option0, {{kTargetGammaEnable, 1}, {kDeviceGammaSet, 0}}, {}},
        SelectionCase{"FlagsWithoutSelection", flag::UseTGAM1 | flag::UseDGAM0 | flag::UseDGAM1, {{20, 1}}, {}}),
    walltest::RowName);

TEST_F(DemoModeTest, EachSwitchLoadsTheFileAgain) {
  WriteBin({MakeMode("First", 0, {{36, 1}})});
  ASSERT_TRUE(quillon_->DemoMode(0, false, kBinFile));
  // The second file has other registers and one write more, so a write kept from the first load
  // would show in the trace.
  WriteBin({MakeMode("Changed", 0, {{37, 5}, {38, 6}})});
  wall().clearTrace();

  EXPECT_TRUE(quillon_->DemoMode(0, false, kBinFile));

  EXPECT_TRACE(Switch({{37, 5}, {38, 6}}, {}), trace());
}

class OutOfRangeDemoMode : public DemoModeTest, public ::testing::WithParamInterface<int> {};

// The object holds ten mode records; any other index is refused before the
// bridge is touched or the file read.
TEST_P(OutOfRangeDemoMode, ReturnsFalseWithoutABridgeCall) {
  // The bin is valid, so the refusal is due to the index alone. The empty trace shows that not
  // even the enable check was read.
  WriteStandardBin();

  EXPECT_FALSE(quillon_->DemoMode(GetParam(), false, kBinFile));

  EXPECT_TRACE(sim::Trace{}, trace());
  ExpectNothingLoaded();
}

// -1 and 10 lie just outside the valid 0 to 9; the extremes would expose index arithmetic done
// before the check.
INSTANTIATE_TEST_SUITE_P(Table, OutOfRangeDemoMode, ::testing::Values(-1, 10, 11, INT_MIN, INT_MAX));

}  // namespace
