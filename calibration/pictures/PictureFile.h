#pragma once
// Picture files as imaging colorimeters write them, by the file's name:
//
//  - TIFF (`.tiff`, `.tif`): one image of 32-bit IEEE float samples, three
//    per pixel (X, Y, Z), contiguous, uncompressed or in any compression
//    libtiff reads; written uncompressed, in strips.
//  - OpenEXR (`.exr`): the channels `X`, `Y` and `Z` of one part (others are
//    passed over), half or float; written as float channels, ZIP compressed.
//
// Anything else (another sample type or count, a missing channel, a file
// that ends early) is refused with "FILE: reason".

#include <optional>
#include <string>
#include <string_view>

#include "calibration/pictures/XyzPicture.h"

namespace pictures {

enum class PictureFormat { Tiff, Exr };

// The extension a picture of the format is written with, without the dot.
std::string_view ExtensionOf(PictureFormat format);
// "tiff" or "exr", as the command line names them.
std::optional<PictureFormat> ParsePictureFormat(std::string_view name);

struct PictureRead {
  std::string error;  // empty when the picture was read whole
  XyzPicture picture;
  bool ok() const { return error.empty(); }
};

PictureRead ReadPicture(const std::string& path);

// Writes the picture in the format its name gives. Returns the reason it
// cannot, empty when written.
std::string WritePicture(const std::string& path, const XyzPicture& picture);

}  // namespace pictures
