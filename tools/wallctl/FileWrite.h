#pragma once
// Files wallctl writes (images, copies of the backup) are written beside
// their target and moved over it in one step: a write that fails half way
// leaves any earlier file at that path whole.

#include <string>
#include <string_view>

namespace wallctl {

// Writes `bytes` as the whole of the file at `path`; false when it cannot.
bool WriteFileInOneStep(const std::string& path, std::string_view bytes);
// Copies the file at `from` over `to` the same way; false when it cannot.
bool CopyFileInOneStep(const std::string& from, const std::string& to);

}  // namespace wallctl
