// The image parser over images from the image writer and hand-edited bytes:
// which images pass, which sections are refused, and what the members hold
// after a parse that fails part way.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/quillon/image_support.h"
#include "tests/support/TableRows.h"

namespace {

using namespace quillontest;
using imagewriter::BuiltImage;
using imagewriter::ExampleContent;
using imagewriter::ImageContent;
using imagewriter::Layout;

// Size of the whole image, from which the boundary cases count back to place a section flush with
// the last byte.
constexpr int kSize = fmt::kImageSize;

// Built on the first call and then shared by all tests, so a test that edits bytes has to take its
// own copy.
const BuiltImage& FullImage() {
  static const BuiltImage built = Build(ExampleContent());
  return built;
}

// Loads the bytes and parses them into the same object. It does not reset the object, and several
// tests rely on this by parsing two images in a row to see what the second leaves behind.
bool Parse(Quillon& q, const Bytes& bytes) {
  Load(q, bytes);
  return q.PasingEEPROM();
}

// Compares raw bytes. Arrays are passed by reference, so their full length is compared and not
// just a pointer. Padding inside a struct would count too, so both objects must have it filled
// alike.
template <class T>
bool Same(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// ---------------------------------------------------------------- which images pass

// The mode header of a built image, copied to `at` with its count set to
// `count` and every offset pointing at mode 0, then announced in the main header.
Bytes WithModeCount(int count) {
  namespace mh = fmt::mode_header;
  Bytes bytes = FullImage().bytes;
  // Leaves room for one mode more than allowed, so a header with 11 modes still fits in the image
  // and can be refused for its count only, not for running past the end.
  const int at = kSize - mh::Size(mh::MaxModes + 1);
  // The checksum starts from the count and takes in each offset by XOR. With ten equal offsets
  // they cancel in pairs and leave 10; with eleven, one offset remains and the sum is 11 ^ offset.
  std::uint32_t sum = static_cast<std::uint32_t>(count);
  bytes[static_cast<size_t>(at)] = static_cast<std::uint8_t>(count);
  for (int i = 0; i < count; ++i) {
    const auto offset = static_cast<std::uint32_t>(FullImage().layout.modes[0]);
    fmt::StoreLittle(&bytes[static_cast<size_t>(at + mh::OffsetsOffset + i * mh::OffsetSize)], mh::OffsetSize, offset);
    sum ^= offset;
  }
  // The checksum comes after the offsets, so its place depends on the count.
  fmt::StoreLittle(&bytes[static_cast<size_t>(at + mh::ChecksumOffset(count))], mh::ChecksumSize, sum);
  Repoint(bytes, fmt::header::ModeHeaderOffset, at);
  return bytes;
}

// The version section of "V1.0" moved so that it starts at `at`.
Bytes VersionAt(int at) {
  BuiltImage built = Build(VersionOnly("V1.0"));
  // The size is that of a four-character text and must change along with the "V1.0" above.
  Move(built.bytes, built.layout.version, at, fmt::version::Size(4));
  Repoint(built.bytes, fmt::header::VersionOffset, at);
  return built.bytes;
}

// Device gamma #1 moved so that it starts at `at`.
Bytes GammaAt(int at) {
  // Only the middle set moves; the version and the other two sets stay where the writer put them,
  // so a refusal comes from this set.
  Bytes bytes = FullImage().bytes;
  Move(bytes, FullImage().layout.gamma[1], at, fmt::gamma::Size);
  Repoint(bytes, fmt::header::DGAM1Offset, at);
  return bytes;
}

// The mode header moved so that it starts at `at`.
Bytes ModeHeaderAt(int at) {
  Bytes bytes = FullImage().bytes;
  // The size is for ten modes, the number in the example content.
  Move(bytes, FullImage().layout.modeHeader, at, fmt::mode_header::Size(10));
  Repoint(bytes, fmt::header::ModeHeaderOffset, at);
  return bytes;
}

// The last mode record moved so that it starts at `at`, the mode header
// pointing there with its checksum kept right.
Bytes LastModeAt(int at) {
  namespace mh = fmt::mode_header;
  Bytes bytes = FullImage().bytes;
  const Layout& layout = FullImage().layout;
  const int last = static_cast<int>(layout.modes.size()) - 1;
  // The size is that of a record with sixteen writes. A shorter move would leave its tail behind,
  // and the two boundary cases would no longer meet the end of the image exactly.
  Move(bytes, layout.modes.back(), at, fmt::mode::Size(16));
  const auto header = static_cast<size_t>(layout.modeHeader);
  const int field = mh::OffsetsOffset + last * mh::OffsetSize;
  // Read before the store below overwrites it, because the old offset is needed to take it out of
  // the checksum.
  const std::uint32_t old = fmt::LoadLittle(&bytes[header + static_cast<size_t>(field)], mh::OffsetSize);
  fmt::StoreLittle(&bytes[header + static_cast<size_t>(field)], mh::OffsetSize, static_cast<std::uint32_t>(at));
  const size_t sumAt = header + static_cast<size_t>(mh::ChecksumOffset(10));
  // XOR with the old offset removes it and XOR with the new one adds it, so the other offsets need
  // not be read. With a sum of 0x0F, an old value of 0x03 and a new one of 0x05 the result is
  // 0x09.
  const std::uint32_t sum = fmt::LoadLittle(&bytes[sumAt], mh::ChecksumSize) ^ old ^ static_cast<std::uint32_t>(at);
  fmt::StoreLittle(&bytes[sumAt], mh::ChecksumSize, sum);
  return bytes;
}

// Content with a mode section alone, so the result of a parse depends on this one mode.
ImageContent OneMode(imagewriter::Mode mode) {
  ImageContent content;
  content.modes = std::vector<imagewriter::Mode>{std::move(mode)};
  return content;
}

imagewriter::Mode WithoutWrites() {
  imagewriter::Mode mode;
  mode.name = "none";
  return mode;
}

// Engages the optional with an empty list, which gives an image with a mode header whose count is
// 0. An optional left empty would mean no mode section.
ImageContent NoModes() {
  ImageContent content;
  content.modes.emplace();
  return content;
}

// The image is a function so that the bytes are built when the test runs; the table itself, set up
// during static initialisation, holds only the recipes.
struct ImageCase {
  const char* name;
  std::function<Bytes()> image;
  bool parses;
};


class ParseImage : public ::testing::TestWithParam<ImageCase> {};

// Checks just the result, on a new object each time. What the members hold afterwards is left to
// the tests further down.
TEST_P(ParseImage, GivesTheExpectedResult) {
  auto q = NewQuillon();
  EXPECT_EQ(Parse(*q, GetParam().image()), GetParam().parses);
}

// The boundary rows come in pairs: a section that ends on the last byte passes, and the same
// section one byte later fails. All zeros pass because no section is announced and the XOR of zero
// offsets is zero.
INSTANTIATE_TEST_SUITE_P(
    Images, ParseImage,
    ::testing::Values(
        ImageCase{"AllZeros", [] { return Bytes(kSize, 0x00); }, true},
        ImageCase{"Erased", [] { return Bytes(kSize, 0xFF); }, false},
        ImageCase{"FullExample", [] { return FullImage().bytes; }, true},
        ImageCase{"EmptyVersion", [] { return Build(VersionOnly("")).bytes; }, true},
        ImageCase{"VersionOf255Bytes", [] { return Build(VersionOnly(std::string(255, 'v'))).bytes; }, true},
        ImageCase{"HighBytesInVersion", [] { return Build(VersionOnly("\x80\xFF\xE9")).bytes; }, true},
        ImageCase{"HighBytesInDescriptorAndName",
                  [] {
                    // The bytes from 0x80 up and the words with their top bit set would turn
                    // negative if read as signed, which could spoil a checksum or a stored value.
                    return Build(OneMode({.descriptor = {0x80, 0xFF, 0x81, 0, 0xC0},
                                          .flags = 0xF0,
                                          .name = "\xC4\xD6\xDC",
                                          .writes = {{0x8001, 0xFFFF}}}))
                        .bytes;
                  },
                  true},
        ImageCase{"ModeCountZero", [] { return Build(NoModes()).bytes; }, true},
        ImageCase{"ModeWithoutWrites", [] { return Build(OneMode(WithoutWrites())).bytes; }, true},
        ImageCase{"VersionEndsAtTheImageEnd", [] { return VersionAt(kSize - fmt::version::Size(4)); }, true},
        ImageCase{"VersionRunsPastTheImageEnd", [] { return VersionAt(kSize - fmt::version::Size(4) + 1); }, false},
        ImageCase{"VersionLengthByteIsTheLastByte", [] { return VersionAt(kSize - 1); }, false},
        ImageCase{"VersionOffsetBeyondTheImage",
                  [] {
                    Bytes bytes = Build(VersionOnly("V1.0")).bytes;
                    // The largest value a three-byte offset can hold.
                    Repoint(bytes, fmt::header::VersionOffset, 0xFFFFFF);
                    return bytes;
                  },
                  false},
        ImageCase{"GammaEndsAtTheImageEnd", [] { return GammaAt(kSize - fmt::gamma::Size); }, true},
        ImageCase{"GammaRunsPastTheImageEnd", [] { return GammaAt(kSize - fmt::gamma::Size + 1); }, false},
        ImageCase{"ModeHeaderEndsAtTheImageEnd", [] { return ModeHeaderAt(kSize - fmt::mode_header::Size(10)); }, true},
        ImageCase{"ModeHeaderRunsPastTheImageEnd", [] { return ModeHeaderAt(kSize - fmt::mode_header::Size(10) + 1); },
                  false},
        ImageCase{"ModeRecordEndsAtTheImageEnd", [] { return LastModeAt(kSize - fmt::mode::Size(16)); }, true},
        ImageCase{"ModeRecordRunsPastTheImageEnd", [] { return LastModeAt(kSize - fmt::mode::Size(16) + 1); }, false},
        ImageCase{"ModeCountOf10", [] { return WithModeCount(10); }, true},
        ImageCase{"ModeCountOf11", [] { return WithModeCount(11); }, false}),
    walltest::RowName);

// ---------------------------------------------------------------- what the members hold

TEST(Parser, FullImageFillsEveryMemberFromTheImage) {
  const ImageContent content = ExampleContent();
  auto q = NewQuillon();
  ASSERT_TRUE(Parse(*q, FullImage().bytes));

  EXPECT_EQ(q->MainHeader.Flags, 0x1F);
  EXPECT_EQ(q->MainHeader.VersionOffset, 20);
  EXPECT_EQ(q->VersionSection.Length, 4);
  EXPECT_STREQ(reinterpret_cast<const char*>(q->VersionSection.Text), "V1.0");
  for (int set = 0; set < 3; ++set) {
    const auto& tables = *content.gamma[static_cast<size_t>(set)];
    int colour = 0;
    // The order of this list must follow the colour index of GammaTables: 0 red, 1 green, 2 blue.
    for (const auto* table : {&tables.red, &tables.green, &tables.blue}) {
      for (int i = 0; i < 4096; ++i) {
        ASSERT_EQ(q->GammaTables[set][colour][i], static_cast<int>((*table)[static_cast<size_t>(i)]))
            << "set " << set << " colour " << colour << " entry " << i;
        // High holds the upper bits of an entry; the two bits shifted out here come from Low.
        ASSERT_EQ(q->GammaRaw[set][colour].High[i], q->GammaTables[set][colour][i] >> 2);
      }
      ++colour;
    }
  }
  ASSERT_EQ(q->ModeHeader.Count, 10);
  for (int m = 0; m < 10; ++m) {
    const imagewriter::Mode& mode = (*content.modes)[static_cast<size_t>(m)];
    const Quillon::ModeRecord& record = q->Modes[m];
    EXPECT_EQ(q->ModeHeader.Offsets[m], FullImage().layout.modes[static_cast<size_t>(m)]);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.Name)), mode.name);
    // The image packs these choices into one flags byte, while the record holds each as a 0 or 1.
    EXPECT_EQ(record.UseDGAM0, (mode.flags & imagewriter::mode_flag::UseDGAM0) ? 1 : 0);
    EXPECT_EQ(record.UseDGAM1, (mode.flags & imagewriter::mode_flag::UseDGAM1) ? 1 : 0);
    EXPECT_EQ(record.UseTGAM1, (mode.flags & imagewriter::mode_flag::UseTGAM1) ? 1 : 0);
    EXPECT_EQ(0, std::memcmp(record.Descriptor, mode.descriptor.data(), 5));
    // Stops the test on a wrong count, since the loop below uses it to index the expected writes.
    ASSERT_EQ(record.PairCount, static_cast<int>(mode.writes.size()));
    for (int i = 0; i < record.PairCount; ++i) {
      EXPECT_EQ(record.Registers[i], mode.writes[static_cast<size_t>(i)].reg);
      EXPECT_EQ(record.Values[i], mode.writes[static_cast<size_t>(i)].value);
    }
  }
}

