#include "platform/Files.h"

#include <filesystem>
#include <system_error>

namespace platform {

std::string ReplacementPath(const std::string& path) { return path + ".new"; }

bool ReplaceFile(const std::string& from, const std::string& to) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  if (!error) return true;
  std::filesystem::remove(from, error);
  return false;
}

bool CommitReplacement(std::FILE* file, const std::string& replacement, const std::string& path) {
  const bool written = std::ferror(file) == 0;
  if (std::fclose(file) != 0 || !written) {
    std::remove(replacement.c_str());
    return false;
  }
  return ReplaceFile(replacement, path);
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  const std::string replacement = ReplacementPath(path);
  std::FILE* file = std::fopen(replacement.c_str(), "wb");
  if (file == nullptr) return false;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  return CommitReplacement(file, replacement, path);
}

std::string NativePath(std::string_view windowsPath) {
  std::string path(windowsPath);
  for (char& c : path) {
    if (c == '\\' || c == '/') c = kPathSeparator;
  }
  return path;
}

}  // namespace platform
