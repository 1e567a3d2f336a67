#pragma once
// Where a read EEPROM image is kept: the dump folder, the dump's name made
// from the version text, and the file that names the dump written last. The
// names are in the Windows form of the libraries' own file names.

#include <algorithm>
#include <string_view>

namespace quillon::dump {

constexpr char kDumpFolder[] = R"(.\EEPROM)";
constexpr char kDumpNameFormat[] = R"(.\EEPROM\%s.bin)";
constexpr char kDumpRecord[] = "EEPROM.ini";

// The version text comes from the device or a file and becomes a file name:
// it must name a file in the dump folder and nothing else.
inline bool IsPlainFileName(std::string_view name) {
  constexpr std::string_view kReserved = "/\\:*?\"<>|";
  return std::none_of(name.begin(), name.end(), [&](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F || kReserved.find(c) != std::string_view::npos;
  });
}

}  // namespace quillon::dump