TEST(Parser, AllZerosReadsNoSectionAndKeepsWhatAnEarlierImageLeft) {
  auto q = NewQuillon();
  ASSERT_TRUE(Parse(*q, FullImage().bytes));
  // Keeps a full copy of the state after the first image, because the second parse works on the
  // same object.
  auto before = NewQuillon();
  *before = *q;
  ASSERT_TRUE(Parse(*q, Bytes(kSize, 0x00)));
  // The main header is read every time and so becomes zero, while the members of sections that are
  // not announced are neither read nor cleared.
  EXPECT_TRUE(Same(q->MainHeader, Quillon::MainHeaderRecord{}));
  EXPECT_TRUE(Same(q->VersionSection, before->VersionSection));
  EXPECT_TRUE(Same(q->GammaTables, before->GammaTables));
  EXPECT_TRUE(Same(q->Modes, before->Modes));
}

TEST(Parser, ErasedImageFailsAtTheMainHeaderWithEveryOffsetAllOnes) {
  auto q = NewQuillon();
  // Five offsets of all ones XOR to all ones, which is also the stored checksum. What separates
  // this image from the passing one in the next test is that its flags announce sections. The
  // version length of 0 shows that nothing after the main header was read.
  ASSERT_FALSE(Parse(*q, Bytes(kSize, 0xFF)));
  EXPECT_EQ(q->MainHeader.Flags, 0xFF);
  EXPECT_EQ(q->MainHeader.ModeHeaderOffset, 0xFFFFFF);
  EXPECT_EQ(q->MainHeader.Checksum, 0xFFFFFF);
  EXPECT_EQ(q->VersionSection.Length, 0);
}

