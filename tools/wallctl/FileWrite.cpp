#include "tools/wallctl/FileWrite.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/Files.h"

namespace wallctl {

bool WriteFileInOneStep(const std::string& path, std::string_view bytes) {
  const std::string replacement = platform::ReplacementPath(path);
  std::ofstream file(replacement, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    std::error_code ignored;
    std::filesystem::remove(replacement, ignored);
    return false;
  }
  return platform::ReplaceFile(replacement, path);
}

bool CopyFileInOneStep(const std::string& from, const std::string& to) {
  std::ifstream file(from, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return file.is_open() && WriteFileInOneStep(to, bytes);
}

}  // namespace wallctl
