#include "tools/wallctl/Pictures.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <tuple>

#include "platform/Files.h"
#include "tools/wallctl/ImageSummary.h"
#include "tools/wallctl/Job.h"

namespace wallctl {
namespace {

struct Colour {
  double red, green, blue;
};

constexpr Colour kBackground{0.13, 0.13, 0.14};
constexpr Colour kText{0.92, 0.92, 0.92};
constexpr Colour kFaint{0.45, 0.45, 0.47};
constexpr Colour kOutlier{1.0, 0.85, 0.0};
constexpr Colour kSilent{0.30, 0.30, 0.32};
constexpr Colour kSilentMark{0.85, 0.25, 0.25};
constexpr Colour kCurves[3] = {{0.95, 0.25, 0.25}, {0.25, 0.85, 0.35}, {0.35, 0.55, 1.0}};

// Wall picture layout, in pixels.
constexpr int kModuleSize = 20;
constexpr int kCabinetWidth = kModuleColumns * kModuleSize;
constexpr int kCabinetHeight = kModuleRows * kModuleSize;
constexpr int kCabinetGap = 10;
constexpr int kCabinetLabel = 16;
constexpr int kMargin = 20;
constexpr int kTitleHeight = 30;
constexpr int kLegendHeight = 20;

// Gamma plot layout, in pixels.
constexpr int kPanelWidth = 300;
constexpr int kPanelHeight = 300;
constexpr int kPanelGap = 20;
constexpr int kAxisSpace = 50;

void SetColour(cairo_t* cr, const Colour& c) { cairo_set_source_rgb(cr, c.red, c.green, c.blue); }

void Text(cairo_t* cr, double x, double y, double size, const std::string& text, const Colour& colour) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  SetColour(cr, colour);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

// cairo's stream writer: the picture's bytes collect in a string.
cairo_status_t Collect(void* bytes, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(bytes)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Draws into a surface whose bytes collect in `bytes`, then replaces the file
// with them whole, so that a picture another run is writing is never torn.
void Render(cairo_surface_t* surface, std::string& bytes, const std::string& path,
            const std::function<void(cairo_t*)>& draw, bool png) {
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  cairo_status_t status = png ? cairo_surface_write_to_png_stream(surface, Collect, &bytes) : CAIRO_STATUS_SUCCESS;
  cairo_surface_finish(surface);
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw Failure("cannot write the picture " + path + ": " + cairo_status_to_string(status));
  }
  std::string reason;
  if (!platform::ReplaceWholeFile(path, bytes, &reason)) throw Failure("cannot write the picture " + path + ": " + reason);
}

void WritePng(const std::string& path, PictureSize size, const std::function<void(cairo_t*)>& draw) {
  std::string bytes;
  Render(cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.width, size.height), bytes, path, draw, true);
}

void WriteSvg(const std::string& path, PictureSize size, const std::function<void(cairo_t*)>& draw) {
  std::string bytes;
  Render(cairo_svg_surface_create_for_stream(Collect, &bytes, size.width, size.height), bytes, path, draw, false);
}

// The gains most modules of the cabinet hold.
ModuleGains MostCommon(const CabinetGains& modules) {
  std::map<std::tuple<int, int, int>, int> counts;
  for (const ModuleGains& g : modules) ++counts[{g.red, g.green, g.blue}];
  const auto most = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  return {std::get<0>(most->first), std::get<1>(most->first), std::get<2>(most->first)};
}

void DrawCabinet(cairo_t* cr, double x, double y, const CabinetPicture& cabinet) {
  if (!cabinet) {
    SetColour(cr, kSilent);
    cairo_rectangle(cr, x, y, kCabinetWidth, kCabinetHeight);
    cairo_fill(cr);
    SetColour(cr, kSilentMark);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, x, y);
    cairo_line_to(cr, x + kCabinetWidth, y + kCabinetHeight);
    cairo_move_to(cr, x + kCabinetWidth, y);
    cairo_line_to(cr, x, y + kCabinetHeight);
    cairo_stroke(cr);
    return;
  }
  const ModuleGains usual = MostCommon(*cabinet);
  for (int module = 0; module < kModulesPerCabinet; ++module) {
    const ModuleGains& g = (*cabinet)[static_cast<size_t>(module)];
    const Place place = ModulePlace(0, module, 1);
    const double mx = x + place.column * kModuleSize;
    const double my = y + place.row * kModuleSize;
    cairo_set_source_rgb(cr, g.red / double(kMaxGain), g.green / double(kMaxGain), g.blue / double(kMaxGain));
    cairo_rectangle(cr, mx, my, kModuleSize, kModuleSize);
    cairo_fill(cr);
    if (g.red != usual.red || g.green != usual.green || g.blue != usual.blue) {
      SetColour(cr, kOutlier);
      cairo_set_line_width(cr, 2);
      cairo_rectangle(cr, mx + 1.5, my + 1.5, kModuleSize - 3, kModuleSize - 3);
      cairo_stroke(cr);
    }
  }
  SetColour(cr, kBackground);
  cairo_set_line_width(cr, 1);
  for (int column = 1; column < kModuleColumns; ++column) {
    cairo_move_to(cr, x + column * kModuleSize + 0.5, y);
    cairo_line_to(cr, x + column * kModuleSize + 0.5, y + kCabinetHeight);
  }
  for (int row = 1; row < kModuleRows; ++row) {
    cairo_move_to(cr, x, y + row * kModuleSize + 0.5);
    cairo_line_to(cr, x + kCabinetWidth, y + row * kModuleSize + 0.5);
  }
  cairo_stroke(cr);
}

