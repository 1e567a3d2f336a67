#pragma once
// Which adapter the bridge drives and how: read from the environment and the
// config file at each search, so that a reconnect takes a changed choice.
//
// Config file (TAVLINK_I2C_CONFIG, else /etc/tavlink/i2cdev.conf), one
// "key = value" a line, '#' starts a comment:
//   device = /dev/i2c-3            the adapter (TAVLINK_I2C_DEVICE overrides it)
//   max-write = 61                 bytes per write message the adapter takes
//   max-read = 512                 bytes per read message
//   eeprom-page = 256              write page of the controller EEPROM
//   eeprom-write-timeout-ms = 25   longest write cycle acknowledge polling waits

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "bridges/i2cdev/BusLimits.h"
#include "bridges/i2cdev/System.h"

namespace i2cdev {

struct Limits {
  int maxWrite = kKernelMaxMessageBytes;
  int maxRead = kKernelMaxMessageBytes;
};

struct Settings {
  std::string device;  // empty: no adapter chosen
  std::optional<int> maxWrite, maxRead;  // over the adapter's own limits
  int eepromPage = kDefaultEepromPage;
  std::chrono::milliseconds writeCycleLimit = kDefaultWriteCycleLimit;
};

// The settings, or the reason they cannot be used (a config file that names
// an unknown key or a value out of range).
struct SettingsRead {
  Settings settings;
  std::string error;
};
SettingsRead ReadSettings(System& system);

// Limits of adapters known to take less than the kernel allows, by the name
// their driver gives them; the kernel's limits for the others.
Limits KnownLimits(std::string_view adapterName);

// The adapter's limits as the settings leave them.
Limits EffectiveLimits(const Settings& settings, std::string_view adapterName);

}  // namespace i2cdev
