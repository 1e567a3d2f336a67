// Writes the parser fuzzer's seed corpus into the folder given: valid images
// of several shapes, each cut after its last byte that is not erased (the
// fuzzer pads inputs with erased bytes again).
#include <cstdio>
#include <fstream>
#include <string>

#include "fuzz/SeedMain.h"
#include "imagewriter/ImageWriter.h"
#include "quillon/ImageFormat.h"

namespace {

bool WriteSeed(const std::string& folder, const std::string& name, const imagewriter::ImageContent& content) {
  const imagewriter::BuildResult built = imagewriter::BuildImage(content);
  if (!built.image) {
    std::fprintf(stderr, "%s: %s\n", name.c_str(), built.error.c_str());
    return false;
  }
  const auto& bytes = built.image->bytes;
  size_t end = bytes.size();
  while (end > 0 && bytes[end - 1] == quillon::image::kErased) --end;
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(end));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  return SeedMain(argc, argv, [](const std::string& folder) {
    using imagewriter::ExampleContent;
    imagewriter::ImageContent versionOnly;
    versionOnly.version = "V1.0";
    bool ok = WriteSeed(folder, "empty", {});
    ok = WriteSeed(folder, "version", versionOnly) && ok;
    ok = WriteSeed(folder, "modes", ExampleContent({.version = "M", .gammaSets = 0, .modes = 3, .writesPerMode = 4})) &&
         ok;
    ok = WriteSeed(folder, "one-gamma",
                   ExampleContent({.version = "G", .gammaSets = 1, .modes = 1, .writesPerMode = 1})) &&
         ok;
    ok = WriteSeed(folder, "full",
                   ExampleContent({.version = "V2.10", .gammaSets = 3, .modes = 10, .writesPerMode = 255})) &&
         ok;
    return ok;
  });
}