void DrawPanel(cairo_t* cr, double x, double y, const GammaPanel& panel) {
  Text(cr, x, y - 8, 13, panel.title, kText);
  SetColour(cr, kFaint);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, x + 0.5, y + 0.5, kPanelWidth, kPanelHeight);
  cairo_stroke(cr);
  Text(cr, x - 12, y + kPanelHeight + 4, 10, "0", kFaint);
  Text(cr, x + kPanelWidth - 24, y + kPanelHeight + 14, 10, "4095", kFaint);
  Text(cr, x - 30, y + 10, 10, "2^18", kFaint);
  if (!panel.present) {
    Text(cr, x + 70, y + kPanelHeight / 2.0, 12, "not in this image", kFaint);
    return;
  }
  // Linear reference.
  const double dash = 4;
  cairo_set_dash(cr, &dash, 1, 0);
  cairo_move_to(cr, x, y + kPanelHeight);
  cairo_line_to(cr, x + kPanelWidth, y);
  cairo_stroke(cr);
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_line_width(cr, 1.5);
  for (int colour = 0; colour < kGammaColours; ++colour) {
    const int* table = panel.tables[static_cast<size_t>(colour)];
    SetColour(cr, kCurves[colour]);
    for (int i = 0; i < kGammaEntries; ++i) {
      const double px = x + kPanelWidth * i / double(kGammaEntries - 1);
      const double py = y + kPanelHeight * (1.0 - std::clamp(table[i], 0, kMaxGammaValue) / double(kMaxGammaValue));
      if (i == 0) {
        cairo_move_to(cr, px, py);
      } else {
        cairo_line_to(cr, px, py);
      }
    }
    cairo_stroke(cr);
  }
}

}  // namespace

PictureSize DrawWall(const std::vector<CabinetPicture>& cabinets, int columns, const std::string& title,
                     const std::string& pngPath) {
  const int count = static_cast<int>(cabinets.size());
  const int rows = std::max(1, (count + columns - 1) / columns);
  const PictureSize size{2 * kMargin + columns * kCabinetWidth + (columns - 1) * kCabinetGap,
                         2 * kMargin + kTitleHeight + rows * (kCabinetLabel + kCabinetHeight) +
                             (rows - 1) * kCabinetGap + kLegendHeight};
  WritePng(pngPath, size, [&](cairo_t* cr) {
    SetColour(cr, kBackground);
    cairo_paint(cr);
    Text(cr, kMargin, kMargin + 16, 16, title, kText);
    for (int id = 0; id < count; ++id) {
      const Place at = CabinetPlace(id, columns);
      const double x = kMargin + at.column * (kCabinetWidth + kCabinetGap);
      const double y = kMargin + kTitleHeight + at.row * (kCabinetLabel + kCabinetHeight + kCabinetGap);
      Text(cr, x, y + 12, 11, std::to_string(id), kFaint);
      DrawCabinet(cr, x, y + kCabinetLabel, cabinets[static_cast<size_t>(id)]);
    }
    Text(cr, kMargin, size.height - kMargin + 4, 11,
         "module colour: its red, green, blue gains (127 = full); yellow outline: differs from the rest of its "
         "cabinet; crossed: no answer",
         kFaint);
  });
  return size;
}