// Offsets are compared whatever the flags say, but a section that is not
// announced is not read, so offsets past the image do not matter then.
TEST(Parser, OffsetsPastTheImageWithNoSectionAnnouncedPass) {
  auto q = NewQuillon();
  // The flags byte at index 0 stays zero, so nothing is announced. The 18 bytes set next are six
  // fields of three bytes.
  Bytes bytes(kSize, 0);
  std::fill(bytes.begin() + 1, bytes.begin() + 19, 0xFF);  // five offsets and their XOR, all ones
  ASSERT_TRUE(Parse(*q, bytes));
  EXPECT_EQ(q->MainHeader.VersionOffset, 0xFFFFFF);
  EXPECT_EQ(q->MainHeader.Checksum, 0xFFFFFF);
}

TEST(Parser, EmptyVersionLeavesAnEmptyTerminatedText) {
  auto q = NewQuillon();
  // The longer text goes in first, so that any character left over from it would show. An
  // announced empty version clears the whole text, unlike a version that is not announced.
  ASSERT_TRUE(Parse(*q, Build(VersionOnly("old text")).bytes));
  ASSERT_TRUE(Parse(*q, Build(VersionOnly("")).bytes));
  EXPECT_EQ(q->VersionSection.Length, 0);
  EXPECT_EQ(q->VersionSection.Checksum, 0);
  EXPECT_TRUE(std::all_of(std::begin(q->VersionSection.Text), std::end(q->VersionSection.Text),
                          [](unsigned char c) { return c == 0; }));
}

