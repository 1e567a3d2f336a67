/*
 * Both functions end in platform::ReplaceWholeFile; the copy first reads its whole source into
 * memory, and a source that does not open gives false before the target is touched.
 */
#include "tools/wallctl/FileWrite.h"

#include <fstream>
#include <iterator>

#include "platform/Files.h"

namespace wallctl {

bool WriteFileInOneStep(const std::string& path, std::string_view bytes) {
  return platform::ReplaceWholeFile(path, bytes);
}

bool CopyFileInOneStep(const std::string& from, const std::string& to) {
  std::ifstream file(from, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return file.is_open() && WriteFileInOneStep(to, bytes);
}

}  // namespace wallctl