namespace {

// Blue at 0, white at 0.5, red at 1.
Colour ScaleColour(double at) {
  const double t = std::clamp(at, 0.0, 1.0);
  if (t < 0.5) return {0.15 + 1.7 * t, 0.35 + 1.3 * t, 1.0};
  return {1.0, 1.0 - 1.5 * (t - 0.5), 1.0 - 1.7 * (t - 0.5)};
}

}  // namespace

PictureSize DrawHeatmap(const Heatmap& map, const std::string& pngPath) {
  const int cabinets = static_cast<int>(map.values.size()) / kModulesPerCabinet;
  const int columns = std::max(1, std::min(map.columns, std::max(cabinets, 1)));
  const int rows = std::max(1, (cabinets + columns - 1) / columns);
  const PictureSize size{2 * kMargin + columns * kCabinetWidth + (columns - 1) * kCabinetGap,
                         2 * kMargin + kTitleHeight + rows * kCabinetHeight + (rows - 1) * kCabinetGap +
                             2 * kLegendHeight};
  const double limit = map.limit > 0 ? map.limit : 1;
  const double low = map.signedScale ? -limit : 0;
  const double span = limit - low;
  // Where the bar starts on the colour scale.
  const double barStart = map.signedScale ? 0 : 0.5;
  WritePng(pngPath, size, [&](cairo_t* cr) {
    SetColour(cr, kBackground);
    cairo_paint(cr);
    Text(cr, kMargin, kMargin + 16, 16, map.title, kText);
    for (int cabinet = 0; cabinet < cabinets; ++cabinet) {
      const Place at = CabinetPlace(cabinet, columns);
      const double x = kMargin + at.column * (kCabinetWidth + kCabinetGap);
      const double y = kMargin + kTitleHeight + at.row * (kCabinetHeight + kCabinetGap);
      for (int module = 0; module < kModulesPerCabinet; ++module) {
        const Place place = ModulePlace(0, module, 1);
        const double value = map.values[static_cast<size_t>(cabinet * kModulesPerCabinet + module)];
        SetColour(cr, ScaleColour(barStart + (1 - barStart) * (value - low) / span));
        cairo_rectangle(cr, x + place.column * kModuleSize, y + place.row * kModuleSize, kModuleSize, kModuleSize);
        cairo_fill(cr);
      }
    }
    const double barY = size.height - kMargin - kLegendHeight - 6;
    constexpr int kBarSteps = 100;
    constexpr double kBarWidth = 300;
    for (int step = 0; step < kBarSteps; ++step) {
      SetColour(cr, ScaleColour(barStart + (1 - barStart) * step / double(kBarSteps - 1)));
      cairo_rectangle(cr, kMargin + step * kBarWidth / kBarSteps, barY, kBarWidth / kBarSteps + 1, 10);
      cairo_fill(cr);
    }
    Text(cr, kMargin + kBarWidth + 12, barY + 10, 11, map.legend, kFaint);
  });
  return size;
}

bool PicturesBuilt() { return true; }

PictureSize DrawGamma(const std::vector<GammaPanel>& panels, const std::string& title, const std::string& pngPath,
                      const std::string& svgPath) {
  const int count = static_cast<int>(panels.size());
  const PictureSize size{kMargin + count * (kAxisSpace + kPanelWidth) + (count - 1) * kPanelGap + kMargin,
                         kMargin + kTitleHeight + kAxisSpace / 2 + kPanelHeight + kAxisSpace};
  const auto draw = [&](cairo_t* cr) {
    SetColour(cr, kBackground);
    cairo_paint(cr);
    Text(cr, kMargin, kMargin + 16, 16, title, kText);
    for (int i = 0; i < count; ++i) {
      const double x = kMargin + kAxisSpace + i * (kAxisSpace + kPanelWidth + kPanelGap);
      DrawPanel(cr, x, kMargin + kTitleHeight + kAxisSpace / 2.0, panels[static_cast<size_t>(i)]);
    }
    for (int colour = 0; colour < kGammaColours; ++colour) {
      Text(cr, kMargin + kAxisSpace + colour * 70.0, size.height - kMargin + 2, 12, kColourNames[colour],
           kCurves[colour]);
    }
    Text(cr, kMargin + kAxisSpace + 220.0, size.height - kMargin + 2, 12, "dashed: linear", kFaint);
  };
  if (!pngPath.empty()) WritePng(pngPath, size, draw);
  if (!svgPath.empty()) WriteSvg(svgPath, size, draw);
  return size;
}

}  // namespace wallctl
