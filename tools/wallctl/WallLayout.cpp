/*
 * Lays modules out on one wall-wide grid; both functions number a module cabinet *
 * kModulesPerCabinet + module, so an index from NeighbourPairs also fits the list from
 * ModulePlaces.
 */
#include "tools/wallctl/WallLayout.h"

#include <map>
#include <utility>

namespace wallctl {

std::vector<calibration::GridPlace> ModulePlaces(int cabinets, int columns) {
  std::vector<calibration::GridPlace> places;
  for (int cabinet = 0; cabinet < cabinets; ++cabinet) {
    for (int module = 0; module < formats::kModulesPerCabinet; ++module) {
      const Place place = ModulePlace(cabinet, module, columns);
      places.push_back({place.column, place.row});
    }
  }
  return places;
}

std::vector<calibration::NeighbourPair> NeighbourPairs(int cabinets, int columns) {
  std::map<std::pair<int, int>, std::size_t> at;
  for (int cabinet = 0; cabinet < cabinets; ++cabinet) {
    for (int module = 0; module < formats::kModulesPerCabinet; ++module) {
      const Place place = ModulePlace(cabinet, module, columns);
      at[{place.column, place.row}] = static_cast<std::size_t>(cabinet * formats::kModulesPerCabinet + module);
    }
  }
  std::vector<calibration::NeighbourPair> pairs;
  for (const auto& [place, index] : at) {
    // Looking only right and down yields each touching pair once. With 12 columns, module 3 of
    // cabinet 0 at (3, 0) pairs with index 24, module 0 of cabinet 1 at (4, 0).
    for (const auto& next : {std::pair{place.first + 1, place.second}, std::pair{place.first, place.second + 1}}) {
      if (const auto found = at.find(next); found != at.end()) pairs.emplace_back(index, found->second);
    }
  }
  return pairs;
}

}  // namespace wallctl
