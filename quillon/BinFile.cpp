// Loading an image from a bin file and saving the object's image to one.
#include "quillon/BinFile.h"

#include <cstdio>
#include <cstring>

#include "platform/Files.h"
#include "platform/SaveDialog.h"
#include "quillon/ImageFormat.h"
#include "quillon/Quillon.h"

namespace quillon {
namespace {

constexpr platform::SaveDialogOptions kBinFileDialog{
    .defaultExtension = "bin",
    .initialName = "*.bin",
    .filter = nullptr,
    .owner = nullptr,
    .hideReadOnly = true,
    .overwritePrompt = true,
};

}  // namespace

// Written beside the file it replaces and moved over it when whole, so that a
// failed write leaves the earlier image as it was.
bool WriteImageFile(const std::string& path, const unsigned char* image) {
  return platform::WriteWholeFile(path, {reinterpret_cast<const char*>(image), image::kImageSize});
}

}  // namespace quillon

using namespace quillon;

// The panel-variant flag changes nothing in how an image is loaded.
bool Quillon::ReadBinFile([[maybe_unused]] bool isPixel25, const char* path) {
  if (path == nullptr) return false;
  std::FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return false;
  const size_t loaded = std::fread(Image, 1, sizeof Image, file);
  // A path that opens but cannot be read at all (a folder, on Linux) is one
  // that cannot be opened, as on Windows: nothing was stored.
  const bool unreadable = loaded == 0 && std::ferror(file) != 0;
  std::fclose(file);
  if (unreadable) return false;
  // A short file reads as erased EEPROM past its end.
  std::memset(Image + loaded, image::kErased, sizeof Image - loaded);
  return PasingEEPROM();
}

void Quillon::WriteBinFile() {
  const std::optional<std::string> path = platform::ShowSaveDialog(kBinFileDialog);
  if (path) WriteImageFile(*path, Image);
}
