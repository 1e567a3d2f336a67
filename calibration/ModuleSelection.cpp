/*
 * Turns a comma-separated list into a sorted selection of whole cabinets and single modules, and
 * answers whether a cabinet or module is in it. ParseModuleSelection cuts the text at commas and
 * passes each trimmed item to AddItem, which has NumberIn check every number against its range.
 * The first bad item ends the parse with its reason in the error string, and no partial selection
 * is returned. The lookups are binary searches, so they rely on the sorting done at the end of the
 * parse.
 */
#include "calibration/ModuleSelection.h"

#include <algorithm>
#include <string_view>

#include "platform/NumberText.h"

namespace calibration {

namespace {

constexpr char kItemSeparator = ',';
constexpr char kRangeMark = '-';
constexpr char kModuleMark = ':';
constexpr int kLastModule = formats::kModulesPerCabinet - 1;

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string Quoted(std::string_view item) { return "'" + std::string(item) + "'"; }

std::string CabinetRange(int maxCabinet) { return "cabinets 0.." + std::to_string(maxCabinet); }

// One number of an item within 0..last, or the reason it is not.
std::optional<int> NumberIn(std::string_view text, int last, std::string_view item, const std::string& range,
                            std::string* error) {
  const std::optional<int> n = platform::ReadNumber<int>(text);
  if (!n) {
    *error = Quoted(item) + " is not a cabinet, a range of cabinets or CABINET:MODULE (e.g. 5,7-9,12:3)";
    return std::nullopt;
  }
  if (*n < 0 || *n > last) {
    *error = Quoted(item) + ": " + std::to_string(*n) + " is outside " + range;
    return std::nullopt;
  }
  return n;
}

// Adds one item, "C", "A-B" or "C:M", or says why it cannot.
bool AddItem(std::string_view item, int maxCabinet, bool cabinetsOnly, ModuleSelection* selection,
             std::string* error) {
  const std::string cabinets = CabinetRange(maxCabinet);
  if (item.empty()) {
    *error = "an empty item in the list (two commas, or one at an end)";
    return false;
  }
  // The colon is looked for before the dash, so "3-5:2" is split into "3-5" and "2", and "3-5"
  // must then pass as one cabinet number.
  if (const std::size_t colon = item.find(kModuleMark); colon != std::string_view::npos) {
    if (cabinetsOnly) {
      *error = Quoted(item) + " names a module; this list takes whole cabinets only (" + cabinets + ")";
      return false;
    }
    const std::optional<int> c = NumberIn(item.substr(0, colon), maxCabinet, item, cabinets, error);
    if (!c) return false;
    const std::optional<int> m =
        NumberIn(item.substr(colon + 1), kLastModule, item, "modules 0.." + std::to_string(kLastModule), error);
    if (!m) return false;
    selection->modules.push_back({*c, *m});
    return true;
  }
  const std::size_t dash = item.find(kRangeMark);
  // Without a dash, find gives npos and substr(0, npos) is the whole item. "5" thus becomes the
  // range 5 to 5.
  const std::optional<int> first = NumberIn(item.substr(0, dash), maxCabinet, item, cabinets, error);
  if (!first) return false;
  const std::optional<int> last =
      dash == std::string_view::npos ? first : NumberIn(item.substr(dash + 1), maxCabinet, item, cabinets, error);
  if (!last) return false;
  if (*last < *first) {
    *error = Quoted(item) + " runs backwards (write the lower cabinet first)";
    return false;
  }
  // Both ends already lie within 0..maxCabinet, which bounds how many entries one item can add.
  for (int c = *first; c <= *last; ++c) selection->cabinets.push_back(c);
  return true;
}

template <typename T>
void SortUnique(std::vector<T>& values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
}

}  // namespace

bool ModuleSelection::HoldsCabinet(int cabinet) const {
  return std::binary_search(cabinets.begin(), cabinets.end(), cabinet);
}

// Both lookups are needed, since the parse drops single modules whose cabinet is taken whole.
bool ModuleSelection::Holds(ModuleId id) const {
  return HoldsCabinet(id.cabinet) || std::binary_search(modules.begin(), modules.end(), id);
}

bool ModuleSelection::empty() const { return cabinets.empty() && modules.empty(); }

std::optional<ModuleSelection> ParseModuleSelection(const std::string& text, int maxCabinet, bool cabinetsOnly,
                                                    std::string* error) {
  ModuleSelection selection;
  const std::string_view all = Trimmed(text);
  // Blank text must return here, as the loop would refuse it as an empty item.
  if (all.empty()) return selection;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = all.find(kItemSeparator, start);
    const std::string_view item =
        Trimmed(all.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (!AddItem(item, maxCabinet, cabinetsOnly, &selection, error)) return std::nullopt;
    if (comma == std::string_view::npos) break;
    // After a trailing comma start equals the length: "5," gives start 2, an empty last item, and
    // so a refusal.
    start = comma + 1;
  }
  // Cabinets must be sorted before the erase below, which searches them through HoldsCabinet.
  // "12:3,12" ends as cabinet 12 alone.
  SortUnique(selection.cabinets);
  SortUnique(selection.modules);
  // A module inside a cabinet taken whole is already held.
  std::erase_if(selection.modules, [&](const ModuleId& id) { return selection.HoldsCabinet(id.cabinet); });
  return selection;
}

}  // namespace calibration
