/*
 * Opens a job's input file once and closes it again, turning each obstacle into a Failure.
 */
#include "tools/wallctl/InputFiles.h"

#include <cstdio>

#include "platform/Files.h"
#include "tools/wallctl/Job.h"

namespace wallctl {

void RequireReadableFile(const std::string& path, const std::string& what) {
  // Tested first because on some systems fopen opens a folder for reading without an error.
  if (platform::FolderExists(path)) throw Failure("the " + what + " " + path + " is a folder, not a file");
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    // Taken before FileExists runs, since another system call may replace the last error.
    const std::string reason = platform::LastErrorText();
    if (!platform::FileExists(path)) throw Failure("there is no " + what + " " + path);
    throw Failure("the " + what + " " + path + " cannot be read: " + reason);
  }
  std::fclose(file);
}

}  // namespace wallctl