// 255 is the most a one-byte length can say, so the text fills indexes 0 to 254 and the terminator
// needs index 255. The value 0xFE also shows that the characters are kept unsigned.
TEST(Parser, VersionTextOf255BytesStaysTerminated) {
  auto q = NewQuillon();
  ASSERT_TRUE(Parse(*q, Build(VersionOnly(std::string(255, '\xFE'))).bytes));
  EXPECT_EQ(q->VersionSection.Length, 255);
  EXPECT_EQ(q->VersionSection.Text[254], 0xFE);
  EXPECT_EQ(q->VersionSection.Text[255], 0);
}

// The header is read and replaces the earlier count, but with no record to read the ten earlier
// modes stay in place. Count, not the content of Modes, tells how many are valid.
TEST(Parser, ModeCountZeroKeepsTheEarlierModes) {
  auto q = NewQuillon();
  ASSERT_TRUE(Parse(*q, FullImage().bytes));
  auto before = NewQuillon();
  *before = *q;
  ASSERT_TRUE(Parse(*q, Build(NoModes()).bytes));
  EXPECT_EQ(q->ModeHeader.Count, 0);
  EXPECT_EQ(q->ModeHeader.Checksum, 0);
  EXPECT_TRUE(Same(q->Modes, before->Modes));
}

