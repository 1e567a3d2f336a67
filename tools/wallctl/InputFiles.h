#pragma once
// Files a job reads: refused before the wall or any other file is touched,
// with what stands in the way in words (a folder, no file, the system's
// reason why it cannot be opened).

#include <string>

namespace wallctl {

// JobError (Failed) unless `path` is a file this process can open for
// reading. `what` names it in the message: "image file".
void RequireReadableFile(const std::string& path, const std::string& what);

}  // namespace wallctl
