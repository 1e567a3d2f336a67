#pragma once
// The flash backup file that Lumitrim writes and restores from
// (lumitrim/BackupFormat.h): 96 blocks, one per cabinet, of a header line and
// 24 module lines. Read line by line with the formats the restore reads it
// with, and checked whole before anything uses it.

#include <array>
#include <string>
#include <vector>

#include "lumitrim/BackupFormat.h"

namespace wallctl {

// The library's own backup file, relative to the working folder.
std::string BackupFilePath();

struct ModuleGains {
  int red = 0;
  int green = 0;
  int blue = 0;
};

constexpr int kBackupCabinets = lumitrim::backup::kBlockCount;  // cabinets 0..95
constexpr int kModulesPerCabinet = lumitrim::kModulesPerCabinet;
constexpr int kModuleColumns = 4;  // as seen from the front, numbered row by row
constexpr int kModuleRows = 6;
static_assert(kModuleColumns * kModuleRows == kModulesPerCabinet);
constexpr int kMaxGain = lumitrim::kMaxGain;

using CabinetGains = std::array<ModuleGains, kModulesPerCabinet>;

// The gains of every cabinet of a backup, cabinet 0 first. JobError (Failed)
// naming the line when the file is missing, ends early or holds a line or a
// gain that the restore would misread.
std::vector<CabinetGains> ReadBackupFile(const std::string& path);

}  // namespace wallctl
