#pragma once
// The flash backup file: the module gains of the whole wall as plain text.
//
// One block per cabinet, cabinets 0 .. 95 in order; a block is a header line
// and one line per module, modules 0 .. 23 in order:
//
//     Cabinet ID : 0
//     0 :    64,   70,   80
//     1 :    63,   70,   81
//
// Written and read in text mode, so lines end in CR LF on Windows. Block n
// belongs to cabinet n: the cabinet ID of a header and the module number at
// the start of a line are read but not used.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "formats/PackedValues.h"

namespace formats::backup {

// Relative to the process's current directory, in the Windows form; held wide
// and converted to the system's 8-bit path text before use.
constexpr wchar_t kFolder[] = L".\\FlashDataFiles";
constexpr wchar_t kFile[] = L".\\FlashDataFiles\\FlashDataFiles.txt";

// Written: cabinet ID; module number, red, green, blue gain.
constexpr char kHeaderFormat[] = "Cabinet ID : %d\n";
constexpr char kModuleFormat[] = "%d : %5d,%5d,%5d\n";

// Read, one line each, in scanf's terms: a blank stands for any run of blanks
// or none, "%*s" skips a word, "%d" reads a decimal number.
constexpr char kHeaderScan[] = "%*s %*s : %d";
constexpr char kModuleScan[] = "%d : %d, %d, %d";
constexpr int kHeaderValues = 1;  // cabinet ID
constexpr int kModuleValues = 4;  // module number, red, green, blue

// The cabinets a backup holds: IDs 0 .. 95, one block each.
constexpr int kCabinets = 96;
constexpr int kLinesPerBlock = 1 + kModulesPerCabinet;

using CabinetGains = std::array<ModuleGains, kModulesPerCabinet>;
using WallGains = std::array<CabinetGains, kCabinets>;

// The two paths in the local form.
std::string FolderPath();
std::string FilePath();

// Why a file is not a whole backup: the line (counted from 1) and what was
// expected there.
struct Problem {
  int line = 0;
  std::string what;
};

// Reads the whole file into `gains`. A file that cannot be opened, is short,
// holds a line of another form, a gain outside 0..127 or anything after the
// last block is refused with the problem; line 0 when it cannot be opened.
std::optional<Problem> Read(const std::string& path, WallGains& gains);

// The cabinets whose block holds only zero gains, ascending: in a backup,
// those that did not answer when it was taken (a silent cabinet reads 0).
std::vector<int> ZeroBlocks(const WallGains& gains);

// Writes a backup beside the file at `path` and moves it over it when whole,
// so that a backup that fails half way leaves the earlier one as it was.
// `readCabinet` gives each cabinet's gains, cabinet 0 first, and is called
// only once the file is open. False when the file cannot be opened or
// written, or a folder stands at `path`; `readCabinet` has then not been
// called, or its blocks are lost when the writing itself failed.
bool Write(const std::string& path, const std::function<CabinetGains(int cabinet)>& readCabinet);

}  // namespace formats::backup
