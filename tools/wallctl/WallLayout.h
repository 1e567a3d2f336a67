#pragma once
// Where cabinets and modules sit on the wall as `picture wall` draws it:
// cabinets in rows of `columns`, cabinet 0 at the top left, each cabinet's
// 4 x 6 modules as seen from the front, numbered row by row. The heatmaps
// and the neighbour figures of the calibration report use the same places.

#include <vector>

#include "calibration/Uniformity.h"
#include "formats/PackedValues.h"

namespace wallctl {

constexpr int kModuleColumns = 4;
constexpr int kModuleRows = 6;
static_assert(kModuleColumns * kModuleRows == formats::kModulesPerCabinet);
// Cabinets per row unless the engineer says otherwise.
constexpr int kDefaultCabinetColumns = 12;

struct Place {
  int column = 0;
  int row = 0;
};

// The cabinet's place in the grid of cabinets.
constexpr Place CabinetPlace(int cabinet, int columns) { return {cabinet % columns, cabinet / columns}; }

// The module's place in the grid of modules of the whole wall.
constexpr Place ModulePlace(int cabinet, int module, int columns) {
  const Place at = CabinetPlace(cabinet, columns);
  return {at.column * kModuleColumns + module % kModuleColumns, at.row * kModuleRows + module / kModuleColumns};
}

// The place of every module of cabinets 0 .. cabinets - 1, cabinet by
// cabinet, for the centre and zone figures.
std::vector<calibration::GridPlace> ModulePlaces(int cabinets, int columns);

// Modules of cabinets 0 .. cabinets - 1, listed cabinet by cabinet (index
// cabinet * 24 + module): each pair of modules that touch left-right or
// top-bottom, across cabinet edges too.
std::vector<calibration::NeighbourPair> NeighbourPairs(int cabinets, int columns);

}  // namespace wallctl
