// The open adapter, for hosts that tell the engineer which one answered.
#include "bridges/i2cdev/AdapterInfo.h"

#include <cstdio>

#include "bridges/i2cdev/Bridge.h"
#include "transport/Tavlink.h"

// Copies the open adapter's record into the caller's struct, where a path over 255 or a name over
// 63 characters is cut short but still terminated; without an open adapter, or with a null info,
// nothing is written.
extern "C" TAVLINK_API int TavlinkI2cDevAdapter(TavlinkI2cDevAdapterInfo* info) {
  const auto& adapter = i2cdev::TheBridge().adapter();
  if (!adapter || info == nullptr) return 0;
  std::snprintf(info->path, sizeof info->path, "%s", adapter->path.c_str());
  std::snprintf(info->name, sizeof info->name, "%s", adapter->name.c_str());
  info->functions = static_cast<std::uint32_t>(adapter->functions);
  info->maxWrite = adapter->limits.maxWrite;
  info->maxRead = adapter->limits.maxRead;
  info->eepromPage = adapter->eepromPage;
  return 1;
}
