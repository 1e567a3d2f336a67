// A damaged image is named the way an engineer reads it: which section or
// table fails which check, with the stored and the computed values.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "imagewriter/ImageWriter.h"
#include "quillon/ImageFormat.h"
#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

namespace image = quillon::image;

// Builds a good image in memory, damages it and checks that inspecting it names the failed check.
// A row's function edits the bytes and returns the message expected, which the test compares with
// the whole of stderr. The checksums are XORs, so a bit flipped in the data flips the matching bit
// of the computed value, and the expected one needs no second pass over the section. Hex pads to
// two digits a byte, as the messages do: Hex(0x1F, 3) gives 0x00001F.
std::string Hex(unsigned value, int bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", 2 * bytes, value);
  return text;
}

// A row holds a function and not a fixed text, because the checksums in the message are known only
// once the image is built.
struct Damage {
  const char* name;
  // Damages the image; gives the message expected for it.
  std::string (*apply)(std::vector<std::uint8_t>& bytes, const imagewriter::Layout& layout);
};

void PrintTo(const Damage& row, std::ostream* out) { *out << row.name; }

unsigned Stored(const std::vector<std::uint8_t>& bytes, int offset, int size) {
  return image::LoadLittle(bytes.data() + offset, size);
}

std::string FlipMainHeaderOffset(std::vector<std::uint8_t>& bytes, const imagewriter::Layout&) {
  bytes[image::header::VersionOffset.offset] ^= 0x40;
  const unsigned stored = Stored(bytes, image::header::Checksum.offset, 3);
  return "Main Header: checksum stored " + Hex(stored, 3) + ", computed " + Hex(stored ^ 0x40, 3);
}

std::string FlipVersionText(std::vector<std::uint8_t>& bytes, const imagewriter::Layout& layout) {
  const int length = bytes[static_cast<size_t>(layout.version)];
  // The section is a length byte, the text and a one-byte checksum, so this is the text's second
  // character. The text needs at least two, or the flip would hit the checksum.
  bytes[static_cast<size_t>(layout.version + 2)] ^= 0x01;
  const unsigned stored = bytes[static_cast<size_t>(layout.version + 1 + length)];
  return "Version: checksum stored " + Hex(stored, 1) + ", computed " + Hex(stored ^ 0x01, 1);
}

std::string FlipGreenLowOfDeviceGamma1(std::vector<std::uint8_t>& bytes, const imagewriter::Layout& layout) {
  const int block = layout.gamma[1] + image::gamma::ColourBlockSize;
  bytes[static_cast<size_t>(block + image::gamma::Low.offset + 7)] ^= 0x80;  // high byte of _L entry 3
  const unsigned stored = Stored(bytes, block + image::gamma::LowChecksum.offset, 2);
  // The flipped bit 7 of a high byte is bit 15 of the two-byte checksum, hence 0x8000.
  return "Device Gamma #1 Green_L: checksum stored " + Hex(stored, 2) + ", computed " + Hex(stored ^ 0x8000, 2);
}

std::string FlipWriteOfMode2(std::vector<std::uint8_t>& bytes, const imagewriter::Layout& layout) {
  const int record = layout.modes[2];
  bytes[static_cast<size_t>(record + image::mode::WritesOffset)] ^= 0x02;
  // The data checksum comes after the writes, so its place depends on how many pairs the mode
  // holds.
  const int pairs = bytes[static_cast<size_t>(record + image::mode::PairCount.offset)];
  const unsigned stored = Stored(bytes, record + image::mode::DataChecksumOffset(pairs), 2);
  return "Mode 2 Mode_Data: checksum stored " + Hex(stored, 2) + ", computed " + Hex(stored ^ 0x02, 2);
}

// The version offset moved to the last byte, the header checksum mended.
std::string VersionPastTheEnd(std::vector<std::uint8_t>& bytes, const imagewriter::Layout& layout) {
  const unsigned last = image::kImageSize - 1;
  image::StoreLittle(bytes.data() + image::header::VersionOffset.offset, 3, last);
  // XOR takes the old offset out of the checksum and puts the new one in, so the header passes and
  // the check gets as far as the version.
  const unsigned checksum = Stored(bytes, image::header::Checksum.offset, 3) ^ static_cast<unsigned>(layout.version) ^ last;
  image::StoreLittle(bytes.data() + image::header::Checksum.offset, 3, checksum);
  // A length of 4 makes a section of 1 + 4 + 1 = 6 bytes, of which only the first fits at offset
  // 131071.
  bytes[last] = 4;
  return "Version at offset 131071 (6 bytes) runs past the end of the image (131072 bytes)";
}

class DamagedImageTest : public WallctlTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedImageTest, InspectNamesTheFailedCheck) {
  auto built = imagewriter::BuildImage(imagewriter::ExampleContent());
  ASSERT_TRUE(built.image) << built.error;
  std::vector<std::uint8_t> bytes = built.image->bytes;
  const std::string expected = GetParam().apply(bytes, built.image->layout);
  // The temporary stream closes at the end of the statement, so the file is complete before
  // wallctl opens it.
  std::ofstream("damaged.bin", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));

  const auto result = wallctl({"image", "inspect", "damaged.bin"});
  EXPECT_EQ(result.exitCode, 1);
  // Comparing all of stderr also shows that no second check is reported.
  EXPECT_EQ(result.err, "wallctl: damaged.bin is not a valid EEPROM image: " + expected + "\n");
}

INSTANTIATE_TEST_SUITE_P(Wallctl, DamagedImageTest,
                         ::testing::Values(Damage{"MainHeader", FlipMainHeaderOffset},
                                           Damage{"VersionText", FlipVersionText},
                                           Damage{"GammaLowTable", FlipGreenLowOfDeviceGamma1},
                                           Damage{"ModeWrite", FlipWriteOfMode2},
                                           Damage{"SectionPastTheEnd", VersionPastTheEnd}),
                         [](const auto& info) { return std::string(info.param.name); });

// The EEPROM itself is told the same way: an erased one fails its header.
TEST_F(WallctlTest, ErasedEepromFailsItsMainHeader) {
  const auto read = wallctl({"eeprom", "read"});
  EXPECT_EQ(read.exitCode, 1);
  // Erased bytes are 0xFF, and XOR gives 0x00 where an even number of them meet and 0xFF where an
  // odd number do. The computed value therefore cannot match the stored one.
  EXPECT_NE(read.err.find("no valid image: Main Header: checksum stored 0xFFFFFF, computed 0xFFFF00"),
            std::string::npos)
      << read.err;
}

}  // namespace
}  // namespace walltest
