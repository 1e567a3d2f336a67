// Saving the whole wall to a file and loading it back, and the refusal of
// files that are not a whole, well-formed state.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Files.h"
#include "sim/CabinetRegisters.h"
#include "tests/sim/BridgeCalls.h"
#include "tests/support/WallFixture.h"

namespace {

using namespace simtest;
namespace reg = sim::reg;

constexpr int kFreeRegister = 200;

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

void ExpectSameCabinet(const sim::Cabinet& expected, const sim::Cabinet& actual, const std::vector<int>& pages) {
  EXPECT_EQ(actual.present(), expected.present());
  for (int number = 0; number < sim::kRegisterCount; ++number) {
    ASSERT_EQ(actual.reg(number), expected.reg(number)) << "register " << number;
  }
  for (int page : pages) {
    EXPECT_EQ(actual.page(page), expected.page(page)) << "page " << page;
    EXPECT_EQ(actual.displayedGainWords(page), expected.displayedGainWords(page)) << "page " << page;
  }
  EXPECT_EQ(actual.applyCount(), expected.applyCount());
  EXPECT_EQ(actual.flashOpen(), expected.flashOpen());
  EXPECT_EQ(actual.storesAccepted(), expected.storesAccepted());
  EXPECT_EQ(actual.storesRejected(), expected.storesRejected());
  EXPECT_EQ(actual.gammaUploads(), expected.gammaUploads());
  for (int select = 0; select < sim::kGammaSelects; ++select) {
    for (int colour = 0; colour < sim::kColours; ++colour) {
      EXPECT_EQ(actual.deviceGamma(select, colour), expected.deviceGamma(select, colour));
      EXPECT_EQ(actual.targetGamma(select, colour), expected.targetGamma(select, colour));
    }
  }
}

class StateFileTest : public walltest::WallTest {
 protected:
  static void Write(int id, int number, int value) { WriteWord(CabinetBus(id), number, value); }
  static void Sequence(int id, int number, const std::vector<int>& values) {
    for (int value : values) Write(id, number, value);
  }

  // A wall that uses every part of the state: settings, a missing cabinet,
  // stored and displayed pages, an open and an armed bracket, gamma tables,
  // registers set to 0 that are not 0 at power-up, EEPROM content.
  void BuildBusyWall() {
    ResetWall({.cabinetCount = 4, .bridgeIndex = 2});
    wall().setCabinetPresent(3, false);
    wall().cabinet(0).setReg(kFreeRegister, 0x1234);
    wall().cabinet(0).setReg(reg::EnableStatus, 0);
    wall().cabinet(0).setModuleGains(5, {1, 2, 3});

    Sequence(1, reg::FlashCommand, {2, 0});
    Write(1, reg::PageSelect, 4);
    Write(1, reg::Matrix0, 0x81);
    Sequence(1, reg::GainStoreStrobe, {0, 1, 0});
    Write(1, reg::PageSelect, 30);
    Write(1, reg::SerialWrite0, 0x4241);
    Sequence(1, reg::RecordStoreStrobe, {0, 1, 0});
    Sequence(1, reg::ApplyChanges, {0, 1});
    Write(1, reg::PageSelect, 6);
    Sequence(1, reg::GainStoreStrobe, {1, 0});

    Write(2, reg::DeviceGammaSelect, 2);
    Write(2, reg::LutLoadSelect, 16);
    WriteWords(CabinetBus(2), reg::DeviceGammaGreen, {5, 6, 7});
    Write(2, reg::TargetGammaSelect, 7);
    Write(2, reg::LutLoadSelect, 1);
    WriteWords(CabinetBus(2), reg::TargetGammaRed, {0xFFFF});
    wall().cabinet(2).setPage(-5, sim::FlashPage{{1, 2, 3}, {4, 5, 6, 7, 8, 9, 10, 11}, 12, 13});
    Sequence(2, reg::FlashCommand, {2, 0, 3});

    wall().eeprom()[0] = 0;
    wall().eeprom()[0x1FFFF] = 0x5A;
    std::fill_n(wall().eeprom().begin() + 0x10000, 64, std::uint8_t{0});
  }

