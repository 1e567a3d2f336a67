#pragma once
// What a host reads of the controller's EEPROM image: the sizes of the
// sections Quillon parses (the dimensions of its own records), the blocks an
// EEPROM write moves, why an image does not parse, and the version text the
// EEPROM holds. The format itself stays Quillon's.

#include <string>
#include <type_traits>

#include "quillon/Quillon.h"

namespace quillon::view {

constexpr int kImageSize = static_cast<int>(sizeof(Quillon::Image));
constexpr int kMaxModes = static_cast<int>(std::extent_v<decltype(Quillon::Modes)>);
// Gamma tables by set (device #0, device #1, target #1) and colour (red,
// green, blue).
constexpr int kGammaSets = static_cast<int>(std::extent_v<decltype(Quillon::GammaTables), 0>);
constexpr int kGammaColours = static_cast<int>(std::extent_v<decltype(Quillon::GammaTables), 1>);
constexpr int kGammaEntries = static_cast<int>(std::extent_v<decltype(Quillon::GammaTables), 2>);

// The largest combined gamma value a table holds.
QUILLON_EXPORT extern const int kMaxGammaValue;
// WriteEEPROM writes the image in blocks of this many bytes, each read back
// before the next.
QUILLON_EXPORT extern const int kWriteBlockBytes;

// Which sections a parsed image's main header says it holds.
QUILLON_EXPORT bool HoldsVersion(const Quillon& quillon);
QUILLON_EXPORT bool HoldsGammaSet(const Quillon& quillon, int set);
QUILLON_EXPORT bool HoldsModes(const Quillon& quillon);

// The first check the image fails, the way an engineer reads it ("Device
// Gamma #0 Green_L: checksum stored 0x1234, computed 0x1235"), in the
// parser's order; an empty text when it passes all. `image` holds the whole
// image.
QUILLON_EXPORT std::string FirstFailedCheck(const unsigned char* image);

}  // namespace quillon::view
