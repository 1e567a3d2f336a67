/*
 * Turns the environment and a "key = value" config text into a Settings, or into an error text
 * naming the file and line. ReadSettings picks the file, ApplyConfig cuts it into lines and
 * ApplyLine checks and stores one setting, with the environment's device applied last.
 * EffectiveLimits then layers the result over the table of known adapters, which itself stands
 * over the kernel's limits. Nothing is kept between calls.
 */
#include "bridges/i2cdev/Settings.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "platform/NumberText.h"

namespace i2cdev {
namespace {

struct KnownAdapter {
  std::string_view namePrefix;
  Limits limits;
};

// The CP2112 moves at most 61 bytes per write and 512 per read.
constexpr std::array<KnownAdapter, 1> kKnownAdapters{{
    {"CP2112", {61, 512}},
}};

// Drops '\r' too, so a file with CRLF line ends parses alike. The result is a view into text and
// lives no longer than it.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Both bounds are inclusive. Unreadable and out-of-range text both give nullopt, so the caller
// needs one message for the two.
std::optional<int> Number(std::string_view text, int min, int max) {
  const std::optional<int> value = platform::ReadNumber<int>(text);
  if (!value || *value < min || *value > max) return std::nullopt;
  return value;
}

// Clearing the lowest set bit leaves nothing of a power of two: 256 & 255 is 0, but 384 & 383 is
// 256. Zero would pass that test, hence value > 0.
bool IsPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// One "key = value" line into the settings; the error text otherwise.
std::string ApplyLine(std::string_view key, std::string_view value, Settings& settings) {
  const auto range = [&](int min, int max) {
    return std::string(key) + " must be a number from " + std::to_string(min) + " to " + std::to_string(max);
  };
  if (key == "device") {
    if (value.empty()) return "device needs a path";
    settings.device = std::string(value);
  } else if (key == "max-write") {
    settings.maxWrite = Number(value, kMinWriteLimit, kKernelMaxMessageBytes);
    if (!settings.maxWrite) return range(kMinWriteLimit, kKernelMaxMessageBytes);
  } else if (key == "max-read") {
    settings.maxRead = Number(value, kMinReadLimit, kKernelMaxMessageBytes);
    if (!settings.maxRead) return range(kMinReadLimit, kKernelMaxMessageBytes);
  } else if (key == "eeprom-page") {
    const auto page = Number(value, kMinEepromPage, kMaxEepromPage);
    // A power of two up to 0x10000 divides the 64 KiB offset range evenly, so no page straddles
    // its end.
    if (!page || !IsPowerOfTwo(*page)) {
      return "eeprom-page must be a power of two from " + std::to_string(kMinEepromPage) + " to " +
             std::to_string(kMaxEepromPage);
    }
    settings.eepromPage = *page;
  } else if (key == "eeprom-write-timeout-ms") {
    const auto limit = Number(value, 1, static_cast<int>(kMaxWriteCycleLimit.count()));
    if (!limit) return range(1, static_cast<int>(kMaxWriteCycleLimit.count()));
    settings.writeCycleLimit = std::chrono::milliseconds(*limit);
  } else {
    return "unknown setting '" + std::string(key) + "'";
  }
  return {};
}

std::string ApplyConfig(const std::string& path, const std::string& text, Settings& settings) {
  std::istringstream lines(text);
  int number = 0;
  for (std::string line; std::getline(lines, line);) {
    ++number;
    std::string_view content = line;
    // '#' cuts the line wherever it stands, even inside a value. Without one, find gives npos and
    // substr takes the whole line.
    content = Trim(content.substr(0, content.find('#')));
    if (content.empty()) continue;
    const auto equals = content.find('=');
    // Only the first '=' separates, so a value may contain more of them.
    std::string error = equals == std::string_view::npos
                            ? "expected 'key = value'"
                            : ApplyLine(Trim(content.substr(0, equals)), Trim(content.substr(equals + 1)), settings);
    // The first bad line ends the parse, and settings from the lines above it stay applied. Of a
    // repeated key the last line wins.
    if (!error.empty()) return path + " line " + std::to_string(number) + ": " + error;
  }
  return {};
}

bool IsSet(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

SettingsRead ReadSettings(System& system) {
  SettingsRead read;
  const char* named = system.getenv(kConfigVariable);
  // A variable set to an empty string counts as unset.
  const std::string path = IsSet(named) ? named : kSystemConfig;
  const auto text = system.readFile(path);
  if (text) {
    read.error = ApplyConfig(path, *text, read.settings);
  } else if (IsSet(named)) {
    // Only a file that was asked for by name must be readable; without the system file the
    // defaults stand.
    read.error = "cannot read the config file " + path;
  }
  const char* device = system.getenv(kDeviceVariable);
  if (IsSet(device)) read.settings.device = device;
  return read;
}

Limits KnownLimits(std::string_view adapterName) {
  const auto known = std::find_if(kKnownAdapters.begin(), kKnownAdapters.end(), [&](const KnownAdapter& adapter) {
    // substr stops at the end of a shorter name, so "CP21" is compared whole and does not match
    // "CP2112".
    return adapterName.substr(0, adapter.namePrefix.size()) == adapter.namePrefix;
  });
  return known == kKnownAdapters.end() ? Limits{} : known->limits;
}

Limits EffectiveLimits(const Settings& settings, std::string_view adapterName) {
  Limits limits = KnownLimits(adapterName);
  // A configured limit replaces the known one, even upwards: max-write = 32 on a CP2112 gives 32
  // and 512.
  if (settings.maxWrite) limits.maxWrite = *settings.maxWrite;
  if (settings.maxRead) limits.maxRead = *settings.maxRead;
  return limits;
}

}  // namespace i2cdev
