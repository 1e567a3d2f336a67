// Saving the whole wall to a file and loading it back, and the refusal of
// files that are not a whole, well-formed state.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sim/CabinetRegisters.h"
#include "tests/sim/BridgeCalls.h"
#include "tests/support/WallFixture.h"

namespace {

using namespace simtest;
namespace reg = sim::reg;

// Builds a wall, saves it, resets to a different one, loads the file and checks that the saved
// state came back. The reset in between matters, since leftovers could otherwise pass for loaded
// data. Two builders supply the content: a busy wall for round trips and a small one whose text
// the refusal and counter tests edit by matching its lines. Tests that go on over the bus after a
// load enumerate the bridge first. A refused file must leave the current wall unchanged.
constexpr int kFreeRegister = 200;

// Binary mode keeps line ends as they are on disk. A file that cannot be opened gives an empty
// string.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // caller loads it. An existing file is overwritten.
  std::ofstream(path, std::ios::binary) << text;
}

// Compares all registers but just the pages the caller names. A failed ASSERT leaves this helper
// alone, so the calling test carries on with its next cabinet.
void ExpectSameCabinet(const sim::Cabinet& expected, const sim::Cabinet& actual, const std::vector<int>& pages) {
  EXPECT_EQ(actual.present(), expected.present());
  for (int number = 0; number < sim::kRegisterCount; ++number) {
    ASSERT_EQ(actual.reg(number), expected.reg(number)) << "register " << number;
  }
  for (int page : pages) {
    EXPECT_EQ(actual.page(page), expected.page(page)) << "page " << page;
    // The stored page and the gain words on display are separate state; they differ when a store
    // has not been applied yet.
    EXPECT_EQ(actual.displayedGainWords(page), expected.displayedGainWords(page)) << "page " << page;
  }
  for (int module = 0; module < sim::kModulesPerCabinet; ++module) {
    ASSERT_EQ(actual.primaries(module), expected.primaries(module)) << "module " << module;
  }
  EXPECT_EQ(actual.previewing(), expected.previewing());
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

void Write(int id, int number, int value) { WriteWord(CabinetBus(id), number, value); }

// Writes the values one after another to the same register. Order matters because strobes act on a
// change: {0, 1} gives a rising edge whatever the register held before.
void Sequence(int id, int number, const std::vector<int>& values) {
  for (int value : values) Write(id, number, value);
}

class StateFileTest : public walltest::WallTest {
 protected:

  // A wall that uses every part of the state: settings, light, a missing
  // cabinet, stored and displayed pages, an open and an armed bracket, a
  // preview, gamma tables, registers set to 0 that are not 0 at power-up,
  // EEPROM content, faults.
  void BuildBusyWall() {
    ResetWall({.cabinetCount = 4, .bridgeIndex = 2, .light = {.seed = 99, .chromaSigma = 0.004}});
    wall().setCabinetPresent(3, false);
    wall().cabinet(0).setReg(kFreeRegister, 0x1234);
    wall().cabinet(0).setReg(reg::EnableStatus, 0);
    wall().cabinet(0).setModuleGains(5, {1, 2, 3});
    // A flash command takes effect with the 0 after it: 2 then 0 opens the bracket, 3 then 0
    // closes it. The matrix word is written in between and no store strobe follows it.
    Sequence(0, reg::FlashCommand, {2, 0});
    Write(0, reg::Matrix4, 0x1F1F);
    Sequence(0, reg::FlashCommand, {3, 0});

    // This bracket is left open on purpose of the later checks: cabinet 1 must still report it
    // open after a load.
    Sequence(1, reg::FlashCommand, {2, 0});
    Write(1, reg::PageSelect, 4);
    Write(1, reg::Matrix0, 0x81);
    // Stores the matrix word into page 4, which was selected beforehand; the strobe goes back to 0
    // so that it can rise again.
    Sequence(1, reg::GainStoreStrobe, {0, 1, 0});
    Write(1, reg::PageSelect, 30);
    Write(1, reg::SerialWrite0, 0x4241);
    Sequence(1, reg::RecordStoreStrobe, {0, 1, 0});
    Sequence(1, reg::ApplyChanges, {0, 1});
    // Page 6 is stored after the apply, so its stored and displayed words differ and both have to
    // survive the file.
    Write(1, reg::PageSelect, 6);
    Sequence(1, reg::GainStoreStrobe, {1, 0});

    Write(2, reg::DeviceGammaSelect, 2);
    // The load select has to match the table written next: 16 goes with device green here, and 1
    // with target red below.
    Write(2, reg::LutLoadSelect, 16);
    WriteWords(CabinetBus(2), reg::DeviceGammaGreen, {5, 6, 7});
    Write(2, reg::TargetGammaSelect, 7);
    Write(2, reg::LutLoadSelect, 1);
    WriteWords(CabinetBus(2), reg::TargetGammaRed, {0xFFFF});
    // The last page tests the upper end of the page range, with a different value in every word so
    // that a swap would be noticed.
    wall().cabinet(2).setPage(sim::kPageCount - 1, sim::FlashPage{{1, 2, 3}, {4, 5, 6, 7, 8, 9, 10, 11}, 12, 13});
    // Opens the bracket and then writes 3 without the closing 0, so the close is armed but not
    // carried out.
    Sequence(2, reg::FlashCommand, {2, 0, 3});

    wall().eeprom()[0] = 0;
    // Together with byte 0 this covers both ends of the EEPROM. The 64 zeros below fill two whole
    // 32-byte rows of the file.
    wall().eeprom()[0x1FFFF] = 0x5A;
    std::fill_n(wall().eeprom().begin() + 0x10000, 64, std::uint8_t{0});

    // The higher address is injected first, although the file must list read faults in ascending
    // order.
    wall().injectEepromReadFault(0x1FFFF, 0x80);
    wall().injectEepromReadFault(7, 0x01);
    wall().injectEepromLostWrite(0x10000);
    wall().injectGammaLoss(3, 4095);
    wall().injectEepromNoise(0xFFFFFFFF, 0.25);
    // Reading moves the noise on, so the file has to record a position other than the start.
    ReadBytes(transport::kEepromLowerBus, 0, 100);
  }

  // A small well-formed state file to spoil.
  std::string SmallWallText() {
    ResetWall({.cabinetCount = 2});
    // Module 0 gets red 1 and module 1 keeps 127. Packed into one word that is 1 * 128 + 127 =
    // 255, the 00FF that the refusal table looks for in page 0.
    wall().cabinet(0).setModuleGains(0, {1, 2, 3});
    WriteWord(CabinetBus(1), reg::LutLoadSelect, 8);
    WriteWords(CabinetBus(1), reg::DeviceGammaRed, {5});
    // Byte 33 is the second byte of the row at 0x20, so that row begins with FF00 in the file.
    wall().eeprom()[33] = 0;
    wall().injectEepromReadFault(0x10, 0x10);
    wall().injectEepromLostWrite(0x20);
    wall().injectGammaLoss(2, 7);
    wall().injectEepromNoise(3, 0.5);
    // An EXPECT, because an ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(wall().save("small.state"));
    return ReadText("small.state");
  }
};

// Covers the busy wall field by field, while the test that saves twice compares file texts.
TEST_F(StateFileTest, RoundTripRestoresTheWholeWall) {
  BuildBusyWall();
  // A copy, so the reset and the load below cannot change what is expected.
  const sim::Wall before = wall();
  const sim::Faults faults = wall().faults();
  ASSERT_TRUE(wall().save("wall.state"));

  ResetWall({});
  ASSERT_TRUE(wall().load("wall.state"));

  EXPECT_EQ(wall().settings().cabinetCount, 4);
  EXPECT_EQ(wall().settings().bridgeIndex, 2);
  EXPECT_TRUE(wall().settings().bridgeAttached);
  EXPECT_EQ(wall().settings().light, before.settings().light);
  for (int id = 0; id < 4; ++id) {
    SCOPED_TRACE("cabinet " + std::to_string(id));
    // The list holds the pages written above along with some that were not, so content that lands
    // in the wrong page is caught too.
    ExpectSameCabinet(before.cabinet(id), wall().cabinet(id), {0, 1, 4, 5, 6, 30, sim::kPageCount - 1});
  }
  EXPECT_EQ(wall().eeprom(), before.eeprom());
  EXPECT_EQ(wall().faults(), faults);
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) files.push_back(entry.path().filename().string());
  // Nothing else may remain in the folder, such as a partly written helper file. This needs a
  // working directory that was empty when the test began.
  EXPECT_EQ(files, std::vector<std::string>{"wall.state"});
}

