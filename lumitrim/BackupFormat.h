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

#include "lumitrim/RegisterMap.h"

namespace lumitrim::backup {

// Relative to the process's current directory, in the Windows form; held wide
// and converted to the system's 8-bit path text before use.
constexpr wchar_t kFolder[] = L".\\FlashDataFiles";
constexpr wchar_t kFile[] = L".\\FlashDataFiles\\FlashDataFiles.txt";

constexpr char kWriteMode[] = "w";
constexpr char kReadMode[] = "r";

// Written: cabinet ID; module number, red, green, blue gain.
constexpr char kHeaderFormat[] = "Cabinet ID : %d\n";
constexpr char kModuleFormat[] = "%d : %5d,%5d,%5d\n";

// Read, one line each, in scanf's terms: a blank stands for any run of blanks
// or none, "%*s" skips a word, "%d" reads a decimal number.
constexpr char kHeaderScan[] = "%*s %*s : %d";
constexpr char kModuleScan[] = "%d : %d, %d, %d";
constexpr int kHeaderValues = 1;  // cabinet ID
constexpr int kModuleValues = 4;  // module number, red, green, blue

constexpr int kBlockCount = kBackupCabinetCount;
constexpr int kModuleLines = kModulesPerCabinet;  // after the header

}  // namespace lumitrim::backup
