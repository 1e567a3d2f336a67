#pragma once
// Where a read EEPROM image is kept: the dump folder, the dump's name made
// from the version text, and the file that names the dump written last. The
// names are in the Windows form of the libraries' own file names.

#include <string>
#include <string_view>

#include "platform/Files.h"

namespace formats::dump {

constexpr char kDumpFolder[] = R"(.\EEPROM)";
constexpr char kDumpNameFormat[] = R"(.\EEPROM\%s.bin)";
constexpr char kDumpRecord[] = "EEPROM.ini";

// The version text comes from the device or a file and becomes a file name:
// it must name a file in the dump folder and nothing else. Why a text cannot
// name a dump, in the order they are looked for.
enum class NameProblem {
  None,
  Empty,              // the dump would be the hidden file ".bin"
  OnlyDots,           // ".": the dump would be "..bin", hidden, beside the folder's own entries
  ForbiddenCharacter, // a control character (NUL included) or one of / \ : * ? " < > |
  DeviceName,         // CON, NUL, COM1 ...: Windows opens the device instead of a file
  TooLong,            // the dump's name, or its replacement's, is longer than a file system takes
};

// The longest name a file system takes.
constexpr size_t kMaxFileNameLength = 255;
// The longest version text whose dump ("TEXT.bin") can be written: beside it
// goes its replacement first, whose name is longer still.
constexpr size_t kMaxNameLength = kMaxFileNameLength - (sizeof ".bin" - 1) - platform::kReplacementNameExtra;

NameProblem CheckName(std::string_view versionText);
// Why, as a clause: "it is empty".
std::string_view NameProblemText(NameProblem problem);

// Whether Quillon may dump under this name. The empty text keeps its dump
// ".bin", which earlier dumps and their EEPROM.ini may name; every other
// problem refuses.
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