TEST_F(StateFileTest, KeepsThePrimariesOfTheWallItWasSavedFrom) {
  ResetWall({.cabinetCount = 3, .light = {.seed = 7}});
  const sim::Wall drawn = wall();
  ASSERT_TRUE(wall().save("wall.state"));
  ResetWall({.cabinetCount = 3, .light = {.seed = 8}});
  // Makes sure that the two seeds really differ at this module; otherwise the comparison after the
  // load would prove nothing.
  ASSERT_NE(wall().cabinet(2).primaries(23), drawn.cabinet(2).primaries(23));

  ASSERT_TRUE(wall().load("wall.state"));

  for (int id = 0; id < 3; ++id) {
    for (int module = 0; module < sim::kModulesPerCabinet; ++module) {
      // The comparison is exact, so the decimal text of the file has to give back the very same
      // doubles.
      ASSERT_EQ(wall().cabinet(id).primaries(module), drawn.cabinet(id).primaries(module))
          << "cabinet " << id << " module " << module;
      ASSERT_EQ(wall().emitted(id, module, {1, 1, 1}), drawn.emitted(id, module, {1, 1, 1}));
    }
  }
}

TEST_F(StateFileTest, FaultsStayActiveInTheNextRun) {
  // Address 0x10002 is byte 2 on the upper bus. The mask flips the low four bits of an erased
  // byte: FF becomes F0.
  wall().injectEepromReadFault(0x10002, 0x0F);
  wall().injectEepromLostWrite(3);
  wall().injectGammaLoss(1, 2);
  wall().setCabinetPresent(5, false);
  ASSERT_TRUE(wall().save("wall.state"));
  ResetWall({});
  ASSERT_TRUE(wall().load("wall.state"));
  EnumerateSMSCUSB2IIC(0);

  // The word goes out high byte first: 0x12 reaches address 2, but 0x34 is meant for address 3,
  // where writes are lost, so FF stays there.
  WriteWords(transport::kEepromLowerBus, 2, {0x1234});
  WriteWord(CabinetBus(0), reg::LutLoadSelect, 8);
  WriteWords(CabinetBus(0), reg::DeviceGammaRed, {5, 6, 7, 8});

  EXPECT_EQ(ReadBytes(transport::kEepromLowerBus, 2, 2), (std::vector<int>{0x12, 0xFF}));
  EXPECT_EQ(ReadBytes(transport::kEepromUpperBus, 2, 1), (std::vector<int>{0xF0}));
  // The value at index 2, the 7, is dropped from the upload. Three of four values arrive, and the
  // 8 moves up into slot 2.
  EXPECT_EQ(ReadWord(CabinetBus(0), reg::LutCount), 3);
  EXPECT_EQ(wall().cabinet(0).deviceGamma(0, 0)[2], 8);
  // Cabinet 5 was saved as missing, and reading a register of a missing cabinet gives 0.
  EXPECT_EQ(ReadWord(CabinetBus(5), reg::EnableStatus), 0);
}

