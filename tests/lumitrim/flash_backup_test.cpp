// Flash backup and restore: the backup file's exact text, the restore's
// register traffic, and the restore refusing any file that is not a whole,
// well-formed backup before it sends anything.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <ostream>
#include <string>
#include <vector>

#include "lumitrim/LumitrimPort.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/WallFixture.h"

namespace {

using namespace std::string_literals;
using sim::Read;
using sim::Write;

// Both operations run over this fixed number of cabinets, however many the wall really has.
constexpr int kCabinets = 96;
// The 24 modules are stored in pairs, so twelve even pages hold all gains of a cabinet: page 2k
// carries modules 2k and 2k + 1.
constexpr int kGainPages = 12;
const char* const kFolder = "FlashDataFiles";
const char* const kFile = "FlashDataFiles/FlashDataFiles.txt";

// Gains that differ per cabinet, module and colour, covering 0..127.
sim::Gains DistinctGains(int cabinet, int module) {
  // The remainder keeps each gain within seven bits. Cabinet 0, module 8 has green 8 * 11 + 40 =
  // 128, which wraps to 0; cabinet 95, module 23 has red 475 + 69 = 544, which wraps to 32.
  return {(cabinet * 5 + module * 3) % 128, (cabinet * 7 + module * 11 + 40) % 128,
          (cabinet * 13 + module * 17 + 90) % 128};
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline drops the line end, and a '\n' at the very end adds no empty line, so a whole backup
  // counts exactly 96 * 25 = 2400 lines.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Join(const std::vector<std::string>& lines, size_t first, size_t count) {
  std::string text;
  // Stops at the last line, so a file that is too short gives a shorter text and a failed
  // comparison instead of a read past the end.
  for (size_t i = first; i < first + count && i < lines.size(); ++i) text += lines[i] + "\n";
  return text;
}

// A block as the backup writes it for a cabinet whose gains read as 0.
std::string ZeroBlock(int cabinet) {
  // A block is 25 lines, the header and 24 modules. Each gain is right-aligned to five characters,
  // with one more blank after the colon.
  std::string block = "Cabinet ID : " + std::to_string(cabinet) + "\n";
  for (int module = 0; module < 24; ++module) block += std::to_string(module) + " :     0,    0,    0\n";
  return block;
}

class FlashBackupTest : public walltest::WallTest {
 protected:
  void SetDistinctGains() {
    for (int cabinet = 0; cabinet < kCabinets; ++cabinet) {
      for (int module = 0; module < 24; ++module) {
        wall().cabinet(cabinet).setModuleGains(module, DistinctGains(cabinet, module));
      }
    }
  }

  // The even gain pages of every cabinet: what a restore writes.
  std::vector<std::array<std::uint16_t, 3>> EvenPages() {
    // Ordered by cabinet and then by page, so two snapshots can be compared as a whole. Odd pages
    // are left out because a restore never writes them.
    std::vector<std::array<std::uint16_t, 3>> words;
    for (int cabinet = 0; cabinet < kCabinets; ++cabinet) {
      for (int k = 0; k < kGainPages; ++k) words.push_back(wall().cabinet(cabinet).gainWords(2 * k));
    }
    return words;
  }

