/*
 * Reads and writes XYZ float pictures as TIFF or OpenEXR files, choosing the codec by the
 * extension of the file's name. ReadPicture and WritePicture are the entry points: they settle the
 * format, hand over to the reader or writer for it, and apply the checks both formats share. In
 * memory the samples lie pixel by pixel, row by row, and both codecs work directly on that block.
 * A refusal comes back as text that begins with the path; empty text means success. The TIFF half
 * also relies on a per-thread message that OpenTiff clears and libtiff's error handler fills.
 */
#include "calibration/pictures/PictureFile.h"

#include <tiffio.h>

#include <ImfChannelList.h>
#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <ImfOutputFile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <memory>

namespace pictures {
namespace {

// Larger sides than any camera's are refused before anything is allocated.
constexpr int kMaxSide = 32768;
// Bounds the area as well as the sides: 32768 x 4096 is exactly 2^27 pixels and passes, 32768 x
// 4097 is refused though neither side is too long.
constexpr std::size_t kMaxPixels = std::size_t{1} << 27;

// The order is that of the samples within a pixel: the EXR code uses one index for both the name
// and the sample's offset.
constexpr std::array<const char*, kChannels> kChannelNames = {"X", "Y", "Z"};
constexpr char kDescription[] = "CIE 1931 X, Y, Z in cd/m2";
constexpr std::uint16_t kTiffBitsPerSample = 32;

std::string Refused(const std::string& path, const std::string& reason) { return path + ": " + reason; }

// Empty when the size is acceptable. The sides are tested before the product, and the product is
// taken in size_t, so it cannot overflow an int.
std::string SizeProblem(int width, int height) {
  if (width <= 0 || height <= 0) return "the picture has no pixels";
  if (width > kMaxSide || height > kMaxSide ||
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height) > kMaxPixels) {
    return "the picture's " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels are more than any camera takes";
  }
  return {};
}

// Refuses infinities as well as NaN. The sample's index over kChannels gives the pixel's index,
// which is split by the width: at width 4, sample 17 is in pixel 5, so (1, 1).
std::string FirstNonFinite(const XyzPicture& picture) {
  const auto bad = std::find_if(picture.samples.begin(), picture.samples.end(), [](float v) { return !std::isfinite(v); });
  if (bad == picture.samples.end()) return {};
  const auto at = static_cast<std::size_t>(bad - picture.samples.begin()) / kChannels;
  const auto width = static_cast<std::size_t>(picture.width);
  return "pixel (" + std::to_string(at % width) + ", " + std::to_string(at / width) + ") holds a value that is not a number";
}

// The extension is lowercased first, so "A.TIF" is a TIFF. "tif" is matched here because
// ParsePictureFormat knows only one spelling per format.
std::optional<PictureFormat> FormatOfName(const std::string& path) {
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos) return std::nullopt;
  std::string extension = path.substr(dot + 1);
  // The character goes through unsigned char because tolower is undefined for negative values,
  // which bytes above 127 can be in a plain char.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension == "tif") return PictureFormat::Tiff;
  return ParsePictureFormat(extension);
}

// libtiff reports through a process-wide handler; its last message is kept
// for the refusal.
thread_local std::string tiffMessage;

// Each error replaces the one before it. Text longer than the buffer is cut at 511 characters,
// still terminated.
void KeepTiffMessage(const char* module, const char* format, va_list args) {
  std::array<char, 512> text{};
  std::vsnprintf(text.data(), text.size(), format, args);
  tiffMessage = (module != nullptr ? std::string(module) + ": " : std::string()) + text.data();
}

// A warning does not stop a read, so it is dropped and cannot take the place of the error kept in
// tiffMessage.
void IgnoreTiffWarning(const char*, const char*, va_list) {}