TEST_F(StateFileTest, NoiseGoesOnWhereTheSavedRunLeftIt) {
  wall().injectEepromNoise(11, 0.05);
  // Takes the noise away from its start, so a load that began again from the seed would give other
  // bytes.
  ReadBytes(transport::kEepromLowerBus, 0, 1000);
  ASSERT_TRUE(wall().save("wall.state"));
  // Read after the save from the wall that was not reloaded; this is what the loaded wall has to
  // repeat.
  const std::vector<int> unsaved = ReadBytes(transport::kEepromLowerBus, 0, 4096);

  ResetWall({});
  ASSERT_TRUE(wall().load("wall.state"));
  EnumerateSMSCUSB2IIC(0);

  EXPECT_EQ(ReadBytes(transport::kEepromLowerBus, 0, 4096), unsaved);
}

// The colorimeter's noise goes on from the readings already taken; a file
// from before it counted them loads with none.
TEST_F(StateFileTest, ReadingCounterGoesOnInTheNextRun) {
  // Saved before any reading is counted, so this text has no readings line; a line with the count
  // 0 would be refused.
  WriteText("uncounted.state", SmallWallText());
  wall().countReadings(384);
  ASSERT_TRUE(wall().save("wall.state"));
  const std::string text = ReadText("wall.state");
  // The line stands directly before the first cabinet, the place where loading accepts it.
  EXPECT_NE(text.find("\nreadings 384\ncabinet 0 "), std::string::npos) << text;

  ResetWall({});
  ASSERT_TRUE(wall().load("wall.state"));
  EXPECT_EQ(wall().readingsTaken(), 384u);
  const sim::Wall copy = wall();
  EXPECT_EQ(copy.readingsTaken(), 384u);
  // The wall holds 384 at this point, so the load itself has to set the counter back to 0.
  ASSERT_TRUE(wall().load("uncounted.state"));
  EXPECT_EQ(wall().readingsTaken(), 0u);
}

