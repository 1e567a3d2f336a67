#pragma once
// Where a read EEPROM image is kept: the dump folder, the dump's name made
// from the version text, and the file that names the dump written last. The
// names are in the Windows form of the libraries' own file names.

#include <string>
#include <string_view>

namespace formats::dump {

constexpr char kDumpFolder[] = R"(.\EEPROM)";
constexpr char kDumpNameFormat[] = R"(.\EEPROM\%s.bin)";
constexpr char kDumpRecord[] = "EEPROM.ini";

// The version text comes from the device or a file and becomes a file name:
// it must name a file in the dump folder and nothing else.
bool IsPlainFileName(std::string_view name);

// The dump folder in the local form.
std::string FolderPath();
// The dump of the image with this version text, in the local form.
std::string DumpPath(std::string_view versionText);

// EEPROM.ini: one line naming the dump written last. False when it cannot be
// written whole.
bool WriteRecord(const std::string& dumpPath);
// The dump EEPROM.ini names, as written there; empty when there is none.
std::string ReadRecord();

}  // namespace formats::dump
