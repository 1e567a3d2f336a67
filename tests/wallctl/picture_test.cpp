// The pictures wallctl draws: sizes as decoded from the files, and the
// colours of the modules.
#include <gtest/gtest.h>

#include <cairo.h>

#include <filesystem>
#include <memory>
#include <set>

#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

struct Png {
  int width = 0;
  int height = 0;
  std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface{nullptr, cairo_surface_destroy};

  // The colour at a point, 0..255 each.
  std::array<int, 3> pixel(int x, int y) const {
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    const auto argb = *reinterpret_cast<const std::uint32_t*>(data + y * stride + x * 4);
    return {static_cast<int>((argb >> 16) & 0xFF), static_cast<int>((argb >> 8) & 0xFF), static_cast<int>(argb & 0xFF)};
  }
};

Png Decode(const std::string& path) {
  Png png;
  png.surface.reset(cairo_image_surface_create_from_png(path.c_str()));
  EXPECT_EQ(cairo_surface_status(png.surface.get()), CAIRO_STATUS_SUCCESS) << path;
  png.width = cairo_image_surface_get_width(png.surface.get());
  png.height = cairo_image_surface_get_height(png.surface.get());
  return png;
}

// Layout of the wall picture: 20 px modules, 4 x 6 per cabinet, 10 px between
// cabinets, a 16 px label above each, 20 px margins, a 30 px title and a 20 px
// legend.
constexpr int kCabinetWidth = 80;
constexpr int kCabinetPitchX = 90;
constexpr int kCabinetPitchY = 16 + 120 + 10;

int WallWidth(int columns) { return 2 * 20 + columns * kCabinetWidth + (columns - 1) * 10; }
int WallHeight(int rows) { return 2 * 20 + 30 + rows * (16 + 120) + (rows - 1) * 10 + 20; }

// The middle of a module of a cabinet in a grid of `columns`.
std::pair<int, int> ModuleCentre(int cabinet, int module, int columns) {
  return {20 + (cabinet % columns) * kCabinetPitchX + (module % 4) * 20 + 10,
          20 + 30 + (cabinet / columns) * kCabinetPitchY + 16 + (module / 4) * 20 + 10};
}

int Level(int gain) { return (gain * 255 + 63) / 127; }

// Colours as drawn may round either way by one.
::testing::AssertionResult Near(const std::array<int, 3>& actual, const std::array<int, 3>& expected) {
  for (size_t i = 0; i < 3; ++i) {
    if (std::abs(actual[i] - expected[i]) > 1) {
      return ::testing::AssertionFailure() << "colour " << actual[0] << "," << actual[1] << "," << actual[2]
                                           << " is not " << expected[0] << "," << expected[1] << "," << expected[2];
    }
  }
  return ::testing::AssertionSuccess();
}

