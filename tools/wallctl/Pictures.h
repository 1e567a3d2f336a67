#pragma once
// Pictures for the engineer: the wall with every module coloured by its gains,
// and the gamma curves of an image.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "formats/BackupFile.h"
#include "tools/wallctl/WallLayout.h"

namespace wallctl {

using formats::ModuleGains;
using formats::backup::CabinetGains;
using formats::kMaxGain;
using formats::kModulesPerCabinet;

struct PictureSize {
  int width = 0;
  int height = 0;
};

// One cabinet of the wall picture: its gains, or none when it did not answer.
using CabinetPicture = std::optional<CabinetGains>;

// Cabinets in rows of `columns`, cabinet 0 at the top left; each cabinet
// shows its 4 x 6 modules as seen from the front, each in the colour of its
// gains (127 is full brightness), outlined where it differs from the rest of
// its cabinet. Writes a PNG.
PictureSize DrawWall(const std::vector<CabinetPicture>& cabinets, int columns, const std::string& title,
                     const std::string& pngPath);

// One value per module of cabinets 0 upwards (index cabinet * 24 + module),
// drawn in the places of DrawWall with each cabinet's number above it and
// the cabinet rows and columns numbered, seen from the front. The scale runs
// from `low` to `high`: through white at 0 from blue to red when `low` is
// below 0, from white to red otherwise; a value beyond it is an outlier,
// drawn in a colour of its own and counted in the legend. The colour bar
// has ticks, 0 and the tolerance (± when the scale holds negatives) marked.
// With `directions` (radians in the u'v' plane, one per value) the map shows
// each module's hue by its direction and its brightness by its value.
struct Heatmap {
  std::vector<double> values;
  int columns = kDefaultCabinetColumns;
  double low = 0;
  double high = 1;
  std::string title;
  std::string legend;
  std::string unit;       // after each tick label: "%" or none
  int digits = 1;         // decimals of the tick labels
  double tolerance = 0;   // 0: none marked
  std::vector<double> directions;
};
PictureSize DrawHeatmap(const Heatmap& map, const std::string& pngPath);

// Whether this wallctl draws pictures (it was built with cairo).
bool PicturesBuilt();

// The three colour curves of one gamma set; absent sets get an empty panel.
struct GammaPanel {
  std::string title;
  bool present = false;
  std::array<const int*, 3> tables{};  // red, green, blue: 4096 values of 18 bits
};

// One panel per set, side by side; a PNG, an SVG, or both (empty path: none).
PictureSize DrawGamma(const std::vector<GammaPanel>& panels, const std::string& title, const std::string& pngPath,
                      const std::string& svgPath);

// An imaging colorimeter's white picture in grey (rows from the top) with
// what was found in it drawn over: the wall's lit outline in blue, each
// module's interior as read in green, those too damaged to read in red.
// Quads are x, y of their four corners, in the picture's pixels.
struct RegistrationPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> grey;
  std::array<double, 8> outline{};
  std::vector<std::array<double, 8>> read;
  std::vector<std::array<double, 8>> damaged;
  std::string title;
};
PictureSize DrawRegistration(const RegistrationPicture& picture, const std::string& pngPath);

}  // namespace wallctl