  // A small well-formed state file to spoil.
  std::string SmallWallText() {
    ResetWall({.cabinetCount = 2});
    wall().cabinet(0).setModuleGains(0, {1, 2, 3});
    WriteWord(CabinetBus(1), reg::LutLoadSelect, 8);
    WriteWords(CabinetBus(1), reg::DeviceGammaRed, {5});
    wall().eeprom()[33] = 0;
    EXPECT_TRUE(wall().save("small.state"));
    return ReadText("small.state");
  }
};

TEST_F(StateFileTest, RoundTripRestoresTheWholeWall) {
  BuildBusyWall();
  const sim::Wall before = wall();
  ASSERT_TRUE(wall().save("wall.state"));

  ResetWall({});
  ASSERT_TRUE(wall().load("wall.state"));

  EXPECT_EQ(wall().settings().cabinetCount, 4);
  EXPECT_EQ(wall().settings().bridgeIndex, 2);
  EXPECT_TRUE(wall().settings().bridgeAttached);
  for (int id = 0; id < 4; ++id) {
    SCOPED_TRACE("cabinet " + std::to_string(id));
    ExpectSameCabinet(before.cabinet(id), wall().cabinet(id), {-5, 0, 1, 4, 5, 6, 30});
  }
  EXPECT_EQ(wall().eeprom(), before.eeprom());
  EXPECT_FALSE(std::filesystem::exists(platform::ReplacementPath("wall.state")));
}

TEST_F(StateFileTest, LoadedBracketCompletesAsSaved) {
  BuildBusyWall();
  ASSERT_TRUE(wall().save("wall.state"));
  ResetWall({});
  ASSERT_TRUE(wall().load("wall.state"));
  EnumerateSMSCUSB2IIC(2);

  Write(2, reg::FlashCommand, 0);

  EXPECT_FALSE(wall().cabinet(2).flashOpen());
  EXPECT_TRUE(wall().cabinet(1).flashOpen());
}

TEST_F(StateFileTest, SavingALoadedWallGivesTheSameFile) {
  BuildBusyWall();
  ASSERT_TRUE(wall().save("first.state"));
  ResetWall({});
  ASSERT_TRUE(wall().load("first.state"));
  ASSERT_TRUE(wall().save("second.state"));
  EXPECT_EQ(ReadText("second.state"), ReadText("first.state"));
}

TEST_F(StateFileTest, LoadKeepsTheOpenDeviceOnlyWhereTheBridgeStillIs) {
  ASSERT_TRUE(wall().save("index0.state"));
  ResetWall({.bridgeIndex = 2});
  ASSERT_TRUE(wall().save("index2.state"));

  ASSERT_TRUE(wall().load("index2.state"));
  EXPECT_EQ(wall().openDevice(), 2);
  ASSERT_TRUE(wall().load("index0.state"));
  EXPECT_EQ(wall().openDevice(), -1);
}

TEST_F(StateFileTest, LoadReadsWindowsLineEnds) {
  std::string text = SmallWallText();
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  WriteText("crlf.state", crlf);
  ResetWall({});

  ASSERT_TRUE(wall().load("crlf.state"));
  EXPECT_EQ(wall().cabinetCount(), 2);
  EXPECT_EQ(wall().cabinet(0).moduleGains(0), (sim::Gains{1, 2, 3}));
  EXPECT_EQ(wall().cabinet(1).deviceGamma(0, 0)[0], 5);
  EXPECT_EQ(wall().eeprom()[33], 0);
}

TEST_F(StateFileTest, SaveIntoAMissingFolderFails) { EXPECT_FALSE(wall().save("no/such/folder/wall.state")); }

TEST_F(StateFileTest, LoadOfAMissingFileFails) { EXPECT_FALSE(wall().load("missing.state")); }

struct SpoiledCase {
  const char* name;
  const char* find;  // nullptr: the whole text is replaced
  std::string replace;
};

class SpoiledStateTest : public StateFileTest, public ::testing::WithParamInterface<SpoiledCase> {};

TEST_P(SpoiledStateTest, IsRefusedAndTheWallStaysAsItWas) {
  const SpoiledCase& c = GetParam();
  std::string text = SmallWallText();
  if (c.find == nullptr) {
    text = c.replace;
  } else {
    const std::size_t at = text.find(c.find);
    ASSERT_NE(at, std::string::npos) << c.find << " not in\n" << text;
    text.replace(at, std::string_view(c.find).size(), c.replace);
  }
  WriteText("spoiled.state", text);
  ResetWall({.cabinetCount = 3});
  wall().cabinet(1).setReg(kFreeRegister, 77);
  wall().eeprom()[5] = 9;

  EXPECT_FALSE(wall().load("spoiled.state"));

  EXPECT_EQ(wall().cabinetCount(), 3);
  EXPECT_EQ(wall().cabinet(1).reg(kFreeRegister), 77);
  EXPECT_EQ(wall().eeprom()[5], 9);
  EXPECT_EQ(wall().openDevice(), 0);
}

const std::string kErasedRow(64, 'F');

INSTANTIATE_TEST_SUITE_P(
    Spoiled, SpoiledStateTest,
    ::testing::Values(
        SpoiledCase{"EmptyFile", nullptr, ""}, SpoiledCase{"Binary", nullptr, "\x7f" "ELF\x01\x02"},
        SpoiledCase{"WrongVersion", "tavlink-wall 1", "tavlink-wall 2"},
        SpoiledCase{"NoFirstLine", "tavlink-wall 1\n", ""},
        SpoiledCase{"TooManyCabinets", "wall 2 1 0", "wall 113 1 0"},
        SpoiledCase{"BridgeIndexOfNone", "wall 2 1 0", "wall 2 1 255"},
        SpoiledCase{"AttachedNotAFlag", "wall 2 1 0", "wall 2 7 0"},
        SpoiledCase{"TrailingSpace", "wall 2 1 0", "wall 2 1 0 "},
        SpoiledCase{"CabinetMissing", "cabinet 1 1 0 0 0 0 0 1\n", ""},
        SpoiledCase{"CabinetsOutOfOrder", "cabinet 1 ", "cabinet 2 "},
        SpoiledCase{"CabinetFieldMissing", "cabinet 0 1 0 0 0 0 0 0", "cabinet 0 1 0 0 0 0 0"},
        SpoiledCase{"UnknownArmedCommand", "cabinet 0 1 0 0", "cabinet 0 1 0 1"},
        SpoiledCase{"NegativeCount", "cabinet 0 1 0 0 0", "cabinet 0 1 0 0 -1"},
        SpoiledCase{"LineBeforeAnyCabinet", "cabinet 0 ", "reg 5 5\ncabinet 0 "},
        SpoiledCase{"RegisterValueBeyond16Bits", "reg 19 1", "reg 19 65536"},
        SpoiledCase{"RegisterNumberBeyond16Bits", "reg 19 1", "reg 65536 1"},
        SpoiledCase{"RegisterRepeated", "reg 19 1", "reg 19 1\nreg 19 2"},
        SpoiledCase{"RegisterNotANumber", "reg 19 1", "reg 19 1x"},
        SpoiledCase{"UnknownKeyword", "reg 19 1", "regs 19 1"},
        SpoiledCase{"EmptyLine", "reg 19 1\n", "reg 19 1\n\n"},
        SpoiledCase{"PageWordShort", "page 0 00FF", "page 0 0FF"},
        SpoiledCase{"PageWordMissing", "page 0 00FF ", "page 0 "},
        SpoiledCase{"PageWordNotHex", "page 0 00FF", "page 0 00FG"},
        SpoiledCase{"PageRepeated", "page 1 ", "page 0 "},
        SpoiledCase{"GammaTableShort", "gamma device 0 0 0005", "gamma device 0 0 005"},
        SpoiledCase{"GammaUnknownFamily", "gamma device", "gamma other"},
        SpoiledCase{"GammaSelectBeyondTables", "gamma device 0", "gamma device 8"},
        SpoiledCase{"EepromRowMisaligned", "eeprom 00020", "eeprom 00021"},
        SpoiledCase{"EepromRowBeyondTheEnd", "eeprom 00020", "eeprom 20000"},
        SpoiledCase{"EepromRowShort", "eeprom 00020 FF00", "eeprom 00020 F00"},
        SpoiledCase{"EepromRowsDescending", "eeprom 00020", "eeprom 00040 " + kErasedRow + "\neeprom 00020"},
        SpoiledCase{"CabinetAfterEeprom", "end\n", "cabinet 2 1 0 0 0 0 0 0\nend\n"},
        SpoiledCase{"MissingEnd", "end\n", ""}, SpoiledCase{"LineAfterEnd", "end\n", "end\nend\n"}),
    walltest::RowName);

}  // namespace