// A version 1 file: the format before the light model and the faults.
const char kVersionOneText[] =
    "tavlink-wall 1\n"
    "wall 2 1 0\n"
    "cabinet 0 1 0 0 3 12 1 0\n"
    "reg 19 1\n"
    "page 0 0081 0081 0081 FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF\n"
    "shown 0 0081 0081 0081 FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF FFFF\n"
    "cabinet 1 0 0 0 0 0 0 0\n"
    "eeprom 00020 00FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF\n"
    "end\n";

TEST_F(StateFileTest, VersionOneFileLoadsWithTheDefaultPrimaries) {
  WriteText("old.state", kVersionOneText);
  // Seed 5 differs from the default, so the checks fail if the load leaves the current light
  // settings in place.
  ResetWall({.light = {.seed = 5}});

  ASSERT_TRUE(wall().load("old.state"));

  sim::Wall fresh;
  fresh.reset({.cabinetCount = 2});
  EXPECT_EQ(wall().settings().light, sim::LightSettings{});
  EXPECT_EQ(wall().cabinet(0).primaries(7), fresh.cabinet(0).primaries(7));
  EXPECT_EQ(wall().cabinet(1).primaries(23), fresh.cabinet(1).primaries(23));
  // The word 0081 is 1 * 128 + 1, which gives gain 1 to both modules of the pair; the three such
  // words are red, green and blue.
  EXPECT_EQ(wall().cabinet(0).shownGains(1), (sim::Gains{1, 1, 1}));
  EXPECT_EQ(wall().cabinet(0).applyCount(), 3);
  EXPECT_FALSE(wall().cabinet(1).present());
  EXPECT_EQ(wall().eeprom()[32], 0);
  ASSERT_TRUE(wall().save("new.state"));
  // A wall loaded from the old format is written in the new one. The first line is 15 characters
  // long with its line end.
  EXPECT_EQ(ReadText("new.state").substr(0, 15), "tavlink-wall 2\n");
}

TEST_F(StateFileTest, VersionOneFileWithLaterLinesIsRefused) {
  std::string text = kVersionOneText;
  // The line is well formed and stands where version 2 allows it, so the version number is the
  // reason for the refusal.
  text.insert(text.find("end\n"), "fault eeprom-lost 00001\n");
  WriteText("old.state", text);
  EXPECT_FALSE(wall().load("old.state"));
}

// The field index counts the keyword as 0, so 5 is the apply count. Plain function pointers
// suffice because the lambdas capture nothing.
struct CounterCase {
  const char* name;
  int field;  // of the cabinet line
  void (*count)();
  int (*read)(const sim::Cabinet&);
};

class CounterAtTheTopTest : public StateFileTest, public ::testing::WithParamInterface<CounterCase> {};