TEST_F(WallctlTest, WallPictureFromTheWallShowsEveryModulesGains) {
  ASSERT_EQ(wallctl({"cabinet", "set", "13", "64", "127", "0"}).exitCode, 0);
  ASSERT_EQ(wallctl({"module", "set", "13", "6", "0", "0", "127"}).exitCode, 0);
  const auto result = wallctl({"--json", "picture", "wall", "--width", "12", "-o", "wall.png"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const Png png = Decode("wall.png");
  EXPECT_EQ(png.width, WallWidth(12));
  EXPECT_EQ(png.height, WallHeight(8));
  EXPECT_EQ(result.json()["width"], png.width);
  EXPECT_EQ(result.json()["height"], png.height);
  const auto [x0, y0] = ModuleCentre(13, 0, 12);
  EXPECT_TRUE(Near(png.pixel(x0, y0), {Level(64), 255, 0}));
  const auto [x6, y6] = ModuleCentre(13, 6, 12);
  EXPECT_TRUE(Near(png.pixel(x6, y6), {0, 0, 255}));
  const auto [xe, ye] = ModuleCentre(12, 0, 12);
  EXPECT_TRUE(Near(png.pixel(xe, ye), {255, 255, 255}));
}

TEST_F(WallctlTest, WallPictureFromABackupFileNeedsNoWall) {
  ASSERT_EQ(wallctl({"cabinet", "set", "95", "10", "20", "30"}).exitCode, 0);
  ASSERT_EQ(wallctl({"backup", "--output", "gains.txt"}).exitCode, 0);
  ASSERT_EQ(wallctl({"--yes", "sim", "reset", "--no-bridge"}).exitCode, 0);
  const auto result = wallctl({"picture", "wall", "--backup", "gains.txt", "--width", "16", "-o", "backup.png"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const Png png = Decode("backup.png");
  EXPECT_EQ(png.width, WallWidth(16));
  EXPECT_EQ(png.height, WallHeight(6));
  const auto [x, y] = ModuleCentre(95, 23, 16);
  EXPECT_TRUE(Near(png.pixel(x, y), {Level(10), Level(20), Level(30)}));
}

TEST_F(WallctlTest, WallPictureCrossesCabinetsThatDoNotAnswer) {
  ASSERT_EQ(wallctl({"sim", "reset", "--cabinets", "8", "--missing", "2"}).exitCode, 0);
  const auto result = wallctl({"picture", "wall", "--cabinets", "8", "--width", "4"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const Png png = Decode("wall.png");
  EXPECT_EQ(png.width, WallWidth(4));
  EXPECT_GE(png.height, WallHeight(2)) << "the legend wraps below the cabinets";
  const auto [x, y] = ModuleCentre(2, 1, 4);
  EXPECT_NE(png.pixel(x, y), (std::array<int, 3>{255, 255, 255}));
}

// Nothing but the background along the picture's right edge and the
// bottom margin: a text cut off by the edge would run into them.
::testing::AssertionResult EdgesAreBackground(const Png& png) {
  const auto background = png.pixel(0, 0);
  for (int y = 0; y < png.height; ++y) {
    for (int x = png.width - 10; x < png.width; ++x) {
      if (png.pixel(x, y) != background) return ::testing::AssertionFailure() << "drawn at " << x << "," << y;
    }
  }
  for (int y = png.height - 8; y < png.height; ++y) {
    for (int x = 0; x < png.width; ++x) {
      if (png.pixel(x, y) != background) return ::testing::AssertionFailure() << "drawn at " << x << "," << y;
    }
  }
  return ::testing::AssertionSuccess();
}

class NarrowWallTest : public WallctlTest, public ::testing::WithParamInterface<int> {};

// A narrow wall wraps its title and legend and grows to hold them; the
// cabinets keep their places under the title.
TEST_P(NarrowWallTest, TitleAndLegendFit) {
  const int columns = GetParam();
  ASSERT_EQ(wallctl({"cabinet", "set", "0", "127", "0", "0"}).exitCode, 0);
  const auto result = wallctl({"picture", "wall", "--cabinets", "8", "--width", std::to_string(columns)});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const Png png = Decode("wall.png");
  EXPECT_EQ(png.width, WallWidth(columns));
  EXPECT_GT(png.height, WallHeight((8 + columns - 1) / columns));
  EXPECT_TRUE(EdgesAreBackground(png));
}

INSTANTIATE_TEST_SUITE_P(Wallctl, NarrowWallTest, ::testing::Values(1, 4),
                         [](const auto& info) { return "Width" + std::to_string(info.param); });

// A calibration report's heatmaps for a wall one cabinet wide: at least the
// readable width, the title on one line, the scale bar and its legend
// inside the picture.
TEST_F(WallctlTest, HeatmapsOfANarrowWallKeepTheirTextInside) {
  saveWall({.cabinetCount = 2});
  const auto result = wallctl({"--yes", "--json", "calibrate", "--noise", "0", "--width", "1"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto heatmaps = result.json()["files"]["heatmaps"];
  ASSERT_EQ(heatmaps.size(), 8u);
  for (const auto& path : heatmaps) {
    const Png png = Decode(path);
    EXPECT_EQ(png.width, 560) << path;
    EXPECT_TRUE(EdgesAreBackground(png)) << path;
    // Nothing in the title's second line: the title takes one.
    for (int x = 0; x < png.width; ++x) ASSERT_EQ(png.pixel(x, 20 + 30 + 2), png.pixel(0, 0)) << path << " at " << x;
  }
}

// Heatmap layout: 20 px margins, a 30 px title, 16 px of column numbers, 44
// px of row numbers, each cabinet a 16 px label over its 80 x 120 modules,
// 10 px between cabinets; the colour bar 24 px under the last row, 400 px
// wide (or the picture's width less its margins), 12 px high.
constexpr int kGridX = 20 + 44;
constexpr int kGridY = 20 + 30 + 16;
constexpr int kHeatmapCabinetPitchY = 16 + 120 + 10;

std::pair<int, int> HeatmapModuleCentre(int cabinet, int module, int columns) {
  return {kGridX + (cabinet % columns) * kCabinetPitchX + (module % 4) * 20 + 10,
          kGridY + (cabinet / columns) * kHeatmapCabinetPitchY + 16 + (module / 4) * 20 + 10};
}

int BarTop(int rows) { return kGridY + rows * (16 + 120) + (rows - 1) * 10 + 14 + 10; }

bool Inked(const Png& png, int left, int top, int right, int bottom) {
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) {
      if (png.pixel(x, y) != png.pixel(0, 0)) return true;
    }
  }
  return false;
}

// One module at about half the light of the others: on the robust scale it
// is an outlier in a colour of its own, counted in the legend, and the other
// modules keep their colours; the bar has its ticks and the tolerance marks;
// every cabinet its number.
TEST_F(WallctlTest, HeatmapsShowWhereOnARobustScale) {
  saveWall({.cabinetCount = 4});
  ASSERT_EQ(wallctl({"module", "set", "1", "5", "64", "64", "64", "--apply"}).exitCode, 0);
  // Short of red: its white lies towards -u' of the others.
  ASSERT_EQ(wallctl({"module", "set", "2", "7", "80", "127", "127", "--apply"}).exitCode, 0);
  const auto result =
      wallctl({"--json", "calibrate", "--dry-run", "--noise", "0", "--width", "2", "--report", "report"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto json = result.json();
  const auto& files = json["files"];
  const std::string folder = std::filesystem::path(files["html"].get<std::string>()).parent_path().string();
  const Png png = Decode(folder + "/luminance-before.png");
  const auto& scale = files["scales"]["luminance-before.png"];
  // The dim module and at most the two the 1st and 99th percentiles leave out.
  EXPECT_GE(scale["outliers"].get<int>(), 1);
  EXPECT_LE(scale["outliers"].get<int>(), 3);
  EXPECT_NEAR(scale["low"].get<double>(), -scale["high"].get<double>(), 1e-12);

  const auto [ox, oy] = HeatmapModuleCentre(1, 5, 2);
  EXPECT_TRUE(Near(png.pixel(ox, oy), {26, 217, 64})) << "the outlier in its own colour";
  // The others spread over the scale: not all white, nor all one colour.
  std::set<std::array<int, 3>> colours;
  for (int module = 0; module < 24; ++module) {
    const auto [x, y] = HeatmapModuleCentre(0, module, 2);
    colours.insert(png.pixel(x, y));
  }
  EXPECT_GT(colours.size(), 12u);
  EXPECT_FALSE(colours.contains({255, 255, 255}) && colours.size() == 1);

  // Ticks under the bar, the tolerance marked black on it.
  const int bar = BarTop(2);
  int ticks = 0;
  for (int x = 20; x < 20 + 400; ++x) ticks += png.pixel(x, bar + 14) != png.pixel(0, 0) && png.pixel(x - 1, bar + 14) == png.pixel(0, 0);
  EXPECT_GE(ticks, 3);
  const double low = scale["low"], high = scale["high"];
  for (const double tolerance : {2.0, -2.0}) {
    const int x = static_cast<int>(20 + (tolerance - low) / (high - low) * 400);
    bool black = false;
    for (int dx = -1; dx <= 1; ++dx) black |= png.pixel(x + dx, bar + 6) == std::array<int, 3>{0, 0, 0};
    EXPECT_TRUE(black) << "no tolerance mark at " << tolerance << " %";
  }
  // Cabinet numbers above each cabinet, the column and row numbers beside the grid.
  for (int cabinet = 0; cabinet < 4; ++cabinet) {
    const int x = kGridX + (cabinet % 2) * kCabinetPitchX, y = kGridY + (cabinet / 2) * kHeatmapCabinetPitchY;
    EXPECT_TRUE(Inked(png, x, y, x + 80, y + 16)) << "no number over cabinet " << cabinet;
  }
  EXPECT_TRUE(Inked(png, kGridX, kGridY - 16, kGridX + 80, kGridY));
  EXPECT_TRUE(Inked(png, 20, kGridY + 16, kGridX, kGridY + 136));

  // The after map on its own scale: narrower than the shared one.
  EXPECT_LT(files["scales"]["luminance-after-own-scale.png"]["high"].get<double>(),
            files["scales"]["luminance-after.png"]["high"].get<double>());
  // The direction map: the module short of red shows the hue of -u' (cyan)
  // at full brightness.
  const Png direction = Decode(folder + "/duv-direction-before.png");
  const auto [dx, dy] = HeatmapModuleCentre(2, 7, 2);
  const auto cyan = direction.pixel(dx, dy);
  EXPECT_LT(cyan[0], 60) << cyan[0] << "," << cyan[1] << "," << cyan[2];
  EXPECT_GT(std::max(cyan[1], cyan[2]), 200) << cyan[0] << "," << cyan[1] << "," << cyan[2];
}

TEST_F(WallctlTest, GammaPlotWrapsALongTitle) {
  const std::string image = std::string(120, 'n') + ".bin";
  ASSERT_EQ(wallctl({"image", "build", WALLCTL_EXAMPLES "/demo-image.json", image}).exitCode, 0);
  ASSERT_EQ(wallctl({"image", "plot", image, "--png", "g.png"}).exitCode, 0);
  const Png png = Decode("g.png");
  EXPECT_GT(png.height, 20 + 30 + 25 + 300 + 50);
  EXPECT_TRUE(EdgesAreBackground(png));
}

TEST_F(WallctlTest, GammaPlotAsPngAndSvg) {
  ASSERT_EQ(wallctl({"image", "build", WALLCTL_EXAMPLES "/demo-image.json", "demo.bin"}).exitCode, 0);
  const auto result = wallctl({"--json", "image", "plot", "demo.bin", "--png", "g.png", "--svg", "g.svg"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const Png png = Decode("g.png");
  // Three 300 x 300 panels with 50 px of axis each, 20 px apart, 20 px margins,
  // a 30 px title.
  EXPECT_EQ(png.width, 20 + 3 * (50 + 300) + 2 * 20 + 20);
  EXPECT_EQ(png.height, 20 + 30 + 25 + 300 + 50);
  EXPECT_EQ(result.json()["width"], png.width);
  const std::string svg = ReadFile("g.svg");
  EXPECT_NE(svg.find("<svg"), std::string::npos);
  EXPECT_NE(svg.find("width=\"" + std::to_string(png.width) + "pt\""), std::string::npos) << svg.substr(0, 300);
}

}  // namespace
}  // namespace walltest