struct TiffCloser {
  void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using TiffFile = std::unique_ptr<TIFF, TiffCloser>;

// The message is cleared before opening so that a refusal never quotes an error left by an earlier
// file on this thread.
TiffFile OpenTiff(const std::string& path, const char* mode) {
  TIFFSetErrorHandler(KeepTiffMessage);
  TIFFSetWarningHandler(IgnoreTiffWarning);
  tiffMessage.clear();
  return TiffFile(TIFFOpen(path.c_str(), mode));
}

std::string TiffReason(const std::string& what) {
  return tiffMessage.empty() ? what : what + " (" + tiffMessage + ")";
}

// The layout is checked before any memory is taken for pixels, because rows are then read straight
// into the picture with no conversion. A width or height tag that is absent leaves 0, which
// SizeProblem refuses.
PictureRead ReadTiff(const std::string& path) {
  PictureRead read;
  const TiffFile tiff = OpenTiff(path, "r");
  if (!tiff) {
    read.error = Refused(path, TiffReason("not a TIFF picture that can be read"));
    return read;
  }
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 0, samples = 0, format = SAMPLEFORMAT_UINT, planar = PLANARCONFIG_CONTIG;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
  if (format != SAMPLEFORMAT_IEEEFP || bits != kTiffBitsPerSample) {
    read.error = Refused(path, std::to_string(bits) + "-bit " + (format == SAMPLEFORMAT_IEEEFP ? "float" : "integer") +
                                   " samples; an XYZ picture has 32-bit float samples");
    return read;
  }
  if (samples != kChannels) {
    read.error = Refused(path, std::to_string(samples) + " samples per pixel; an XYZ picture has 3 (X, Y, Z)");
    return read;
  }
  if (planar != PLANARCONFIG_CONTIG || TIFFIsTiled(tiff.get())) {
    read.error = Refused(path, "the samples are in planes or tiles; an XYZ picture has them pixel by pixel, in strips");
    return read;
  }
  // Clamped while still unsigned: 4294967295 cast directly would become -1. It becomes kMaxSide +
  // 1 instead, which SizeProblem still refuses.
  const int w = static_cast<int>(std::min<std::uint32_t>(width, kMaxSide + 1));
  const int h = static_cast<int>(std::min<std::uint32_t>(height, kMaxSide + 1));
  if (const std::string problem = SizeProblem(w, h); !problem.empty()) {
    read.error = Refused(path, problem);
    return read;
  }
  // TIFFReadScanline writes this many bytes per row whatever the buffer holds, so the size must
  // match the picture's row exactly: 1200 bytes for 100 pixels.
  if (TIFFScanlineSize(tiff.get()) != static_cast<tmsize_t>(sizeof(float)) * kChannels * w) {
    read.error = Refused(path, "its rows are not 3 float samples per pixel");
    return read;
  }
  read.picture = XyzPicture(w, h);
  for (int y = 0; y < h; ++y) {
    if (TIFFReadScanline(tiff.get(), read.picture.pixel(0, y), static_cast<std::uint32_t>(y)) < 0) {
      read.error = Refused(path, TiffReason("the picture ends at row " + std::to_string(y) + " of " +
                                            std::to_string(h) + " (a truncated file)"));
      // Rows already read are dropped, so an error never comes with part of a picture.
      read.picture = {};
      return read;
    }
  }
  return read;
}

std::string WriteTiff(const std::string& path, const XyzPicture& picture) {
  const TiffFile tiff = OpenTiff(path, "w");
  if (!tiff) return Refused(path, TiffReason("cannot be written"));
  TIFF* t = tiff.get();
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(picture.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(picture.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, kTiffBitsPerSample);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<std::uint16_t>(kChannels));
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, static_cast<std::uint16_t>(SAMPLEFORMAT_IEEEFP));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, static_cast<std::uint16_t>(PLANARCONFIG_CONTIG));
  // Tagged RGB so that viewers show the three samples; the description says what they are.
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, static_cast<std::uint16_t>(PHOTOMETRIC_RGB));
  TIFFSetField(t, TIFFTAG_COMPRESSION, static_cast<std::uint16_t>(COMPRESSION_NONE));
  TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, kDescription);
  // Must follow the size and sample fields, since libtiff works out the default strip from the
  // length of a row.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  for (int y = 0; y < picture.height; ++y) {
    // libtiff takes the row through a non-const pointer but does not change it.
    auto* row = const_cast<float*>(picture.pixel(0, y));
    if (TIFFWriteScanline(t, row, static_cast<std::uint32_t>(y)) < 0) return Refused(path, TiffReason("cannot be written"));
  }
  // Written explicitly because TIFFClose returns nothing, so a failure left to closing would go
  // unreported.
  if (TIFFWriteDirectory(t) == 0) return Refused(path, TiffReason("cannot be written"));
  return {};
}