  // Text mode, so the platform's line end reads as '\n'.
  static std::string FileText() {
    std::ifstream in(kFile);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static void WriteFile(const std::string& text) {
    // An existing folder is no error here, so a test may call this after a backup has already made
    // it.
    std::filesystem::create_directory(kFolder);
    // Binary mode puts the bytes on disk as given, which the CR LF and zero-byte cases depend on.
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // port opens it.
    std::ofstream(kFile, std::ios::binary) << text;
  }

  // The text a backup writes of the current wall; the trace is cleared.
  std::string BackupText() {
    // A port of its own makes the backup, so port_ has no earlier operation behind it when the
    // restore under test starts.
    LumitrimPort port;
    EXPECT_EQ(port.ReadCabinetFlashdata(), 1);
    wall().clearTrace();
    return FileText();
  }

  LumitrimPort port_;
};

TEST_F(FlashBackupTest, BackupWritesEveryModuleOfEveryCabinetInTheFileFormat) {
  SetDistinctGains();
  // Modules 0 and 1 share gain page 0. Nearly equal values, 64 and 63 in red, still show if the
  // halves of a word are swapped: 64 * 128 + 63 must come out as 64 for module 0 and 63 for module
  // 1.
  wall().cabinet(0).setModuleGains(0, {64, 70, 80});
  wall().cabinet(0).setModuleGains(1, {63, 70, 81});
  ASSERT_FALSE(std::filesystem::exists(kFolder));

  EXPECT_EQ(port_.ReadCabinetFlashdata(), 1);

  const std::vector<std::string> lines = Lines(FileText());
  ASSERT_EQ(lines.size(), 2400u);
  EXPECT_EQ(Join(lines, 0, 25),
            "Cabinet ID : 0\n"
            "0 :    64,   70,   80\n"
            "1 :    63,   70,   81\n"
            "2 :     6,   62,  124\n"
            "3 :     9,   73,   13\n"
            "4 :    12,   84,   30\n"
            "5 :    15,   95,   47\n"
            "6 :    18,  106,   64\n"
            "7 :    21,  117,   81\n"
            "8 :    24,    0,   98\n"
            "9 :    27,   11,  115\n"
            "10 :    30,   22,    4\n"
            "11 :    33,   33,   21\n"
            "12 :    36,   44,   38\n"
            "13 :    39,   55,   55\n"
            "14 :    42,   66,   72\n"
            "15 :    45,   77,   89\n"
            "16 :    48,   88,  106\n"
            "17 :    51,   99,  123\n"
            "18 :    54,  110,   12\n"
            "19 :    57,  121,   29\n"
            "20 :    60,    4,   46\n"
            "21 :    63,   15,   63\n"
            "22 :    66,   26,   80\n"
            "23 :    69,   37,   97\n");
  EXPECT_EQ(Join(lines, 95 * 25, 3),
            "Cabinet ID : 95\n"
            "0 :    91,   65,   45\n"
            "1 :    94,   76,   62\n");
}

TEST_F(FlashBackupTest, BackupSelectsEachEvenPageAndReadsItsWordsWithoutWaiting) {
  SetDistinctGains();
  // Bits 13 to 7 are the even module's gain and bits 6 to 0 the odd one's. 0xFFFF gives 127 and
  // 127, 0xC000 has only the two unused bits and gives 0 and 0, and 0x4081 loses bit 14 and gives
  // 1 and 1.
  wall().cabinet(1).setGainWords(6, {0xFFFF, 0xC000, 0x4081});  // bits above 13 are not gains
  port_.cabinetId = 7;

  EXPECT_EQ(port_.ReadCabinetFlashdata(), 1);

  sim::Trace expected;
  for (int cabinet = 0; cabinet < kCabinets; ++cabinet) {
    // Cabinets 0 to 95 take the even bus addresses 32 to 222.
    const int bus = 2 * (cabinet + 16);
    // One page select serves three reads, one per colour, and the odd pages are never read. The
    // expected trace holds no Wait, so an added delay would fail the test too.
    for (int page = 0; page < 24; page += 2) {
      const auto words = wall().cabinet(cabinet).gainWords(page);
      expected.push_back(Write(bus, 141, page));
      expected.push_back(Read(bus, 306, words[0]));
      expected.push_back(Read(bus, 310, words[1]));
      expected.push_back(Read(bus, 314, words[2]));
    }
  }
  EXPECT_TRACE(expected, trace());
  const std::vector<std::string> lines = Lines(FileText());
  EXPECT_EQ(Join(lines, 25 + 7, 2), "6 :   127,    0,    1\n7 :   127,    0,    1\n");
  // The backup addresses 96 cabinets in turn but must leave the caller's cabinetId as it was.
  EXPECT_EQ(port_.cabinetId, 7);
}

TEST_F(FlashBackupTest, BackupOfMissingCabinetsGivesBlocksOfZeros) {
  ResetWall({.cabinetCount = 4});
  for (int module = 0; module < 24; ++module) {
    for (int cabinet : {0, 1, 3}) wall().cabinet(cabinet).setModuleGains(module, DistinctGains(cabinet, module));
  }
  // Cabinet 2 is silent between two that answer, so words kept from cabinet 1 would show up in its
  // block. A silent cabinet does not stop the backup: the result is still 1 and the file still has
  // all 96 blocks.
  wall().setCabinetPresent(2, false);

  EXPECT_EQ(port_.ReadCabinetFlashdata(), 1);

  const std::vector<std::string> lines = Lines(FileText());
  ASSERT_EQ(lines.size(), 2400u);
  EXPECT_EQ(Join(lines, 1, 1), "0 :     0,   40,   90\n");
  EXPECT_EQ(Join(lines, 2 * 25, 25), ZeroBlock(2));
  EXPECT_EQ(Join(lines, 3 * 25 + 1, 1), "0 :    15,   61,    1\n");
  for (int cabinet = 4; cabinet < kCabinets; ++cabinet) {
    EXPECT_EQ(Join(lines, static_cast<size_t>(cabinet) * 25, 25), ZeroBlock(cabinet)) << "cabinet " << cabinet;
  }
}

TEST_F(FlashBackupTest, BackupReplacesAnEarlierFile) {
  // The old file is far longer than a backup, which is about 53,000 characters, so writing over it
  // in place would leave a tail of x.
  WriteFile(std::string(100000, 'x') + "\n");
  EXPECT_EQ(port_.ReadCabinetFlashdata(), 1);
  const std::string text = FileText();
  EXPECT_EQ(Lines(text).size(), 2400u);
  EXPECT_EQ(text.find('x'), std::string::npos);
}

TEST_F(FlashBackupTest, BackupThatCannotCreateItsFileFailsWithNothingSent) {
  // A plain file with the folder's name keeps the folder from being created. The port must find
  // this out before its first page select, hence the empty trace.
  std::ofstream(kFolder) << "a file where the folder belongs";
  EXPECT_EQ(port_.ReadCabinetFlashdata(), 0);
  EXPECT_TRACE(sim::Trace{}, trace());
}

// The replacement could be written beside the folder but never moved over
// it: that is found out before the first cabinet is addressed.
TEST_F(FlashBackupTest, BackupWithAFolderAtTheFilesPathFailsWithNothingSent) {
  // The directory is not empty, so a rename cannot replace it either.
  std::filesystem::create_directories(std::string(kFile) + "/inside");
  EXPECT_EQ(port_.ReadCabinetFlashdata(), 0);
  EXPECT_TRACE(sim::Trace{}, trace());
  EXPECT_TRUE(std::filesystem::is_directory(std::string(kFile) + "/inside"));
  // One entry means that no half-made replacement file stays behind after the failure.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(kFolder), std::filesystem::directory_iterator()), 1);
}

// The new backup goes beside the earlier one and replaces it only when whole.
TEST_F(FlashBackupTest, BackupThatCannotWriteItsFileFailsAndKeepsTheEarlierBackup) {
  WriteFile("earlier backup\n");
  // The limit is set after WriteFile because the earlier backup could not be written under it. The
  // port's own writes then fail, and it must return 0 without having touched the earlier file.
  const walltest::FileSizeLimit full(0);
  if (!full.supported()) GTEST_SKIP() << "needs a limit on file sizes";
  EXPECT_EQ(port_.ReadCabinetFlashdata(), 0);
  EXPECT_EQ(FileText(), "earlier backup\n");
}

TEST_F(FlashBackupTest, BackupLeavesOnlyTheBackupFileBehind) {
  ASSERT_EQ(port_.ReadCabinetFlashdata(), 1);
  // A replacement file left over after the move would show up as a second name.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(kFolder)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"FlashDataFiles.txt"});
}

// Page 2k of a cabinet as the restore writes it.
sim::Trace GainPageWrite(int bus, int page, int red, int green, int blue) {
  // Registers 86 to 94 are the nine matrix entries, and the page's three words travel on the
  // diagonal, 86, 90 and 94, with zeros elsewhere. Register 147 opens the flash with 2 and closes
  // it with 3, each followed by 0. The pulse 0, 1, 0 on register 304 stores the page, with a wait
  // of 75 after each step.
  return {Write(bus, 141, page), Write(bus, 147, 2), Write(bus, 147, 0), Write(bus, 86, red),
          Write(bus, 87, 0),     Write(bus, 88, 0),  Write(bus, 89, 0),  Write(bus, 90, green),
          Write(bus, 91, 0),     Write(bus, 92, 0),  Write(bus, 93, 0),  Write(bus, 94, blue),
          Write(bus, 304, 0),    sim::Wait(75),      Write(bus, 304, 1), sim::Wait(75),
          Write(bus, 304, 0),    sim::Wait(75),      Write(bus, 147, 3), Write(bus, 147, 0)};
}

TEST_F(FlashBackupTest, RestoreWritesEachEvenPageOnceAndAppliesEachCabinet) {
  SetDistinctGains();
  const std::string text = BackupText();
  // The reset clears the gains, so whatever the wall holds afterwards came from the file.
  ResetWall({});
  WriteFile(text);
  port_.cabinetId = 7;

  EXPECT_EQ(port_.WriteCabinetFlashData(), 1);

  sim::Trace expected;
  for (int cabinet = 0; cabinet < kCabinets; ++cabinet) {
    const int bus = 2 * (cabinet + 16);
    for (int page = 0; page < 24; page += 2) {
      const sim::Gains even = DistinctGains(cabinet, page);
      const sim::Gains odd = DistinctGains(cabinet, page + 1);
      // The even module goes into the upper seven bits. For page 0 of cabinet 0 the words are 0 *
      // 128 + 3 = 3, 40 * 128 + 51 = 5171 and 90 * 128 + 107 = 11627.
      const sim::Trace pageWrite = GainPageWrite(bus, page, even.red * 128 + odd.red, even.green * 128 + odd.green,
                                                 even.blue * 128 + odd.blue);
      expected.insert(expected.end(), pageWrite.begin(), pageWrite.end());
    }
    // The apply comes once per cabinet, after its twelfth page and before the next cabinet is
    // addressed.
    for (const sim::Access& access : {Write(bus, 388, 0), sim::Wait(70), Write(bus, 388, 1), sim::Wait(70)}) {
      expected.push_back(access);
    }
  }
  EXPECT_TRACE(expected, trace());
  // Per cabinet, twelve pages wait 3 * 75 = 225 each and the apply waits 2 * 70 = 140. The writes
  // are 12 * 17 + 2 = 206.
  EXPECT_EQ(walltest::TotalWait(trace()), kCabinets * (12 * 225 + 140));
  EXPECT_EQ(sim::Only(trace(), {sim::AccessKind::WriteWord}).size(), static_cast<size_t>(kCabinets) * 206);
  for (int cabinet = 0; cabinet < kCabinets; ++cabinet) {
    // Page 22 is stored last, so its words are displayed only if the apply came after all the
    // pages.
    EXPECT_EQ(wall().cabinet(cabinet).displayedGainWords(22), wall().cabinet(cabinet).gainWords(22));
  }
  EXPECT_EQ(port_.cabinetId, 7);
}

TEST_F(FlashBackupTest, BothOperationsLeaveTheAddressOfCabinet95) {
  // The order matters: the backup runs first and makes the file that the restore then reads.
  for (int (LumitrimPort::*operation)() : {&LumitrimPort::ReadCabinetFlashdata, &LumitrimPort::WriteCabinetFlashData}) {
    LumitrimPort port;
    port.cabinetId = 3;
    EXPECT_EQ((port.*operation)(), 1);
    wall().clearTrace();
    port.DisplayChangesCC(true);
    // Bus address 222 is 2 * (95 + 16). cabinetId is back at 3 while the address is still that of
    // cabinet 95, so an ApplyChanges sent now reaches cabinet 95 and not cabinet 3.
    EXPECT_TRACE((sim::Trace{Write(222, 388, 1), sim::Wait(70)}), trace());
    EXPECT_EQ(port.slaveAddress, 111);
    EXPECT_EQ(port.cabinetId, 3);
  }
}

TEST_F(FlashBackupTest, RestoreWithoutABackupFileFailsWithNothingSent) {
  EXPECT_EQ(port_.WriteCabinetFlashData(), 0);
  EXPECT_TRACE(sim::Trace{}, trace());
}

// Edits of a valid backup file of the distinct-gains wall. Its first block
// starts "Cabinet ID : 0", "0 :     0,   40,   90", "1 :     3,   51,  107".
struct FileCase {
  const char* name;
  std::string (*edit)(std::string text);
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  // Changes the first match only. Text that is not found fails the test, so a case cannot pass by
  // leaving the file as it was.
  const size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return text.replace(at, from.size(), to);
}

std::string CutAfter(const std::string& text, const std::string& mark) {
  // Cuts at the first match, so a mark must be unique up to the place meant. "23 :    32," is: of
  // cabinets 0 to 95, only 95 has 5 * cabinet + 69 leave 32 when divided by 128.
  const size_t at = text.find(mark);
  EXPECT_NE(at, std::string::npos) << mark;
  return text.substr(0, at + mark.size());
}

class RestoreFileTest : public FlashBackupTest, public ::testing::WithParamInterface<FileCase> {
 protected:
  // Writes the edited backup and clears the wall.
  void WriteEditedBackup() {
    SetDistinctGains();
    // The backup has to run before the reset, while the wall still holds the distinct gains that
    // the edits search for.
    const std::string text = GetParam().edit(BackupText());
    ResetWall({});
    WriteFile(text);
  }
};

using RestoreRefusesTest = RestoreFileTest;

TEST_P(RestoreRefusesTest, WithNoBridgeCallAtAll) {
  WriteEditedBackup();
  EXPECT_EQ(port_.WriteCabinetFlashData(), 0);
  // Some cases are faulty only in the last cabinet. The empty trace shows that the whole file is
  // checked before the first write, so a refused file never leaves the wall half restored.
  EXPECT_TRACE(sim::Trace{}, trace());
}

// "95Blocks" joins the end of block 0 to the header of cabinet 2 and so drops block 1, while
// "97Blocks" adds one block too many. The "s" suffix in "Garbage" keeps the zero bytes; a plain
// literal would end at the first one.
INSTANTIATE_TEST_SUITE_P(
    MalformedFiles, RestoreRefusesTest,
    ::testing::Values(
        FileCase{"Empty", [](std::string) { return std::string(); }},
        FileCase{"Garbage", [](std::string) { return "\x7f" "ELF\x02\x01\0\0 not a backup\n\xff\xfe"s; }},
        FileCase{"TruncatedInAHeader", [](std::string t) { return CutAfter(t, "Cabinet ID : 50\n") + "Cabinet"; }},
        FileCase{"TruncatedAfterAHeader", [](std::string t) { return CutAfter(t, "Cabinet ID : 95\n"); }},
        FileCase{"TruncatedInAModuleLine", [](std::string t) { return CutAfter(t, "23 :    32,"); }},
        FileCase{"TruncatedBeforeTheLastModuleLine", [](std::string t) { return CutAfter(t, "22 :    29,   51,   35\n"); }},
        FileCase{"95Blocks", [](std::string t) { return CutAfter(t, "23 :    69,   37,   97\n") + t.substr(t.find("Cabinet ID : 2\n")); }},
        FileCase{"97Blocks", [](std::string t) { return t + ZeroBlock(96); }},
        FileCase{"TextAfterTheLastBlock", [](std::string t) { return t + "end\n"; }},
        FileCase{"MissingComma", [](std::string t) { return Replace(t, "1 :     3,   51,", "1 :     3   51,"); }},
        FileCase{"BlankBeforeAComma", [](std::string t) { return Replace(t, "1 :     3,   51,", "1 :     3 ,   51,"); }},
        FileCase{"MissingColon", [](std::string t) { return Replace(t, "1 :     3,", "1      3,"); }},
        FileCase{"LetterInAGain", [](std::string t) { return Replace(t, "1 :     3,   51,", "1 :     3,   5a,"); }},
        FileCase{"MissingGain", [](std::string t) { return Replace(t, "1 :     3,   51,  107", "1 :     3,   51,"); }},
        FileCase{"ExtraValue", [](std::string t) { return Replace(t, "1 :     3,   51,  107", "1 :     3,   51,  107,  5"); }},
        FileCase{"GainOf128", [](std::string t) { return Replace(t, "1 :     3,", "1 :   128,"); }},
        FileCase{"GainOfMinus1", [](std::string t) { return Replace(t, "1 :     3,   51,", "1 :     3,   -1,"); }},
        FileCase{"GainBeyondInt", [](std::string t) { return Replace(t, "  107\n", "  99999999999999999999\n"); }},
        FileCase{"GainOf128InTheLastCabinet", [](std::string t) { return Replace(t, "23 :    32,   62,   52", "23 :    32,   62,  128"); }},
        FileCase{"HeaderOfOneWord", [](std::string t) { return Replace(t, "Cabinet ID : 1\n", "Cabinet : 1\n"); }},
        FileCase{"HeaderColonInsideTheSecondWord", [](std::string t) { return Replace(t, "Cabinet ID : 1\n", "Cabinet ID: 1\n"); }},
        FileCase{"HeaderWithoutColon", [](std::string t) { return Replace(t, "Cabinet ID : 1\n", "Cabinet ID 1\n"); }},
        FileCase{"HeaderMissing", [](std::string t) { return Replace(t, "Cabinet ID : 1\n", ""); }},
        FileCase{"BlankLineInsideABlock", [](std::string t) { return Replace(t, "1 :     3,", "\n1 :     3,"); }},
        FileCase{"TwoLinesOnOne", [](std::string t) { return Replace(t, "  90\n1 :", "  90 1 :"); }}),
    walltest::RowName);

// The first gain page of cabinet 0 after a restore of an accepted file:
// module 0 gets 1, 2, 3 wherever a case rewrites its line.
using RestoreAcceptsTest = RestoreFileTest;

TEST_P(RestoreAcceptsTest, AndWritesBlockNToCabinetN) {
  WriteEditedBackup();
  EXPECT_EQ(port_.WriteCabinetFlashData(), 1);
  // Module 1 keeps 3, 51 and 107 from the backup, so the words are 131, 307 and 491. They show
  // that the rewritten line was read as module 0 and did not shift the line after it.
  EXPECT_EQ(wall().cabinet(0).gainWords(0), (std::array<std::uint16_t, 3>{1 * 128 + 3, 2 * 128 + 51, 3 * 128 + 107}));
  // The last page of the last cabinet would be wrong if an edit near the top had moved the blocks.
  EXPECT_EQ(wall().cabinet(95).gainWords(22), (std::array<std::uint16_t, 3>{29 * 128 + 32, 51 * 128 + 62, 35 * 128 + 52}));
}

const std::string kModule0 = "0 :     0,   40,   90\n";

// Position decides where gains go: the first block is cabinet 0 and its first line module 0,
// whatever numbers are written there. A header needs two words and then a separate colon, so
// "Cabinet ID :0" passes where "Cabinet ID: 1" is refused. Blank lines are accepted only after the
// last block.
INSTANTIATE_TEST_SUITE_P(
    WellFormedFiles, RestoreAcceptsTest,
    ::testing::Values(
        FileCase{"NoBlanks", [](std::string t) { return Replace(t, kModule0, "0:1,2,3\n"); }},
        FileCase{"ManyBlanksAndTabs", [](std::string t) { return Replace(t, kModule0, " \t 0 \t :\t  1,\t 2,   3 \t \n"); }},
        FileCase{"Signs", [](std::string t) { return Replace(t, kModule0, "0 : +1, +2, +3\n"); }},
        FileCase{"ModuleNumberNotUsed", [](std::string t) { return Replace(t, kModule0, "5 : 1, 2, 3\n"); }},
        FileCase{"CabinetIdNotUsed", [](std::string t) { return Replace(Replace(t, "Cabinet ID : 0\n", "Cabinet ID : 7\n"), kModule0, "0 : 1, 2, 3\n"); }},
        FileCase{"OtherHeaderWords", [](std::string t) { return Replace(Replace(t, "Cabinet ID : 0\n", "  Kabinett   Nr  :0\n"), kModule0, "0 : 1, 2, 3\n"); }},
        FileCase{"HeaderWithoutBlanks", [](std::string t) { return Replace(Replace(t, "Cabinet ID : 0\n", "Cabinet ID :0\n"), kModule0, "0 : 1, 2, 3\n"); }},
        FileCase{"LastLineWithoutLineEnd", [](std::string t) { return Replace(t.substr(0, t.size() - 1), kModule0, "0 : 1, 2, 3\n"); }},
        FileCase{"BlankLinesAtTheEnd", [](std::string t) { return Replace(t + "\n  \n\n", kModule0, "0 : 1, 2, 3\n"); }}),
    walltest::RowName);

// A backup restored on a cleared wall gives back every even page exactly,
// whether its lines end in LF or, as written on Windows, in CR LF.
struct LineEndCase {
  const char* name;
  const char* lineEnd;
};

class RestoreRoundTripTest : public FlashBackupTest, public ::testing::WithParamInterface<LineEndCase> {};

TEST_P(RestoreRoundTripTest, RebuildsEveryPairGainWord) {
  SetDistinctGains();
  // Taken before the reset, which clears the wall these words come from.
  const auto stored = EvenPages();
  std::string text;
  // Lines has removed the line ends, so each line gets exactly the one under test, on any
  // platform.
  for (const std::string& line : Lines(BackupText())) text += line + GetParam().lineEnd;
  ResetWall({});
  WriteFile(text);

  EXPECT_EQ(port_.WriteCabinetFlashData(), 1);

  EXPECT_EQ(EvenPages(), stored);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, RestoreRoundTripTest,
                         ::testing::Values(LineEndCase{"LF", "\n"}, LineEndCase{"CRLF", "\r\n"}),
                         walltest::RowName);

}  // namespace
