#pragma once
// Bin files: the raw 131,072-byte image on disk, byte 0 first, no header.

#include <string>

namespace quillon {

// Creates or replaces the file; true when every byte was written and the
// file closed cleanly.
bool WriteImageFile(const std::string& path, const unsigned char* image);

}  // namespace quillon