// With no words to XOR the sum is 0. It is checked in the image first, so that a failure in the
// parser can be told from one in the writer.
TEST(Parser, ModeWithoutWritesHasADataChecksumOfZero) {
  const BuiltImage built = Build(OneMode(WithoutWrites()));
  const auto sumAt = static_cast<size_t>(built.layout.modes[0] + fmt::mode::DataChecksumOffset(0));
  EXPECT_EQ(built.bytes[sumAt], 0);
  EXPECT_EQ(built.bytes[sumAt + 1], 0);
  auto q = NewQuillon();
  ASSERT_TRUE(Parse(*q, built.bytes));
  EXPECT_EQ(q->Modes[0].PairCount, 0);
  EXPECT_EQ(q->Modes[0].DataChecksum, 0);
}

TEST(Parser, LowEntriesAddTheirTwoBitPairsToFourTimesTheHighEntries) {
  imagewriter::GammaSet set;
  // Each of the first eight entries ends in the bit pair 3. A 16-bit low word holds eight pairs,
  // so together they fill word 0 with 0xFFFF; entry 0 is 100 * 4 + 3 = 403.
  for (int i = 0; i < 8; ++i) set.red[static_cast<size_t>(i)] = (100u + static_cast<unsigned>(i)) * 4 + 3;
  // Entry 8 opens the next low word. Its pair of 1 lands in the lowest bits and gives 0x0001,
  // which shows that a word is filled from the bottom up.
  set.red[8] = 200 * 4 + 1;
  // Multiples of four have a pair of 0, so these entries test the high part alone and leave low
  // word 1 at 0x0001.
  for (int i = 9; i < 16; ++i) set.red[static_cast<size_t>(i)] = 300 * 4;
  ImageContent content;
  content.gamma[0] = set;
  const BuiltImage built = Build(content);

  const auto low = static_cast<size_t>(built.layout.gamma[0] + fmt::gamma::Low.offset);
  EXPECT_EQ(fmt::LoadLittle(&built.bytes[low], 2), 0xFFFFu) << "_L entry 0";
  EXPECT_EQ(fmt::LoadLittle(&built.bytes[low + 2], 2), 0x0001u) << "_L entry 1";

  auto q = NewQuillon();
  ASSERT_TRUE(Parse(*q, built.bytes));
  EXPECT_EQ(q->GammaRaw[0][0].Low[0], 0xFFFF);
  EXPECT_EQ(q->GammaRaw[0][0].Low[1], 0x0001);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(q->GammaTables[0][0][i], (100 + i) * 4 + 3) << i;
  EXPECT_EQ(q->GammaTables[0][0][8], 200 * 4 + 1);
  for (int i = 9; i < 16; ++i) EXPECT_EQ(q->GammaTables[0][0][i], 300 * 4) << i;
  EXPECT_EQ(q->GammaTables[0][0][4095], 0);
}

// A refusal must come before anything is stored: the mode header with a count of 11 and the
// version whose length is the last byte both leave their records as they were constructed. A
// second object is used so that the first parse cannot have filled the version.
TEST(Parser, RefusedSectionsAreNotRead) {
  auto q = NewQuillon();
  EXPECT_FALSE(Parse(*q, WithModeCount(11)));
  EXPECT_EQ(q->VersionSection.Length, 4) << "the sections before are read";
  EXPECT_TRUE(Same(q->ModeHeader, Quillon::ModeHeaderRecord{}));
  EXPECT_TRUE(Same(q->Modes, NewQuillon()->Modes));

  auto r = NewQuillon();
  EXPECT_FALSE(Parse(*r, VersionAt(kSize - 1)));
  EXPECT_TRUE(Same(r->VersionSection, Quillon::VersionSectionRecord{}));
}

// ---------------------------------------------------------------- one changed byte per checked block

// A checked block and the members it fills, in the order the parser goes.
struct Stage {
  std::string name;
  // Tells whether two objects agree in the members of this block, so that a parsed object can be
  // held against a complete one and an untouched one.
  std::function<bool(const Quillon&, const Quillon&)> same;
};