PictureRead ReadExr(const std::string& path) {
  PictureRead read;
  try {
    Imf::InputFile file(path.c_str());
    const Imf::Header& header = file.header();
    // OpenEXR fills a requested channel that the file lacks with a default value, so without this
    // check a missing one would read as zeros.
    for (const char* name : kChannelNames) {
      if (header.channels().findChannel(name) == nullptr) {
        read.error = Refused(path, std::string("no channel ") + name + "; an XYZ picture has the channels X, Y and Z");
        return read;
      }
    }
    const Imath::Box2i window = header.dataWindow();
    // The window's bounds are inclusive, hence the + 1: 0 to 99 is 100 pixels. The sums are in
    // long long because extreme bounds would overflow an int.
    const long long w = static_cast<long long>(window.max.x) - window.min.x + 1;
    const long long h = static_cast<long long>(window.max.y) - window.min.y + 1;
    const int width = static_cast<int>(std::clamp<long long>(w, 0, kMaxSide + 1));
    const int height = static_cast<int>(std::clamp<long long>(h, 0, kMaxSide + 1));
    if (const std::string problem = SizeProblem(width, height); !problem.empty()) {
      read.error = Refused(path, problem);
      return read;
    }
    read.picture = XyzPicture(width, height);
    const std::size_t pixelStride = sizeof(float) * kChannels;
    const std::size_t rowStride = pixelStride * static_cast<std::size_t>(width);
    // The frame buffer is addressed from the data window's origin.
    const std::ptrdiff_t origin = -static_cast<std::ptrdiff_t>(window.min.x) * static_cast<std::ptrdiff_t>(pixelStride) -
                                  static_cast<std::ptrdiff_t>(window.min.y) * static_cast<std::ptrdiff_t>(rowStride);
    Imf::FrameBuffer buffer;
    for (int c = 0; c < kChannels; ++c) {
      // OpenEXR adds x * pixelStride + y * rowStride to the base. With a window starting at (10,
      // 5) and 100 pixels wide, origin is -(10 * 12 + 5 * 1200) = -6120 bytes, so the window's
      // first pixel lands on the first sample.
      char* base = reinterpret_cast<char*>(read.picture.samples.data() + c) + origin;
      // The slice's type is that of memory, not of the file: OpenEXR converts half samples to
      // float, so such files are accepted, unlike 16-bit TIFFs.
      buffer.insert(kChannelNames[static_cast<std::size_t>(c)], Imf::Slice(Imf::FLOAT, base, pixelStride, rowStride));
    }
    file.setFrameBuffer(buffer);
    // Takes the first and last row, both inclusive, in the window's own coordinates.
    file.readPixels(window.min.y, window.max.y);
  } catch (const std::exception& e) {
    read.error = Refused(path, std::string("not an OpenEXR picture that can be read whole (") + e.what() + ")");
    read.picture = {};
  }
  return read;
}

std::string WriteExr(const std::string& path, const XyzPicture& picture) {
  try {
    // This header's data window starts at (0, 0), so the slices below need no shift of origin as
    // in ReadExr.
    Imf::Header header(picture.width, picture.height);
    header.compression() = Imf::ZIP_COMPRESSION;
    for (const char* name : kChannelNames) header.channels().insert(name, Imf::Channel(Imf::FLOAT));
    Imf::OutputFile file(path.c_str(), header);
    const std::size_t pixelStride = sizeof(float) * kChannels;
    Imf::FrameBuffer buffer;
    for (int c = 0; c < kChannels; ++c) {
      // OpenEXR takes the picture through a non-const pointer but only reads it.
      auto* base = reinterpret_cast<char*>(const_cast<float*>(picture.samples.data() + c));
      buffer.insert(kChannelNames[static_cast<std::size_t>(c)],
                    Imf::Slice(Imf::FLOAT, base, pixelStride, pixelStride * static_cast<std::size_t>(picture.width)));
    }
    file.setFrameBuffer(buffer);
    // Takes a count of rows, not a last row as readPixels does.
    file.writePixels(picture.height);
  } catch (const std::exception& e) {
    return Refused(path, std::string("cannot be written (") + e.what() + ")");
  }
  return {};
}

}  // namespace

std::string_view ExtensionOf(PictureFormat format) { return format == PictureFormat::Exr ? "exr" : "tiff"; }

// Matches exactly, in lowercase; FormatOfName prepares a file's extension for it.
std::optional<PictureFormat> ParsePictureFormat(std::string_view name) {
  if (name == "tiff") return PictureFormat::Tiff;
  if (name == "exr") return PictureFormat::Exr;
  return std::nullopt;
}

PictureRead ReadPicture(const std::string& path) {
  const std::optional<PictureFormat> format = FormatOfName(path);
  if (!format) return {Refused(path, "not a picture file: the name ends in neither .tiff, .tif nor .exr"), {}};
  PictureRead read = *format == PictureFormat::Exr ? ReadExr(path) : ReadTiff(path);
  if (read.ok()) {
    // A fresh result is returned, so the picture with the bad value is not passed on.
    if (const std::string problem = FirstNonFinite(read.picture); !problem.empty()) return {Refused(path, problem), {}};
  }
  return read;
}

std::string WritePicture(const std::string& path, const XyzPicture& picture) {
  const std::optional<PictureFormat> format = FormatOfName(path);
  if (!format) return Refused(path, "not a picture file: the name ends in neither .tiff, .tif nor .exr");
  // Checked before either writer opens the path, so a refused size leaves an existing file as it
  // was.
  if (const std::string problem = SizeProblem(picture.width, picture.height); !problem.empty()) {
    return Refused(path, problem);
  }
  return *format == PictureFormat::Exr ? WriteExr(path, picture) : WriteTiff(path, picture);
}

}  // namespace pictures
