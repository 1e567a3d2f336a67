#include "platform/Process.h"

#include <windows.h>

#include <cstdlib>

namespace platform {
namespace {

constexpr const char* kBridgeLibrary = "Tavlink.dll";

}  // namespace

void* FindBridgeFunction(const char* name) {
  HMODULE bridge = GetModuleHandleA(kBridgeLibrary);
  if (bridge == nullptr) return nullptr;
  return reinterpret_cast<void*>(GetProcAddress(bridge, name));
}

long ProcessId() { return static_cast<long>(GetCurrentProcessId()); }

// An empty value removes the variable, so HasVariable then returns false.
void SetVariable(const std::string& name, const std::string& value) { _putenv_s(name.c_str(), value.c_str()); }

bool HasVariable(const std::string& name) { return std::getenv(name.c_str()) != nullptr; }

bool RestartWithLibraryFolder(const std::string&, char**) { return false; }

}  // namespace platform