// The names are indexed like GammaTables. Stages and Corruptions both build their block names from
// them, and the test pairs the two lists by these names.
const char* const kSets[] = {"DGAM0", "DGAM1", "TGAM1"};
const char* const kColours[] = {"Red", "Green", "Blue"};

// The position in this list stands for the parse order: version, then high, low and combined table
// for each colour, then the mode header, then each mode's header followed by its data. If the
// parser's order changes, this list has to follow.
std::vector<Stage> Stages() {
  std::vector<Stage> stages;
  stages.push_back({"MainHeader", [](const Quillon& a, const Quillon& b) { return Same(a.MainHeader, b.MainHeader); }});
  stages.push_back(
      {"Version", [](const Quillon& a, const Quillon& b) { return Same(a.VersionSection, b.VersionSection); }});
  for (int s = 0; s < 3; ++s) {
    for (int c = 0; c < 3; ++c) {
      const std::string block = std::string(kSets[s]) + "_" + kColours[c];
      // Captures by value, since the function is called after the loop variables are gone.
      stages.push_back({block + "_H", [s, c](const Quillon& a, const Quillon& b) {
                          return Same(a.GammaRaw[s][c].High, b.GammaRaw[s][c].High) &&
                                 a.GammaRaw[s][c].HighChecksum == b.GammaRaw[s][c].HighChecksum;
                        }});
      stages.push_back({block + "_L", [s, c](const Quillon& a, const Quillon& b) {
                          return Same(a.GammaRaw[s][c].Low, b.GammaRaw[s][c].Low) &&
                                 a.GammaRaw[s][c].LowChecksum == b.GammaRaw[s][c].LowChecksum;
                        }});
      // The combined table has no checksum and so no row among the corruptions. It stands after
      // the low block because a failure there must leave it untouched.
      stages.push_back({block + "_Combined", [s, c](const Quillon& a, const Quillon& b) {
                          return Same(a.GammaTables[s][c], b.GammaTables[s][c]);
                        }});
    }
  }
  stages.push_back(
      {"Mode_Header", [](const Quillon& a, const Quillon& b) { return Same(a.ModeHeader, b.ModeHeader); }});
  for (int m = 0; m < 10; ++m) {
    stages.push_back({"Mode" + std::to_string(m), [m](const Quillon& a, const Quillon& b) {
                        const auto& x = a.Modes[m];
                        const auto& y = b.Modes[m];
                        // The fields are compared one by one because the registers, values and
                        // data checksum of the same record belong to the next stage, which may be
                        // untouched while this one is filled.
                        return Same(x.Descriptor, y.Descriptor) && x.Option0 == y.Option0 && x.UseTGAM1 == y.UseTGAM1 &&
                               x.UseDGAM0 == y.UseDGAM0 && x.UseDGAM1 == y.UseDGAM1 && Same(x.Name, y.Name) &&
                               x.PairCount == y.PairCount && x.HeaderChecksum == y.HeaderChecksum;
                      }});
    stages.push_back({"Mode_Data" + std::to_string(m), [m](const Quillon& a, const Quillon& b) {
                        const auto& x = a.Modes[m];
                        const auto& y = b.Modes[m];
                        return Same(x.Registers, y.Registers) && Same(x.Values, y.Values) &&
                               x.DataChecksum == y.DataChecksum;
                      }});
  }
  return stages;
}

struct Corruption {
  // Worked out from the layout when the test runs, so the rows need no image to be built while the
  // tests are being registered.
  std::string stage;
  std::function<int(const Layout&)> byte;  // offset of the byte changed
};

// Makes a failure message show the block's name in place of a dump of the object's bytes.
void PrintTo(const Corruption& c, std::ostream* out) { *out << c.stage; }

