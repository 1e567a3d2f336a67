// Reading, writing and dumping the EEPROM image on the simulated wall, and
// the version check of the record at EEPROM address 20.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "tests/quillon/image_support.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/WallFixture.h"

namespace {

using namespace quillontest;
using sim::ReadBlock;
using sim::Wait;
using sim::WriteBlock;
using walltest::WallTest;

namespace fs = std::filesystem;

constexpr int kSize = fmt::kImageSize;

// The image spans two device addresses of 64 KiB each: 0xFFFF is the last byte on 0xA0, and
// 0x10000 is offset 0 on 0xA2.
int Bus(int address) { return address < 0x10000 ? 0xA0 : 0xA2; }
int DeviceOffset(int address) { return address & 0xFFFF; }

std::vector<int> BytesAt(const Bytes& bytes, int address, int count) {
  return {bytes.begin() + address, bytes.begin() + address + count};
}

// count is in words, so 2 * count bytes are read. The byte at the lower address is the high half:
// 0x12, 0x34 give 0x1234.
std::vector<int> WordsAt(const Bytes& bytes, int address, int count) {
  std::vector<int> words;
  for (int i = 0; i < count; ++i) {
    words.push_back(bytes[static_cast<size_t>(address + 2 * i)] * 256 +
                    bytes[static_cast<size_t>(address + 2 * i + 1)]);
  }
  return words;
}

// Every byte a different value, so that misplaced blocks show.
Bytes Pattern() {
  Bytes bytes(kSize);
  // 13 is odd, so the 256 bytes of a block differ from one another, and i >> 8 moves each block by
  // one against the one before: byte 0 is 0, byte 256 is 1.
  for (int i = 0; i < kSize; ++i) bytes[static_cast<size_t>(i)] = static_cast<std::uint8_t>(i * 13 + (i >> 8));
  return bytes;
}

// The dump path as EEPROM.ini names it, in the platform's form.
#if defined(_WIN32)
std::string DumpName(const std::string& text) { return ".\\EEPROM\\" + text + ".bin"; }
#else
std::string DumpName(const std::string& text) { return "./EEPROM/" + text + ".bin"; }
#endif

using EepromTest = WallTest;

// ---------------------------------------------------------------- ReadEEPROM

sim::Trace FullRead(const Bytes& eeprom) {
  sim::Trace expected;
  // Steps of 128 give 1024 reads, each with its pause, the last one too. No block crosses 0x10000,
  // where the bus address changes.
  for (int address = 0; address < kSize; address += 128) {
    expected.push_back(ReadBlock(Bus(address), DeviceOffset(address), BytesAt(eeprom, address, 128)));
    expected.push_back(Wait(10));
  }
  return expected;
}

TEST_F(EepromTest, ReadEepromReadsTheWholeEepromIn1024BlocksOf128BytesWith10msPauses) {
  const Bytes image = Build(imagewriter::ExampleContent()).bytes;
  wall().eeprom() = image;
  auto q = NewQuillon();
  EXPECT_TRUE(q->ReadEEPROM());
  EXPECT_TRACE(FullRead(image), trace());
  EXPECT_EQ(ImageOf(*q), image);
  EXPECT_EQ(walltest::TotalWait(trace()), 10240);
}

TEST_F(EepromTest, ReadEepromWithoutADumpFileCreatesTheFolderAndWritesNothing) {
  wall().eeprom() = Build(VersionOnly("V1.0")).bytes;
  // SaveEEPROMImage returns false when there is no dump to replace, but ReadEEPROM still returns
  // true: its result tells of the read and the parse.
  EXPECT_TRUE(NewQuillon()->ReadEEPROM());
  EXPECT_TRUE(fs::is_directory("EEPROM"));
  EXPECT_TRUE(fs::is_empty("EEPROM"));
  EXPECT_FALSE(fs::exists("EEPROM.ini"));
}

TEST_F(EepromTest, ReadEepromReplacesAnExistingDumpAndNamesItInTheIni) {
  const Bytes image = Build(VersionOnly("V1.0")).bytes;
  wall().eeprom() = image;
  fs::create_directory("EEPROM");
  // A dump is written only where one exists, so the test has to put one there. The old one is
  // longer than the image, so a leftover tail would show.
  WriteFile("EEPROM/V1.0.bin", Bytes(200000, 0x11));
  EXPECT_TRUE(NewQuillon()->ReadEEPROM());
  EXPECT_EQ(ReadFile("EEPROM/V1.0.bin"), image);
  EXPECT_EQ(ReadText("EEPROM.ini"), DumpName("V1.0") + "\n");
}

// An EEPROM that does not answer reads as zeros, which parse as an image with
// no sections; the earlier image's version text must not name its dump.
TEST_F(EepromTest, ReadEepromOfAnImageWithoutVersionKeepsTheEarlierDump) {
  const Bytes image = Build(VersionOnly("V1.0")).bytes;
  wall().eeprom() = image;
  fs::create_directory("EEPROM");
  WriteFile("EEPROM/V1.0.bin", Bytes(10, 0x11));
  auto q = NewQuillon();
  // The first read gives the object the version text V1.0 and proves that the dump gets replaced;
  // without that, an unchanged dump after the second read would show nothing.
  ASSERT_TRUE(q->ReadEEPROM());
  ASSERT_EQ(ReadFile("EEPROM/V1.0.bin"), image);
  fs::remove("EEPROM.ini");

  wall().setBridgeAttached(false);
  EXPECT_TRUE(q->ReadEEPROM()) << "all zeros parse";
  EXPECT_EQ(ImageOf(*q), Bytes(kSize, 0));
  EXPECT_EQ(ReadFile("EEPROM/V1.0.bin"), image);
  EXPECT_FALSE(fs::exists("EEPROM.ini"));
}

TEST_F(EepromTest, ReadEepromThatDoesNotParseKeepsWhatWasReadAndWritesNoFile) {
  const Bytes image = Build(VersionOnly("V1.0")).bytes;
  wall().eeprom() = image;
  // Address 20 holds the length and 21 the V, so 22 is the 1: it arrives as 0x31 ^ 0x40 = 0x71,
  // and the record's checksum no longer fits.
  wall().injectEepromReadFault(22, 0x40);  // a text byte
  fs::create_directory("EEPROM");
  WriteFile("EEPROM/V1.0.bin", Bytes(10, 0x11));
  auto q = NewQuillon();
  EXPECT_FALSE(q->ReadEEPROM());
  // The object keeps the changed byte: a failed parse neither restores earlier content nor erases
  // what came in.
  Bytes expected = image;
  expected[22] ^= 0x40;
  EXPECT_EQ(ImageOf(*q), expected);
  EXPECT_EQ(ReadFile("EEPROM/V1.0.bin"), Bytes(10, 0x11));
  EXPECT_FALSE(fs::exists("EEPROM.ini"));
}

// Seeded bit flips on the way from the EEPROM: the image's checksums refuse
// what was read, and neither the dump nor EEPROM.ini takes it.
TEST_F(EepromTest, ReadEepromUnderNoiseFailsAndKeepsTheDumpAndItsRecord) {
  const Bytes image = Build(imagewriter::ExampleContent()).bytes;
  wall().eeprom() = image;
  fs::create_directory("EEPROM");
  const std::string dump = "EEPROM/V1.0.bin";  // the example image's version text
  WriteFile(dump, image);
  WriteFile("EEPROM.ini", {'e', '\n'});

  wall().injectEepromNoise(7, 0.01);
  auto q = NewQuillon();
  EXPECT_FALSE(q->ReadEEPROM());
  EXPECT_NE(ImageOf(*q), image) << "the noise reached the object";
  EXPECT_EQ(wall().eeprom(), image) << "a read changes nothing on the wall";
  EXPECT_EQ(ReadFile(dump), image);
  EXPECT_EQ(ReadText("EEPROM.ini"), "e\n");
  EXPECT_EQ(walltest::TotalWait(trace()), 10240) << "one pass, no retries";
}

TEST_F(EepromTest, ReadEepromOfAnErasedEepromFails) {
  // The new wall's EEPROM is all 0xFF. No EEPROM folder appears, whereas a valid image without a
  // dump does create one: a failed parse ends the call before the dump step.
  auto q = NewQuillon();
  EXPECT_FALSE(q->ReadEEPROM());
  EXPECT_EQ(ImageOf(*q), Bytes(kSize, 0xFF));
  EXPECT_FALSE(fs::exists("EEPROM"));
}

// ---------------------------------------------------------------- WriteEEPROM

sim::Trace BlockWrite(const Bytes& image, int block) {
  // Each 256-byte block goes out as 128 words and comes back as 256 bytes. Block 300 starts at
  // 76800, which is offset 11264 on 0xA2. The read-back is at index 2 of the four steps, which the
  // tests below use to change it.
  const int address = 256 * block;
  return {WriteBlock(Bus(address), DeviceOffset(address), WordsAt(image, address, 128)), Wait(10),
          ReadBlock(Bus(address), DeviceOffset(address), BytesAt(image, address, 256)), Wait(10)};
}

TEST_F(EepromTest, WriteEepromWritesAndVerifies512BlocksOf256Bytes) {
  const Bytes image = Pattern();  // need not parse
  auto q = NewQuillon();
  Load(*q, image);
  EXPECT_TRUE(q->WriteEEPROM());
  EXPECT_EQ(wall().eeprom(), image);
  sim::Trace expected;
  for (int block = 0; block < 512; ++block) {
    const sim::Trace steps = BlockWrite(image, block);
    expected.insert(expected.end(), steps.begin(), steps.end());
  }
  EXPECT_TRACE(expected, trace());
  EXPECT_EQ(ImageOf(*q), image) << "the object is unchanged";
}

TEST_F(EepromTest, WriteEepromStopsAfterTheBlockThatReadsBackWrong) {
  const Bytes image = Pattern();
  // 300 lies in block 1 at offset 44. The fault changes what is read and not what is stored, so
  // the block is right on the wall and still counts as failed.
  wall().injectEepromReadFault(300, 0x01);
  auto q = NewQuillon();
  Load(*q, image);
  EXPECT_FALSE(q->WriteEEPROM());

  sim::Trace expected = BlockWrite(image, 0);
  sim::Trace second = BlockWrite(image, 1);
  auto& readBack = second[2].data;
  readBack[300 - 256] ^= 0x01;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_TRACE(expected, trace());

  const auto& eeprom = wall().eeprom();
  EXPECT_TRUE(std::equal(image.begin(), image.begin() + 512, eeprom.begin())) << "blocks 0 and 1 written";
  EXPECT_TRUE(std::all_of(eeprom.begin() + 512, eeprom.end(), [](std::uint8_t b) { return b == 0xFF; }))
      << "the rest keeps its old content";
}

// A write that reports nothing and does not land: the read-back is what
// catches it. The write stops at that block and leaves the rest as it was.
TEST_F(EepromTest, WriteEepromStopsAtTheBlockWhoseWriteLandedNowhere) {
  const Bytes image = Pattern();
  // The loss is noticed because the pattern's byte there is not 0xFF: 700 * 13 + 2 = 9102, which
  // is 0x8E in eight bits.
  wall().injectEepromLostWrite(700);  // in block 2
  auto q = NewQuillon();
  Load(*q, image);
  EXPECT_FALSE(q->WriteEEPROM());

  sim::Trace expected = BlockWrite(image, 0);
  for (int block : {1, 2}) {
    const sim::Trace steps = BlockWrite(image, block);
    expected.insert(expected.end(), steps.begin(), steps.end());
  }
  // Two blocks of four steps come first, so the read-back of the third is at index 10.
  expected[10].data[700 - 512] = 0xFF;  // block 2's read-back: the erased byte
  EXPECT_TRACE(expected, trace());

  Bytes landed(kSize, 0xFF);
  std::copy(image.begin(), image.begin() + 768, landed.begin());
  landed[700] = 0xFF;
  EXPECT_EQ(wall().eeprom(), landed);
}

// ---------------------------------------------------------------- SaveEEPROMImage

struct DumpCase {
  const char* name;
  std::string text;
};


class SaveDump : public WallTest, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(SaveDump, ReplacesTheDumpNamedAfterTheVersionText) {
  const std::string path = DumpName(GetParam().text);
#if defined(_WIN32)
  // Windows' file calls take at most 259 characters of the whole path, the
  // working folder's included, and the replacement's name is longer still.
  constexpr size_t kWindowsLongestPath = 259;
  if (fs::absolute(path).string().size() + platform::kReplacementNameExtra > kWindowsLongestPath) {
    GTEST_SKIP() << "the replacement of " << path << " would pass Windows' path limit in this working folder";
  }
#endif
  auto q = NewQuillon();
  Load(*q, Build(VersionOnly(GetParam().text)).bytes);
  // The dump is named after the version text parsed from the loaded bytes, so the parse must
  // succeed before the save means anything.
  ASSERT_TRUE(q->PasingEEPROM());
  fs::create_directory("EEPROM");
  WriteFile(path, {1, 2, 3});

