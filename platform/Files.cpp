#include "platform/Files.h"

namespace platform {

std::string NativePath(std::string_view windowsPath) {
  std::string path(windowsPath);
  for (char& c : path) {
    if (c == '\\' || c == '/') c = kPathSeparator;
  }
  return path;
}

}  // namespace platform
