/*
 * Turns the text of --bridge into one row of a fixed table, and the table back into help and error
 * text. Lookup, help and refusals all walk the same rows, so they agree on the spellings.
 * FindBridge matches the name alone and also accepts a missing or unwanted target, so
 * CheckBridgeSpelling has to pass before its row and target are used.
 */
#include "tools/wallctl/Bridges.h"

#include <array>

#include "tools/wallctl/I2cDevBridge.h"

namespace wallctl {
namespace {

constexpr char kTargetSeparator = ':';

constexpr std::array<BridgeRow, 3> kBridges{{
    {BridgeKind::Simulated, "sim", "", "the simulated wall (the default when built in)", nullptr},
    {BridgeKind::Library, "usb", "", "the bridge library as it is, no state file", nullptr},
    {BridgeKind::I2cDev, "i2c-dev", "/dev/i2c-N", "the Linux i2c-dev bridge on that adapter", &i2cdev::Choose},
}};

bool HasTarget(const BridgeRow& row) { return *row.target != '\0'; }

std::string Spelling(const BridgeRow& row) {
  return HasTarget(row) ? std::string(row.name) + kTargetSeparator + row.target : std::string(row.name);
}

}  // namespace

const BridgeRow* FindBridge(std::string_view spelling, std::string& target) {
  // For "i2c-dev:/dev/i2c-1" the name is "i2c-dev" and the target "/dev/i2c-1". Without a
  // separator, substr(0, npos) is the whole text and the target is empty.
  const std::size_t separator = spelling.find(kTargetSeparator);
  for (const BridgeRow& row : kBridges) {
    if (spelling.substr(0, separator) != row.name) continue;
    target = separator == std::string_view::npos ? std::string() : std::string(spelling.substr(separator + 1));
    return &row;
  }
  return nullptr;
}

const BridgeRow& BridgeOf(BridgeKind kind) {
  for (const BridgeRow& row : kBridges) {
    if (row.kind == kind) return row;
  }
  return kBridges.front();
}

std::string BridgeHelp() {
  std::string help;
  for (const BridgeRow& row : kBridges) {
    help += (help.empty() ? "" : "; ") + Spelling(row) + ": " + row.describe;
  }
  return help;
}

std::string CheckBridgeSpelling(std::string_view spelling) {
  std::string target;
  const BridgeRow* row = FindBridge(spelling, target);
  if (row == nullptr) {
    std::string known;
    for (const BridgeRow& each : kBridges) known += (known.empty() ? "" : ", ") + Spelling(each);
    return "not a bridge: " + std::string(spelling) + " (one of " + known + ")";
  }
  if (HasTarget(*row) && target.empty()) return std::string(row->name) + " is given as " + Spelling(*row);
  // Compares the whole spelling, so "usb:" is refused as well, although its target is empty.
  if (!HasTarget(*row) && spelling != row->name) return std::string(row->name) + " takes nothing after its name";
  return {};
}

}  // namespace wallctl