  EXPECT_TRUE(q->SaveEEPROMImage());
  EXPECT_EQ(ReadFile(path), ImageOf(*q));
  EXPECT_EQ(ReadText("EEPROM.ini"), path + "\n");
}

// An empty text is still a version and gives the file name .bin. A 0xFF byte is accepted here,
// although CheckVersion refuses it. 238 characters make a file name of 242 with the extension; one
// more is refused below.
INSTANTIATE_TEST_SUITE_P(Texts, SaveDump,
                         ::testing::Values(DumpCase{"Plain", "V1.0"}, DumpCase{"Empty", ""},
                                           DumpCase{"SpacesAndDots", "Wall 2.1 .. final"},
                                           DumpCase{"HighBytes", "V\xE9\xFF"},
                                           DumpCase{"Longest", std::string(238, 'x')}),
                         walltest::RowName);

TEST_F(EepromTest, SaveEepromImageWithoutAnExistingDumpOnlyCreatesTheFolder) {
  auto q = NewQuillon();
  Load(*q, Build(VersionOnly("V1.0")).bytes);
  ASSERT_TRUE(q->PasingEEPROM());
  EXPECT_FALSE(q->SaveEEPROMImage());
  EXPECT_TRUE(fs::is_directory("EEPROM"));
  EXPECT_TRUE(fs::is_empty("EEPROM"));
  EXPECT_FALSE(fs::exists("EEPROM.ini"));
}

TEST_F(EepromTest, SaveEepromImageReportsAnIniThatCannotBeWritten) {
  auto q = NewQuillon();
  Load(*q, Build(VersionOnly("V1.0")).bytes);
  ASSERT_TRUE(q->PasingEEPROM());
  fs::create_directory("EEPROM");
  WriteFile("EEPROM/V1.0.bin", {});
  // A folder under that name keeps the file from being opened. The dump is written before the
  // record, so the call returns false with a new dump in place.
  fs::create_directory("EEPROM.ini");
  EXPECT_FALSE(q->SaveEEPROMImage());
  EXPECT_EQ(ReadFile("EEPROM/V1.0.bin"), ImageOf(*q)) << "the dump itself is written";
}

TEST_F(EepromTest, SaveEepromImageThatCannotWriteTheDumpKeepsTheEarlierOne) {
  auto q = NewQuillon();
  Load(*q, Build(VersionOnly("V1.0")).bytes);
  ASSERT_TRUE(q->PasingEEPROM());
  fs::create_directory("EEPROM");
  WriteFile("EEPROM/V1.0.bin", Bytes(10, 0x11));
  // Set only after the old dump is written, as the limit would stop that too. The earlier dump
  // survives because the new content goes to a separate replacement file and not over the old one.
  const walltest::FileSizeLimit full(0);
  if (!full.supported()) GTEST_SKIP() << "needs a limit on file sizes";
  EXPECT_FALSE(q->SaveEEPROMImage());
  EXPECT_EQ(ReadFile("EEPROM/V1.0.bin"), Bytes(10, 0x11));
  EXPECT_FALSE(fs::exists("EEPROM.ini"));
}

// Every file below the working folder with its content.
std::map<std::string, Bytes> Files() {
  std::map<std::string, Bytes> files;
  for (const auto& entry : fs::recursive_directory_iterator(".")) {
    if (entry.is_regular_file()) files[entry.path().string()] = ReadFile(entry.path());
  }
  return files;
}

class UnsafeVersionText : public WallTest, public ::testing::WithParamInterface<DumpCase> {};

TEST_P(UnsafeVersionText, IsRefusedWithNoFileWrittenAndTheIniUntouched) {
  auto q = NewQuillon();
  Load(*q, Build(VersionOnly(GetParam().text)).bytes);
  ASSERT_TRUE(q->PasingEEPROM());
  // Files the text could reach if it were taken as a path.
  fs::create_directories("EEPROM/sub");
  // Only existing files are replaced, so the targets must exist: sub/x leads to EEPROM/sub/x.bin
  // and ../escaped to escaped.bin beside the folder.
  WriteFile("EEPROM/sub/x.bin", {1});
  WriteFile("escaped.bin", {2});
  WriteFile("EEPROM.ini", {'o', 'l', 'd', '\n'});
  const auto before = Files();

  EXPECT_FALSE(q->SaveEEPROMImage());
  EXPECT_EQ(Files(), before);
}

// These are refused on each platform, the Windows device names included, in upper or lower case
// and with an extension or a trailing space. 239 characters is one more than the longest text
// saved above.
INSTANTIATE_TEST_SUITE_P(Texts, UnsafeVersionText,
                         ::testing::Values(DumpCase{"ParentFolder", "../escaped"}, DumpCase{"Slash", "sub/x"},
                                           DumpCase{"Backslash", "sub\\x"}, DumpCase{"Colon", "C:escaped"},
                                           DumpCase{"Star", "*"}, DumpCase{"Question", "x?"}, DumpCase{"Quote", "x\""},
                                           DumpCase{"Less", "x<"}, DumpCase{"Greater", "x>"}, DumpCase{"Bar", "x|"},
                                           DumpCase{"Newline", "x\ny"}, DumpCase{"Control1F", "x\x1F"},
                                           DumpCase{"Delete", "x\x7F"},
                                           DumpCase{"OnlyDot", "."}, DumpCase{"DeviceCon", "CON"},
                                           DumpCase{"DeviceWithExtension", "nul.txt"}, DumpCase{"DeviceCom1", "com1"},
                                           DumpCase{"DeviceLpt9WithSpace", "LPT9 "},
                                           DumpCase{"LongerThanItsReplacementTakes", std::string(239, 'x')}),
                         walltest::RowName);

// ---------------------------------------------------------------- CheckVersion

struct VersionRecord {
  const char* name;
  Bytes record;  // from EEPROM address 20
  bool wellFormed;
};


// Length, text, then the XOR of both: for ABC 3 ^ 0x41 ^ 0x42 ^ 0x43 = 0x43, and a sumChange of
// 0x10 turns it into 0x53. The text may have at most 255 bytes, as the length is one byte.
Bytes Record(const std::string& text, int sumChange = 0) {
  Bytes record{static_cast<std::uint8_t>(text.size())};
  int sum = static_cast<int>(text.size());
  for (char c : text) {
    record.push_back(static_cast<std::uint8_t>(c));
    sum ^= static_cast<std::uint8_t>(c);
  }
  record.push_back(static_cast<std::uint8_t>(sum ^ sumChange));
  return record;
}

class CheckVersionTest : public WallTest, public ::testing::WithParamInterface<VersionRecord> {};

TEST_P(CheckVersionTest, AcceptsOnlyAWellFormedRecord) {
  const Bytes& record = GetParam().record;
  std::copy(record.begin(), record.end(), wall().eeprom().begin() + 20);
  const Bytes eeprom = wall().eeprom();
  auto q = NewQuillon();
  EXPECT_EQ(q->CheckVersion(), GetParam().wellFormed);

  // One read covers addresses 20 to 275, enough for a length byte, up to 254 characters and the
  // sum. With length 255 the sum lies at 276 and takes a second read of one byte; an erased
  // record, whose length reads as 255, takes it too.
  sim::Trace expected{ReadBlock(0xA0, 20, BytesAt(eeprom, 20, 256)), Wait(10)};
  if (record[0] == 255) expected.insert(expected.end(), {ReadBlock(0xA0, 276, {eeprom[276]}), Wait(10)});
  EXPECT_TRACE(expected, trace());
}

// Good is spelled out by hand, so one record does not depend on Record. The text with 0xFF is
// split because the C would otherwise join the hex escape, and the one with a zero is given its
// length because the literal would end there. Empty has a matching sum of 0 and is refused all the
// same.
INSTANTIATE_TEST_SUITE_P(
    Records, CheckVersionTest,
    ::testing::Values(VersionRecord{"Good", {3, 0x41, 0x42, 0x43, 0x43}, true},
                      VersionRecord{"BadlySummed", Record("ABC", 0x10), false},
                      VersionRecord{"ErasedByteInText",
                                    Record("A\xFF"
                                           "C"),
                                    false},
                      VersionRecord{"ZeroByteInText", Record(std::string("A\0C", 3)), false},
                      VersionRecord{"Empty", Record(""), false}, VersionRecord{"Erased", Bytes(257, 0xFF), false},
                      VersionRecord{"Longest", Record(std::string(255, 'A')), true},
                      VersionRecord{"LongestBadlySummed", Record(std::string(255, 'A'), 1), false}),
    walltest::RowName);

TEST_F(EepromTest, CheckVersionChangesNothingInTheObject) {
  std::copy_n(Record("V1.0").begin(), 6, wall().eeprom().begin() + 20);
  auto q = NewQuillon();
  // A new object serves as the reference, since nothing was loaded into q.
  auto before = NewQuillon();
  EXPECT_TRUE(q->CheckVersion());
  EXPECT_EQ(0, std::memcmp(q.get(), before.get(), sizeof(Quillon)));
}

}  // namespace
