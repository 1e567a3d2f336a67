/*
 * Gets the i2c-dev bridge library into the process and reports on the adapter it has open. Choose
 * stores the device, then looks for the bridge's adapter function among what is loaded; when it is
 * not there, wallctl is started again with the bridge's folder, and the new run passes through
 * Choose once more and should find it. OpenAdapter relies on the same lookup and copies the facts
 * into an Adapter, which AdapterJson and AdapterLine only format.
 */
#include "tools/wallctl/I2cDevBridge.h"

#include <array>
#include <utility>

#include "bridges/i2cdev/AdapterInfo.h"
#include "bridges/i2cdev/BusLimits.h"
#include "platform/Files.h"
#include "platform/Process.h"
#include "tools/wallctl/Job.h"
#include "tools/wallctl/Report.h"

namespace wallctl::i2cdev {
namespace {

// Set before wallctl starts itself again, so that a bridge that still does
// not load ends the run instead of starting it once more.
constexpr const char* kRestartedVariable = "WALLCTL_I2CDEV_RESTARTED";
// Where the build put the bridge library; empty where it is not built.
constexpr const char* kBridgeFolder = WALLCTL_I2CDEV_BRIDGE_FOLDER;
// Begins with the slash because it is appended directly to the folder.
constexpr const char* kBridgeFile = "/libtavlink.so";

// I2C_FUNCS bits worth telling the engineer, from linux/i2c.h.
constexpr std::array<std::pair<std::uint32_t, const char*>, 4> kFunctions{{
    {0x00000001, "plain I2C"},
    {0x00000002, "10-bit addresses"},
    {0x00000004, "protocol mangling"},
    {0x00010000, "SMBus"},
}};

// Also serves as the test for which bridge is loaded: both callers take null to mean that it is
// not the i2c-dev one.
TavlinkI2cDevAdapterFunction AdapterFunction() {
  return reinterpret_cast<TavlinkI2cDevAdapterFunction>(
      platform::FindBridgeFunction(::i2cdev::kAdapterInfoFunction));
}

}  // namespace

void Choose(const std::string& device, char** argv) {
  // Stored before the lookup, so that the device is set both when this process goes on and when it
  // starts again.
  platform::SetVariable(::i2cdev::kDeviceVariable, device);
  if (AdapterFunction() != nullptr) return;
  const std::string folder = kBridgeFolder;
  if (folder.empty()) throw JobError(ExitCode::NoConnection, "the i2c-dev bridge is not built for this system");
  // The marker is still set in the restarted run, so a bridge that is missing there too ends in
  // this error and not in an endless chain of restarts.
  if (platform::HasVariable(kRestartedVariable) || !platform::FileExists(folder + kBridgeFile)) {
    throw JobError(ExitCode::NoConnection, "the i2c-dev bridge library is not in " + folder);
  }
  platform::SetVariable(kRestartedVariable, "1");
  if (!platform::RestartWithLibraryFolder(folder, argv)) {
    throw JobError(ExitCode::NoConnection, "the i2c-dev bridge cannot be used on this system");
  }
}

// Empty in two cases: another bridge is loaded, or the adapter function answers anything but 1.
// The null test has to come first, since the second half calls through the pointer.
std::optional<Adapter> OpenAdapter() {
  const auto adapter = AdapterFunction();
  TavlinkI2cDevAdapterInfo info{};
  if (adapter == nullptr || adapter(&info) != 1) return std::nullopt;
  // Filled in the order of Adapter's members; the empty braces are `offers`, which the loop below
  // completes.
  Adapter open{info.path, info.name, {}, info.maxWrite, info.maxRead, info.eepromPage};
  // Functions 0x00010001 give "plain I2C" and "SMBus"; bits outside the table are passed over.
  for (const auto& [bit, name] : kFunctions) {
    if ((info.functions & bit) != 0) open.offers.emplace_back(name);
  }
  return open;
}

nlohmann::json AdapterJson(const Adapter& adapter) {
  return {{"device", adapter.device},     {"name", adapter.name},       {"offers", adapter.offers},
          {"maxWrite", adapter.maxWrite}, {"maxRead", adapter.maxRead}, {"eepromPage", adapter.eepromPage}};
}

std::string AdapterLine(const Adapter& adapter) {
  std::string offers;
  for (const std::string& name : adapter.offers) offers += (offers.empty() ? "" : ", ") + name;
  return Line("adapter: ", adapter.device, " (", adapter.name, "): ", offers, "; messages up to ", adapter.maxWrite,
              " bytes written, ", adapter.maxRead, " read; EEPROM pages of ", adapter.eepromPage, " bytes");
}

}  // namespace wallctl::i2cdev
