/*
 * Reads the sections Quillon holds after an image has been parsed and turns them into names, lists
 * and one JSON description. The image must already be loaded, for nothing here opens a file or
 * parses one. DescribeImage gathers the answers of the smaller functions, and the image jobs build
 * their text and results on it. A gamma set or a colour is known by its index, which selects the
 * table in Quillon as well as the name in the arrays below.
 */
#include "tools/wallctl/ImageSummary.h"

#include <cmath>
#include <iterator>

#include "tools/wallctl/Report.h"

namespace wallctl {

namespace view = quillon::view;

// These names double as keys of the JSON, and GammaLoads picks them by fixed index, so changing
// the order would attach tables to the wrong names.
const char* const kGammaSetNames[kGammaSets] = {"device0", "device1", "target1"};
const char* const kGammaSetTitles[kGammaSets] = {"Device gamma #0", "Device gamma #1", "Target gamma #1"};
const char* const kColourNames[kGammaColours] = {"red", "green", "blue"};

// The size of the field is passed along to bound the read. The text is not yet fit for display;
// callers put it through Printable.
std::string VersionText(const Quillon& quillon) {
  return FieldText(quillon.VersionSection.Text, sizeof quillon.VersionSection.Text);
}

// The count comes from the image, so it is capped at kMaxModes before loops run over it; without a
// mode section the header is not consulted.
int ModeCount(const Quillon& quillon) {
  if (!view::HoldsModes(quillon)) return 0;
  return std::min(quillon.ModeHeader.Count, kMaxModes);
}

// `mode` is used as an index unchecked; callers keep it from 0 to below ModeCount.
std::string ModeName(const Quillon& quillon, int mode) {
  return FieldText(quillon.Modes[mode].Name, sizeof quillon.Modes[mode].Name);
}

bool GammaSetPresent(const Quillon& quillon, int set) {
  return view::HoldsGammaSet(quillon, set);
}

// A set counts only when the mode's flag is on and Quillon's check for that set agrees. The order
// is that of loading, not that of the set numbers: with all three, target1, device0, device1.
std::vector<std::string> GammaLoads(Quillon& quillon, int mode) {
  const Quillon::ModeRecord& record = quillon.Modes[mode];
  std::vector<std::string> loads;
  if (record.UseTGAM1 && quillon.IsUseTGAM1(mode)) loads.emplace_back(kGammaSetNames[2]);
  if (record.UseDGAM0 && quillon.IsUseDGAM0(mode)) loads.emplace_back(kGammaSetNames[0]);
  if (record.UseDGAM1 && quillon.IsUseDGAM1(mode)) loads.emplace_back(kGammaSetNames[1]);
  return loads;
}

// Solves middle / top = (position of the middle / last position)^E for E by dividing the
// logarithms. A middle value of a quarter of the top gives about 2, one of half the top about 1.
// Just three entries are looked at, so a table that is no power curve can still get a number.
std::optional<double> GammaExponent(const int* table) {
  const int middle = kGammaEntries / 2;
  const double top = table[kGammaEntries - 1];
  const double atMiddle = table[middle];
  // Keeps the division and the logarithm defined and leaves only curves that rise from 0 through
  // the middle to the end; a flat upper half gives no exponent.
  if (table[0] != 0 || top <= 0 || atMiddle <= 0 || atMiddle >= top) return std::nullopt;
  return std::log(atMiddle / top) / std::log(static_cast<double>(middle) / (kGammaEntries - 1));
}

nlohmann::json DescribeImage(Quillon& quillon) {
  const auto& mainHeader = quillon.MainHeader;
  nlohmann::json image;
  image["header"] = {{"flags", mainHeader.Flags},
                     {"versionOffset", mainHeader.VersionOffset},
                     {"device0Offset", mainHeader.DGAM0Offset},
                     {"device1Offset", mainHeader.DGAM1Offset},
                     {"target1Offset", mainHeader.TGAM1Offset},
                     {"modeHeaderOffset", mainHeader.ModeHeaderOffset}};
  // Null stands for a missing section, so that an empty version text remains a text.
  image["version"] = view::HoldsVersion(quillon) ? nlohmann::json(Printable(VersionText(quillon))) : nlohmann::json();
  nlohmann::json gamma = nlohmann::json::object();
  for (int set = 0; set < kGammaSets; ++set) {
    // An absent set is left out and not written as null; DescribeLines and the count of sets in
    // ImageBuildJob depend on that.
    if (!GammaSetPresent(quillon, set)) continue;
    nlohmann::json colours = nlohmann::json::object();
    for (int colour = 0; colour < kGammaColours; ++colour) {
      const int* table = quillon.GammaTables[set][colour];
      const auto exponent = GammaExponent(table);
      // The exponent is rounded to two decimals, since whole-number table entries do not give it
      // back exactly: 2.1987 becomes 2.2.
      colours[kColourNames[colour]] = {{"first", table[0]},
                                       {"middle", table[kGammaEntries / 2]},
                                       {"last", table[kGammaEntries - 1]},
                                       {"exponent", exponent ? nlohmann::json(std::round(*exponent * 100) / 100)
                                                             : nlohmann::json()}};
    }
    gamma[kGammaSetNames[set]] = colours;
  }
  image["gamma"] = gamma;
  nlohmann::json modes = nlohmann::json::array();
  for (int mode = 0; mode < ModeCount(quillon); ++mode) {
    const Quillon::ModeRecord& record = quillon.Modes[mode];
    nlohmann::json writes = nlohmann::json::array();
    // Each pair becomes a two-element array, register first, which is how DescribeLines reads it.
    for (int i = 0; i < record.PairCount; ++i) writes.push_back({record.Registers[i], record.Values[i]});
    modes.push_back({{"index", mode},
                     {"name", Printable(ModeName(quillon, mode))},
                     {"descriptor", std::vector<int>(std::begin(record.Descriptor), std::end(record.Descriptor))},
                     {"flags",
                      {{"option0", record.Option0 != 0},
                       {"target1", record.UseTGAM1 != 0},
                       {"device0", record.UseDGAM0 != 0},
                       {"device1", record.UseDGAM1 != 0}}},
                     {"writes", writes},
                     {"gammaLoaded", GammaLoads(quillon, mode)}});
  }
  image["modes"] = modes;
  return image;
}

}  // namespace wallctl
