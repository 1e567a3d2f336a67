/*
 * Looks up loaded symbols, reads and sets environment variables, and restarts the program through
 * execv, which hands the changed environment on.
 */
#include "platform/Process.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>

namespace platform {
namespace {

constexpr const char* kLibraryPathVariable = "LD_LIBRARY_PATH";
constexpr const char* kSelf = "/proc/self/exe";

}  // namespace

void* FindBridgeFunction(const char* name) { return dlsym(RTLD_DEFAULT, name); }

long ProcessId() { return static_cast<long>(getpid()); }

void SetVariable(const std::string& name, const std::string& value) { setenv(name.c_str(), value.c_str(), 1); }

bool HasVariable(const std::string& name) { return std::getenv(name.c_str()) != nullptr; }

bool RestartWithLibraryFolder(const std::string& folder, char** argv) {
  const char* previous = std::getenv(kLibraryPathVariable);
  // Folder /new before an earlier /old gives "/new:/old"; an empty earlier value adds no colon,
  // because the loader reads an empty entry as the current folder.
  const std::string path = previous != nullptr && *previous != '\0' ? folder + ":" + previous : folder;
  setenv(kLibraryPathVariable, path.c_str(), 1);
  execv(kSelf, argv);
  return false;
}

}  // namespace platform
