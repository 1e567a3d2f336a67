/*
 * Checks that XYZ pictures survive a round trip through TIFF and OpenEXR files and that unsuitable
 * files are refused with a useful reason. Sound pictures go through WritePicture and ReadPicture.
 * Files that WritePicture is not used to make, such as 8-bit samples or a missing channel, are
 * built directly with libtiff and OpenEXR, and damaged ones are cut from sound files. A refusal is
 * judged by its text, which must name the path as well as the cause.
 */
#include "calibration/pictures/PictureFile.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <filesystem>
#include <fstream>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfOutputFile.h>

namespace pictures {
namespace {

// A picture whose every sample differs, with values a camera gives (and a
// negative one, as dark-subtracted noise can be).
XyzPicture Sample(int width, int height) {
  // Sample 0 is -2.5 and sample 7 is the first above zero, at 0.09. As the values rise with the
  // index, swapped channels, rows or columns would show in a comparison.
  XyzPicture picture(width, height);
  for (std::size_t i = 0; i < picture.samples.size(); ++i) picture.samples[i] = static_cast<float>(i) * 0.37f - 2.5f;
  return picture;
}

void ExpectRefused(const std::string& path, const std::string& reason) {
  const PictureRead read = ReadPicture(path);
  ASSERT_FALSE(read.ok()) << path;
  EXPECT_NE(read.error.find(path + ": "), std::string::npos) << read.error;
  EXPECT_NE(read.error.find(reason), std::string::npos) << read.error;
}

TEST(PictureFile, EachFormatReadsBackWhatWasWritten) {
  // The upper-case name checks that the extension is matched without regard to case.
  for (const std::string name : {"round.tiff", "round.tif", "round.exr", "ROUND.TIFF"}) {
    const XyzPicture written = Sample(37, 21);
    ASSERT_EQ(WritePicture(name, written), "") << name;
    const PictureRead read = ReadPicture(name);
    ASSERT_TRUE(read.ok()) << read.error;
    EXPECT_EQ(read.picture.width, 37) << name;
    EXPECT_EQ(read.picture.height, 21) << name;
    // Compared exactly, without a tolerance: both formats must keep the float samples bit for bit.
    // The unequal sides, 37 and 21, would also expose a swapped width and height.
    EXPECT_EQ(read.picture.samples, written.samples) << name;
  }
}

void WriteTiff8Bit(const std::string& path) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4u);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2u);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, static_cast<std::uint16_t>(8));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(3));
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, static_cast<std::uint16_t>(PHOTOMETRIC_RGB));
  // One row is 4 pixels of 3 one-byte samples, 12 bytes, and the same zero row is written twice.
  std::uint8_t row[12] = {};
  for (std::uint32_t y = 0; y < 2; ++y) TIFFWriteScanline(tiff, row, y);
  TIFFClose(tiff);
}

// Writes a valid 4 x 2 picture that lacks one of the channels X, Y and Z, so that the missing
// channel is the only ground for refusal.
void WriteExrWithout(const std::string& path, const char* missing) {
  Imf::Header header(4, 2);
  std::vector<float> plane(8, 1.0f);
  Imf::FrameBuffer buffer;
  for (const char* name : {"X", "Y", "Z"}) {
    if (std::string(name) == missing) continue;
    header.channels().insert(name, Imf::Channel(Imf::FLOAT));
    // The channels share one plane of 8 floats, since their values don't matter here. The strides
    // are one float from pixel to pixel and 4 floats from row to row.
    buffer.insert(name, Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(plane.data()), sizeof(float), 4 * sizeof(float)));
  }
  Imf::OutputFile file(path.c_str(), header);
  file.setFrameBuffer(buffer);
  file.writePixels(2);
}

// Keeps the first share of the bytes, rounded down, in a copy; the source stays whole.
void Truncate(const std::string& from, const std::string& to, double share) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  const auto size = std::filesystem::file_size(to);
  std::filesystem::resize_file(to, static_cast<std::uintmax_t>(static_cast<double>(size) * share));
}

TEST(PictureFile, RefusesWhatIsNotAnXyzPicture) {
  WriteTiff8Bit("eight-bit.tiff");
  ExpectRefused("eight-bit.tiff", "8-bit integer samples");
  WriteExrWithout("no-z.exr", "Z");
  ExpectRefused("no-z.exr", "no channel Z");

  // The rows of a TIFF come before its directory: cut in its rows, cut before its directory.
  ASSERT_EQ(WritePicture("whole.tiff", Sample(64, 64)), "");
  Truncate("whole.tiff", "cut-rows.tiff", 0.5);
  // Checked by hand and not through ExpectRefused, because only the path in the message is
  // required here, not a particular reason.
  const PictureRead cut = ReadPicture("cut-rows.tiff");
  EXPECT_FALSE(cut.ok());
  EXPECT_NE(cut.error.find("cut-rows.tiff: "), std::string::npos) << cut.error;
  ASSERT_EQ(WritePicture("whole.exr", Sample(64, 64)), "");
  Truncate("whole.exr", "cut.exr", 0.6);
  ExpectRefused("cut.exr", "not an OpenEXR picture that can be read whole");

  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // next line reads it.
  std::ofstream("text.tiff") << "not a picture\n";
  ExpectRefused("text.tiff", "not a TIFF picture");
  ExpectRefused("absent.exr", "not an OpenEXR picture");
  // This test creates no such file, yet the reason concerns the extension: the name is judged
  // before the file is opened.
  ExpectRefused("picture.png", "neither .tiff, .tif nor .exr");

  XyzPicture holed = Sample(5, 5);
  // Writing a picture with such a value succeeds; it is the reader that refuses it and names the
  // pixel.
  holed.pixel(3, 2)[1] = std::numeric_limits<float>::quiet_NaN();
  ASSERT_EQ(WritePicture("holed.tiff", holed), "");
  ExpectRefused("holed.tiff", "pixel (3, 2) holds a value that is not a number");
}

TEST(PictureFile, AnEmptyPictureIsNotWritten) {
  // The error alone is not enough: the attempt must not leave a file behind either.
  EXPECT_NE(WritePicture("empty.tiff", XyzPicture{}).find("no pixels"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("empty.tiff"));
}

TEST(PictureFile, FormatsByName) {
  EXPECT_EQ(ParsePictureFormat("tiff"), PictureFormat::Tiff);
  EXPECT_EQ(ParsePictureFormat("exr"), PictureFormat::Exr);
  // An unknown name gives no value rather than a default format, so the caller has to handle it.
  EXPECT_EQ(ParsePictureFormat("png"), std::nullopt);
  EXPECT_EQ(ExtensionOf(PictureFormat::Exr), "exr");
}

}  // namespace
}  // namespace pictures