// Gives one row for each block with a checksum: the main header, the version, 18 gamma blocks, the
// mode header and 20 mode blocks, 41 in all. Each byte lies within its own block, so the blocks
// before it must still parse.
std::vector<Corruption> Corruptions() {
  namespace g = fmt::gamma;
  namespace m = fmt::mode;
  std::vector<Corruption> rows;
  rows.push_back({"MainHeader", [](const Layout&) { return fmt::header::VersionOffset.offset; }});
  // Hits the third character of "V1.0", turning the dot 0x2E into 0x2F.
  rows.push_back({"Version", [](const Layout& l) { return l.version + fmt::version::TextOffset + 2; }});
  for (int s = 0; s < 3; ++s) {
    for (int c = 0; c < 3; ++c) {
      const std::string block = std::string(kSets[s]) + "_" + kColours[c];
      // Alternately an entry and the stored checksum.
      const bool checksum = (s + c) % 2 == 1;
      // The entry case changes the upper byte of 16-bit entry 1000, and the checksum case the
      // second byte of the stored sum, so a mismatch is tested from both sides.
      rows.push_back({block + "_H", [=](const Layout& l) {
                        return l.gamma[static_cast<size_t>(s)] + c * g::ColourBlockSize +
                               (checksum ? g::HighChecksum.offset + 1 : g::High.offset + 2 * 1000 + 1);
                      }});
      // Low word 300 holds the bit pairs of entries 2400 to 2407; here the first byte of the word
      // or of the checksum is changed.
      rows.push_back({block + "_L", [=](const Layout& l) {
                        return l.gamma[static_cast<size_t>(s)] + c * g::ColourBlockSize +
                               (checksum ? g::LowChecksum.offset : g::Low.offset + 2 * 300);
                      }});
    }
  }
  // The first byte of the fourth mode offset. The header must be refused for its checksum before
  // this offset is followed.
  rows.push_back({"Mode_Header", [](const Layout& l) {
                    return l.modeHeader + fmt::mode_header::OffsetsOffset + 3 * fmt::mode_header::OffsetSize;
                  }});
  for (int i = 0; i < 10; ++i) {
    const auto mode = static_cast<size_t>(i);
    // Even modes have a byte of the name changed and odd modes a byte of the descriptor, so both
    // fields are shown to be under the header checksum.
    rows.push_back({"Mode" + std::to_string(i), [=](const Layout& l) {
                      return l.modes[mode] + (i % 2 == 0 ? m::Name.offset + 3 : m::Descriptor.offset + 1);
                    }});
    // Changes the first byte or byte 3 of the sixth write, so each mode in the example content
    // needs at least six writes for the change to fall inside the data.
    rows.push_back({"Mode_Data" + std::to_string(i), [=](const Layout& l) {
                      return l.modes[mode] + m::WritesOffset + m::WriteSize * 5 + (i % 2 == 0 ? 0 : 3);
                    }});
  }
  return rows;
}

class ChangedByte : public ::testing::TestWithParam<Corruption> {};

TEST_P(ChangedByte, FailsAtItsBlockWithTheMembersBeforeFilledAndAfterUntouched) {
  const std::vector<Stage> stages = Stages();
  const auto failing =
      std::find_if(stages.begin(), stages.end(), [](const Stage& s) { return s.name == GetParam().stage; });
  // Guards against a row whose name matches no stage; every stage would then count as lying before
  // the failure.
  ASSERT_NE(failing, stages.end());

  auto good = NewQuillon();
  ASSERT_TRUE(Parse(*good, FullImage().bytes));
  Bytes bytes = FullImage().bytes;
  // Flipping one bit always changes the byte, and an XOR checksum cannot miss a single flipped
  // bit.
  bytes[static_cast<size_t>(GetParam().byte(FullImage().layout))] ^= 0x01;
  auto q = NewQuillon();
  EXPECT_FALSE(Parse(*q, bytes));

  // The reference for the stages after the failure, while the complete parse is the reference for
  // those before it.
  const auto fresh = NewQuillon();
  for (auto stage = stages.begin(); stage != stages.end(); ++stage) {
    if (stage < failing) {
      EXPECT_TRUE(stage->same(*q, *good)) << stage->name << " should hold the image's values";
    } else if (stage == failing) {
      // The values are stored before the checksum is compared, so after a failure the block keeps
      // the changed byte instead of being cleared or rolled back.
      EXPECT_FALSE(stage->same(*q, *good)) << stage->name << " should hold what was read, changed byte included";
    } else {
      EXPECT_TRUE(stage->same(*q, *fresh)) << stage->name << " should be untouched";
    }
  }
}

// The stage name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Blocks, ChangedByte, ::testing::ValuesIn(Corruptions()),
                         [](const auto& info) { return info.param.stage; });

}  // namespace
