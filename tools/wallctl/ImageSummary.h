#pragma once
// What a parsed EEPROM image holds, read from Quillon's parsed sections.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "quillon/ImageView.h"

namespace wallctl {

using quillon::view::kGammaColours;
using quillon::view::kGammaEntries;
using quillon::view::kGammaSets;
using quillon::view::kMaxGammaValue;
using quillon::view::kMaxModes;

// Gamma sets in Quillon's order, as wallctl names them.
extern const char* const kGammaSetNames[kGammaSets];   // "device0", "device1", "target1"
extern const char* const kGammaSetTitles[kGammaSets];  // "Device gamma #0", ...
extern const char* const kColourNames[kGammaColours];  // "red", "green", "blue"

std::string VersionText(const Quillon& quillon);
// Modes the image announces (none when its header has no modes).
int ModeCount(const Quillon& quillon);
std::string ModeName(const Quillon& quillon, int mode);
bool GammaSetPresent(const Quillon& quillon, int set);
// The gamma sets a demo switch to the mode loads, in the order it loads them:
// those the mode's flags allow and its register writes select.
std::vector<std::string> GammaLoads(Quillon& quillon, int mode);
// The exponent of a power curve through the table's middle and end, when the
// table rises from 0.
std::optional<double> GammaExponent(const int* table);

// Header, version, gamma sets and modes with their register writes.
nlohmann::json DescribeImage(Quillon& quillon);

}  // namespace wallctl