// A counter loaded at INT_MAX stays there when the wall counts once more,
// and the file saved afterwards loads again.
TEST_P(CounterAtTheTopTest, StaysAtTheTopAndSavesAgain) {
  const CounterCase& c = GetParam();
  std::string text = SmallWallText();
  const std::string line = "cabinet 0 1 0 0 0 0 0 0 0 -1\n";
  const std::size_t at = text.find(line);
  // The literal above must match what the small wall saves; this stops the test if the format or
  // the content moves on.
  ASSERT_NE(at, std::string::npos);
  std::vector<std::string> fields{"cabinet", "0", "1", "0", "0", "0", "0", "0", "0", "0", "-1"};
  fields[static_cast<std::size_t>(c.field)] = std::to_string(INT_MAX);
  std::string counted;
  // Joins the fields with single spaces and none in front, since a stray space makes a line
  // invalid.
  for (const auto& field : fields) counted += (counted.empty() ? "" : " ") + field;
  text.replace(at, line.size(), counted + "\n");
  WriteText("top.state", text);
  ASSERT_TRUE(wall().load("top.state"));
  EnumerateSMSCUSB2IIC(0);

  // Counts exactly one more event. A counter that wrapped would turn negative, and a negative
  // count is refused when the file is loaded again.
  c.count();

  EXPECT_EQ(c.read(wall().cabinet(0)), INT_MAX);
  ASSERT_TRUE(wall().save("again.state"));
  ASSERT_TRUE(wall().load("again.state"));
  EXPECT_EQ(c.read(wall().cabinet(0)), INT_MAX);
}

// The stores differ by the bracket: with 2 and 0 sent first the strobe is accepted, without them
// it is rejected. An upload counts as soon as its load select is written, before any values
// follow.
INSTANTIATE_TEST_SUITE_P(
    Counters, CounterAtTheTopTest,
    ::testing::Values(
        CounterCase{"Applies", 5, [] { Sequence(0, reg::ApplyChanges, {0, 1}); },
                    [](const sim::Cabinet& cabinet) { return cabinet.applyCount(); }},
        CounterCase{"StoresAccepted", 6,
                    [] {
                      Sequence(0, reg::FlashCommand, {2, 0});
                      Sequence(0, reg::GainStoreStrobe, {0, 1});
                    },
                    [](const sim::Cabinet& cabinet) { return cabinet.storesAccepted(); }},
        CounterCase{"StoresRejected", 7, [] { Sequence(0, reg::RecordStoreStrobe, {0, 1}); },
                    [](const sim::Cabinet& cabinet) { return cabinet.storesRejected(); }},
        CounterCase{"GammaUploads", 8, [] { Write(0, reg::LutLoadSelect, 8); },
                    [](const sim::Cabinet& cabinet) { return cabinet.gammaUploads(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StateFileTest, LoadedBracketCompletesAsSaved) {
  BuildBusyWall();
  ASSERT_TRUE(wall().save("wall.state"));
  ResetWall({});
  ASSERT_TRUE(wall().load("wall.state"));
  // The saved bridge sits at index 2 while the reset wall had its device at 0, so the load leaves
  // none open and bus calls need this first.
  EnumerateSMSCUSB2IIC(2);

  // Completes the 3 that was armed before the save. Cabinet 1 has no armed command and therefore
  // stays open.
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
  // Equal text needs a fixed order of lines and one fixed way of writing a number; it also shows
  // that loading loses nothing that saving writes.
  EXPECT_EQ(ReadText("second.state"), ReadText("first.state"));
}

TEST_F(StateFileTest, LoadKeepsTheOpenDeviceOnlyWhereTheBridgeStillIs) {
  ASSERT_TRUE(wall().save("index0.state"));
  ResetWall({.bridgeIndex = 2});
  ASSERT_TRUE(wall().save("index2.state"));

  ASSERT_TRUE(wall().load("index2.state"));
  // The reset already had device 2 open and the file places the bridge there too, so the handle
  // stays valid. The next file moves the bridge to 0, and -1 then means that no device is open.
  EXPECT_EQ(wall().openDevice(), 2);
  ASSERT_TRUE(wall().load("index0.state"));
  EXPECT_EQ(wall().openDevice(), -1);
}

TEST_F(StateFileTest, LoadReadsWindowsLineEnds) {
  std::string text = SmallWallText();
  std::string crlf;
  // WriteText adds no translation of its own, so each line ends in exactly one CR and one LF.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  WriteText("crlf.state", crlf);
  ResetWall({});

  ASSERT_TRUE(wall().load("crlf.state"));
  EXPECT_EQ(wall().cabinetCount(), 2);
  EXPECT_EQ(wall().cabinet(0).moduleGains(0), (sim::Gains{1, 2, 3}));
  EXPECT_EQ(wall().cabinet(1).deviceGamma(0, 0)[0], 5);
  EXPECT_EQ(wall().eeprom()[33], 0);
}

// Saving does not create folders; it reports the failure through its result.
TEST_F(StateFileTest, SaveIntoAMissingFolderFails) { EXPECT_FALSE(wall().save("no/such/folder/wall.state")); }

TEST_F(StateFileTest, LoadOfAMissingFileFails) { EXPECT_FALSE(wall().load("missing.state")); }

// One edit to the small wall's text. With find set, its first match is replaced; with wholeLine,
// the rest of that line goes as well.
struct SpoiledCase {
  const char* name;
  const char* find;  // nullptr: the whole text is replaced
  std::string replace;
  bool wholeLine = false;  // find starts a line, replaced with its line end
};

// Handy where the values in a line are drawn or long, as with primaries: the start is enough to
// find it. An empty replacement removes the line.
SpoiledCase Line(const char* name, const char* start, std::string replace) { return {name, start, replace, true}; }

class SpoiledStateTest : public StateFileTest, public ::testing::WithParamInterface<SpoiledCase> {};

TEST_P(SpoiledStateTest, IsRefusedAndTheWallStaysAsItWas) {
  const SpoiledCase& c = GetParam();
  std::string text = SmallWallText();
  if (c.find == nullptr) {
    text = c.replace;
  } else {
    // The line break in front restricts the match to the start of a line, and adding 1 steps over
    // it again.
    const std::size_t at = c.wholeLine ? text.find(std::string("\n") + c.find) + 1 : text.find(c.find);
    ASSERT_NE(at, std::string::npos) << c.find << " not in\n" << text;
    // A whole line includes its line end, so the replacement has to bring its own.
    const std::size_t length = c.wholeLine ? text.find('\n', at) + 1 - at : std::string_view(c.find).size();
    text.replace(at, length, c.replace);
  }
  WriteText("spoiled.state", text);
  // Three cabinets differ from the two in the file, and the marks below are absent from it, so
  // even a partly applied load would show.
  ResetWall({.cabinetCount = 3});
  wall().cabinet(1).setReg(kFreeRegister, 77);
  wall().eeprom()[5] = 9;
  wall().injectEepromLostWrite(6);
  const sim::Primaries primaries = wall().cabinet(0).primaries(0);

  EXPECT_FALSE(wall().load("spoiled.state"));

  EXPECT_EQ(wall().cabinetCount(), 3);
  EXPECT_EQ(wall().cabinet(1).reg(kFreeRegister), 77);
  EXPECT_EQ(wall().eeprom()[5], 9);
  // The refusal must not close the device either.
  EXPECT_EQ(wall().openDevice(), 0);
  EXPECT_EQ(wall().faults().eepromLostWrites, std::vector<int>{6});
  EXPECT_EQ(wall().cabinet(0).primaries(0), primaries);
}

// 64 hex digits are the 32 bytes of one EEPROM row, all FF.
const std::string kErasedRow(64, 'F');
// The 13 words of a page line with the space in front, so it can follow a page number directly.
const std::string kPageWords = " 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000 0000";

// Most rows break one rule at its edge: 65536 is one past 16 bits, 2147483648 one past INT_MAX,
// 18446744073709551616 is 2 to the 64th, and a noise chance of 4294967297 is one above certainty
// at 2 to the 32nd. Others move, repeat or drop lines, as the order is fixed: wall, light,
// readings, cabinets with their primaries, registers, pages and gamma tables, then EEPROM, faults
// and end. A new kind of line needs rows for its limits and its place.
INSTANTIATE_TEST_SUITE_P(
    Spoiled, SpoiledStateTest,
    ::testing::Values(
        SpoiledCase{"EmptyFile", nullptr, ""}, SpoiledCase{"Binary", nullptr, "\x7f" "ELF\x01\x02"},
        SpoiledCase{"WrongVersion", "tavlink-wall 2", "tavlink-wall 3"},
        SpoiledCase{"VersionZero", "tavlink-wall 2", "tavlink-wall 0"},
        SpoiledCase{"NoFirstLine", "tavlink-wall 2\n", ""},
        SpoiledCase{"TooManyCabinets", "wall 2 1 0", "wall 113 1 0"},
        SpoiledCase{"CabinetMissing", "wall 2 1 0", "wall 3 1 0"},
        SpoiledCase{"BridgeIndexOfNone", "wall 2 1 0", "wall 2 1 255"},
        SpoiledCase{"AttachedNotAFlag", "wall 2 1 0", "wall 2 7 0"},
        SpoiledCase{"TrailingSpace", "wall 2 1 0", "wall 2 1 0 "},
        Line("LightMissing", "light ", ""),
        Line("LightSeedNegative", "light ", "light -1 0.03 0.02 0.0015 1000\n"),
        Line("LightSeedBeyond64Bits", "light ", "light 18446744073709551616 0.03 0.02 0.0015 1000\n"),
        Line("LightSigmaBeyondItsLimit", "light ", "light 1 0.5 0.02 0.0015 1000\n"),
        Line("LightSigmaNegative", "light ", "light 1 0.03 -0.02 0.0015 1000\n"),
        Line("LightNotANumber", "light ", "light 1 0.03 0.02 nan 1000\n"),
        Line("WhiteInfinite", "light ", "light 1 0.03 0.02 0.0015 inf\n"),
        Line("WhiteZero", "light ", "light 1 0.03 0.02 0.0015 0\n"),
        SpoiledCase{"CabinetsOutOfOrder", "cabinet 1 ", "cabinet 2 "},
        SpoiledCase{"CabinetFieldMissing", "cabinet 0 1 0 0 0 0 0 0 0 -1", "cabinet 0 1 0 0 0 0 0 0 0"},
        SpoiledCase{"CabinetLineOfVersionOne", "cabinet 0 1 0 0 0 0 0 0 0 -1", "cabinet 0 1 0 0 0 0 0 0"},
        SpoiledCase{"UnknownArmedCommand", "cabinet 0 1 0 0", "cabinet 0 1 0 1"},
        SpoiledCase{"NegativeCount", "cabinet 0 1 0 0 0", "cabinet 0 1 0 0 -1"},
        SpoiledCase{"CountBeyondInt", "cabinet 0 1 0 0 0", "cabinet 0 1 0 0 2147483648"},
        SpoiledCase{"PreviewNotAFlag", "cabinet 0 1 0 0 0 0 0 0 0 -1", "cabinet 0 1 0 0 0 0 0 0 2 -1"},
        SpoiledCase{"DropBeyondTheCount", "cabinet 0 1 0 0 0 0 0 0 0 -1", "cabinet 0 1 0 0 0 0 0 0 0 65536"},
        SpoiledCase{"DropBelowNone", "cabinet 0 1 0 0 0 0 0 0 0 -1", "cabinet 0 1 0 0 0 0 0 0 0 -2"},
        SpoiledCase{"LineBeforeAnyCabinet", "cabinet 0 ", "reg 5 5\ncabinet 0 "},
        SpoiledCase{"ReadingsZero", "cabinet 0 ", "readings 0\ncabinet 0 "},
        SpoiledCase{"ReadingsNotANumber", "cabinet 0 ", "readings many\ncabinet 0 "},
        SpoiledCase{"ReadingsTwice", "cabinet 0 ", "readings 4\nreadings 4\ncabinet 0 "},
        Line("PrimariesMissing", "primaries 23 ", ""),
        Line("PrimariesRepeated", "primaries 23 ", "primaries 22 1 1 1 1 1 1 1 1 1\n"),
        Line("PrimariesBeyondTheModules", "primaries 23 ", "primaries 23 1 1 1 1 1 1 1 1 1\nprimaries 24 1 1 1 1 1 1 1 1 1\n"),
        Line("PrimaryNegative", "primaries 0 ", "primaries 0 1 -1 1 1 1 1 1 1 1\n"),
        Line("PrimaryNotFinite", "primaries 0 ", "primaries 0 1 1 1 nan 1 1 1 1 1\n"),
        Line("PrimaryBeyondItsLimit", "primaries 0 ", "primaries 0 1 1 1 1 1 1 1 1 2e9\n"),
        Line("PrimaryValueMissing", "primaries 0 ", "primaries 0 1 1 1 1 1 1 1 1\n"),
        SpoiledCase{"PrimariesAfterRegisters", "reg 19 1", "reg 19 1\nprimaries 0 1 1 1 1 1 1 1 1 1"},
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
        SpoiledCase{"PageNegative", "page 0 ", "page -1 "},
        SpoiledCase{"PageBeyondPageSelect", "page 1 ", "page 65536 "},
        SpoiledCase{"PageOfInt32Max", "page 1 ", "page 2147483647 "},
        SpoiledCase{"PageAfterTheTopPage", "page 1 ", "page 65535" + kPageWords + "\npage 1 "},
        SpoiledCase{"PageAfterInt32Max", "page 1 ", "page 2147483647" + kPageWords + "\npage 1 "},
        SpoiledCase{"GammaTableShort", "gamma device 0 0 0005", "gamma device 0 0 005"},
        SpoiledCase{"GammaUnknownFamily", "gamma device", "gamma other"},
        SpoiledCase{"GammaSelectBeyondTables", "gamma device 0", "gamma device 8"},
        SpoiledCase{"EepromRowMisaligned", "eeprom 00020", "eeprom 00021"},
        SpoiledCase{"EepromRowBeyondTheEnd", "eeprom 00020", "eeprom 20000"},
        SpoiledCase{"EepromRowShort", "eeprom 00020 FF00", "eeprom 00020 F00"},
        SpoiledCase{"EepromRowsDescending", "eeprom 00020", "eeprom 00040 " + kErasedRow + "\neeprom 00020"},
        SpoiledCase{"CabinetAfterEeprom", "fault eeprom-read", "cabinet 2 1 0 0 0 0 0 0 0 -1\nfault eeprom-read"},
        SpoiledCase{"FaultBeforeEeprom", "eeprom 00020", "fault eeprom-lost 00001\neeprom 00020"},
        SpoiledCase{"FaultUnknownKind", "fault eeprom-lost", "fault eeprom-gone"},
        SpoiledCase{"FaultKindMissing", "fault eeprom-lost 00020", "fault"},
        Line("FaultsOutOfOrder", "fault gamma-loss ", "fault gamma-loss 2 7\nfault eeprom-read 00030 01\n"),
        Line("FaultRepeated", "fault gamma-loss ", "fault gamma-loss 2 7\nfault gamma-loss 2 7\n"),
        Line("ReadFaultsDescending", "fault eeprom-read ", "fault eeprom-read 00010 10\nfault eeprom-read 00008 10\n"),
        Line("ReadFaultBeyondTheEeprom", "fault eeprom-read ", "fault eeprom-read 20000 10\n"),
        Line("ReadFaultMaskBeyondAByte", "fault eeprom-read ", "fault eeprom-read 00010 100\n"),
        Line("LostWriteRepeated", "fault eeprom-lost ", "fault eeprom-lost 00020\nfault eeprom-lost 00020\n"),
        Line("GammaLossOfNoUploads", "fault gamma-loss ", "fault gamma-loss 0 7\n"),
        Line("GammaLossBeyondTheCount", "fault gamma-loss ", "fault gamma-loss 2 65536\n"),
        Line("NoiseSeedBeyond32Bits", "fault eeprom-noise ", "fault eeprom-noise 4294967296 1 0\n"),
        Line("NoiseAboveCertainty", "fault eeprom-noise ", "fault eeprom-noise 3 4294967297 0\n"),
        Line("NoiseOfNoChance", "fault eeprom-noise ", "fault eeprom-noise 3 0 0\n"),
        SpoiledCase{"MissingEnd", "end\n", ""}, SpoiledCase{"LineAfterEnd", "end\n", "end\nend\n"}),
    walltest::RowName);

}  // namespace
