/*
 * Draws the tool's pictures with cairo: the wall coloured by its gains, a heatmap of one value per
 * module, a grey picture with outlines marked on it, and gamma curves. The public Draw functions
 * wrap their texts first, because the number of lines sets the picture's height, and then pass a
 * drawing function to WritePng or WriteSvg. Render runs that function on a surface, collects the
 * encoded bytes in memory and replaces the file once cairo reports success. Coordinates start at
 * the top left and y grows downwards, so higher values in a plot have a smaller y.
 */
#include "tools/wallctl/Pictures.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Files.h"
#include "tools/wallctl/ImageSummary.h"
#include "tools/wallctl/Job.h"

namespace wallctl {
namespace {

// Channels run from 0 to 1, as cairo_set_source_rgb takes them.
struct Colour {
  double red, green, blue;
};

constexpr Colour kBackground{0.13, 0.13, 0.14};
constexpr Colour kText{0.92, 0.92, 0.92};
constexpr Colour kFaint{0.45, 0.45, 0.47};
constexpr Colour kOutlier{1.0, 0.85, 0.0};
constexpr Colour kSilent{0.30, 0.30, 0.32};
constexpr Colour kSilentMark{0.85, 0.25, 0.25};
constexpr Colour kOutline{0.3, 0.6, 1.0};
constexpr Colour kRead{0.2, 0.9, 0.3};
constexpr Colour kDamaged{1.0, 0.2, 0.2};
// Indexed by the same colour number as GammaPanel's tables and kColourNames, so the curves and
// their names in DrawGamma match.
constexpr Colour kCurves[3] = {{0.95, 0.25, 0.25}, {0.25, 0.85, 0.35}, {0.35, 0.55, 1.0}};

// Wall picture layout, in pixels.
constexpr int kModuleSize = 20;
constexpr int kCabinetWidth = kModuleColumns * kModuleSize;
constexpr int kCabinetHeight = kModuleRows * kModuleSize;
constexpr int kCabinetGap = 10;
// The strip above a cabinet that holds its number; it is part of the height of each row.
constexpr int kCabinetLabel = 16;
constexpr int kMargin = 20;
constexpr int kTitleHeight = 30;
constexpr int kLegendHeight = 20;
// Texts, in points, and the room each further line of a wrapped text takes.
constexpr double kTitleSize = 16;
constexpr int kTitleLine = 20;
constexpr double kLegendSize = 11;
constexpr int kLegendLine = 14;
constexpr char kFont[] = "sans-serif";

// Gamma plot layout, in pixels.
constexpr int kPanelWidth = 300;
constexpr int kPanelHeight = 300;
constexpr int kPanelGap = 20;
// Taken whole to the left of a panel and below it, and by half above it, where the panel's title
// stands.
constexpr int kAxisSpace = 50;

void SetColour(cairo_t* cr, const Colour& c) { cairo_set_source_rgb(cr, c.red, c.green, c.blue); }

// y is the text's baseline, not its top. The font, size and source colour stay set on the context
// afterwards, so code that draws shapes after a text has to set its own colour again.
void Text(cairo_t* cr, double x, double y, double size, const std::string& text, const Colour& colour) {
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  SetColour(cr, colour);
  cairo_move_to(cr, x, y);
  cairo_show_text(cr, text.c_str());
}

// In UTF-8 the bytes after a character's first have 10 as their top bits: of the pair C3 A9, A9 &
// C0 is 80 and continues, while C3 & C0 is C0 and starts a character.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The lines of `text` that each fit in `width` at `size` points: broken
// between words, and inside a word (a long path) that alone is wider; never
// inside a UTF-8 character.
std::vector<std::string> Wrap(const std::string& text, double size, double width) {
  // Measuring text needs a cairo context, but the real surface cannot exist before the wrapped
  // lines have set its height. A surface of one pixel serves for measuring.
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  const auto fits = [&](const std::string& line) {
    cairo_text_extents_t extents;
    cairo_text_extents(cr, line.c_str(), &extents);
    return extents.x_advance <= width;
  };
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  // The bound includes text.size() so that a text ending in a space, or an empty one, still gets
  // its last, empty word. After the last word start is size() + 1, which ends the loop.
  while (start <= text.size()) {
    const size_t end = std::min(text.find(' ', start), text.size());
    std::string word = text.substr(start, end - start);
    start = end + 1;
    const std::string longer = line.empty() ? word : line + " " + word;
    if (fits(longer)) {
      line = longer;
      continue;
    }
    // The word does not fit behind the current line, so that line is finished and the word is
    // tried on a line of its own.
    if (!line.empty()) lines.push_back(line);
    while (!fits(word)) {
      // Starts with the longest shorter piece and goes down until one fits and ends between two
      // characters. If the search stops at 1 inside a character, the second loop moves the cut
      // forward to that character's end.
      size_t cut = word.size() - 1;
      while (cut > 1 && (IsContinuationByte(word[cut]) || !fits(word.substr(0, cut)))) --cut;
      while (cut < word.size() && IsContinuationByte(word[cut])) ++cut;
      lines.push_back(word.substr(0, cut));
      word.erase(0, cut);
    }
    // What remains of the word opens the next line, and later words may still join it.
    line = word;
  }
  if (!line.empty()) lines.push_back(line);
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return lines;
}

// Lines of text from the baseline of the first, one under the other.
void TextLines(cairo_t* cr, double x, double y, double size, int spacing, const std::vector<std::string>& lines,
               const Colour& colour) {
  for (size_t i = 0; i < lines.size(); ++i) Text(cr, x, y + static_cast<double>(i) * spacing, size, lines[i], colour);
}

// The room a wrapped text takes beyond its first line.
int ExtraLines(const std::vector<std::string>& lines, int spacing) {
  // size() is unsigned, so an empty list is handled apart: size() - 1 would wrap round to a huge
  // number. Three lines at a spacing of 20 give 40.
  return lines.empty() ? 0 : static_cast<int>(lines.size() - 1) * spacing;
}

// A picture's title wrapped to its width, and the room it takes.
struct Title {
  std::vector<std::string> lines;
  int height = 0;
};

Title WrappedTitle(const std::string& text, int pictureWidth) {
  // Measured with the size and margins that DrawTitle draws with; if they differed, lines could
  // run past the right margin. A title of two lines takes 30 + 20 = 50 pixels.
  Title title{Wrap(text, kTitleSize, pictureWidth - 2 * kMargin)};
  title.height = kTitleHeight + ExtraLines(title.lines, kTitleLine);
  return title;
}

void DrawTitle(cairo_t* cr, const Title& title) {
  TextLines(cr, kMargin, kMargin + 16, kTitleSize, kTitleLine, title.lines, kText);
}

// The width of a picture of the wall `columns` cabinets wide.
int WallPictureWidth(int columns) { return 2 * kMargin + columns * kCabinetWidth + (columns - 1) * kCabinetGap; }

// cairo's stream writer: the picture's bytes collect in a string.
cairo_status_t Collect(void* bytes, const unsigned char* data, unsigned int length) {
  // cairo hands over the output in pieces and in order, so each is appended. `bytes` is the
  // pointer that was given to cairo with this function, and it has to be a std::string.
  static_cast<std::string*>(bytes)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

// Draws into a surface whose bytes collect in `bytes`, then replaces the file
// with them whole, so that a picture another run is writing is never torn.
void Render(cairo_surface_t* surface, std::string& bytes, const std::string& path,
            const std::function<void(cairo_t*)>& draw, bool png) {
  // Takes over the surface: it is destroyed here and not by the caller. The context goes first and
  // the surface is flushed, so that the drawing is complete before it is encoded.
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  // A PNG has to be encoded while the surface is still open. An SVG surface has its stream already
  // and writes its remaining output when it is finished on the next line, so `bytes` is complete
  // only after that.
  cairo_status_t status = png ? cairo_surface_write_to_png_stream(surface, Collect, &bytes) : CAIRO_STATUS_SUCCESS;
  cairo_surface_finish(surface);
  // Picks up an error that the surface itself holds, such as one from creating it or from its
  // stream. An earlier PNG error is kept, since it is nearer the cause.
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  // Destroyed before the check, so that the throw below leaves no surface behind.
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
  // The surface keeps the address of `bytes`, which is also the string Render writes to the file;
  // both must be the same object and outlive the surface.
  Render(cairo_svg_surface_create_for_stream(Collect, &bytes, size.width, size.height), bytes, path, draw, false);
}

// The gains most modules of the cabinet hold.
ModuleGains MostCommon(const CabinetGains& modules) {
  // The map is sorted by red, then green, then blue, and max_element returns the first of equal
  // counts, so a tie goes to the lowest gains. If half the modules hold 100, 100, 100 and half
  // 127, 127, 127, the first is the usual one and the others get the outline.
  std::map<std::tuple<int, int, int>, int> counts;
  for (const ModuleGains& g : modules) ++counts[{g.red, g.green, g.blue}];
  const auto most = std::max_element(counts.begin(), counts.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
  return {std::get<0>(most->first), std::get<1>(most->first), std::get<2>(most->first)};
}

void DrawCabinet(cairo_t* cr, double x, double y, const CabinetPicture& cabinet) {
  // No gains means no answer: a grey box with a cross, and nothing is drawn for its modules.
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
    // Asks for the place in cabinet 0 of a wall one cabinet wide, so row and column count from
    // this cabinet's own corner; x and y then move it to its place on the wall.
    const Place place = ModulePlace(0, module, 1);
    const double mx = x + place.column * kModuleSize;
    const double my = y + place.row * kModuleSize;
    // The conversion to double matters: dividing whole numbers would turn every gain below
    // kMaxGain into 0.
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

// x and y are the top left corner of the plot's frame. The title and axis texts lie outside it, up
// to 30 pixels to the left, so the caller has to leave that room.
void DrawPanel(cairo_t* cr, double x, double y, const GammaPanel& panel) {
  Text(cr, x, y - 8, 13, panel.title, kText);
  SetColour(cr, kFaint);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, x + 0.5, y + 0.5, kPanelWidth, kPanelHeight);
  cairo_stroke(cr);
  Text(cr, x - 12, y + kPanelHeight + 4, 10, "0", kFaint);
  Text(cr, x + kPanelWidth - 24, y + kPanelHeight + 14, 10, "4095", kFaint);
  Text(cr, x - 30, y + 10, 10, "2^18", kFaint);
  // The frame and axis texts stay, so the other panels keep their places, and the tables are not
  // read.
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
  // cairo keeps a dash pattern until it is changed; without this the curves would be dashed too.
  cairo_set_dash(cr, nullptr, 0, 0);
  cairo_set_line_width(cr, 1.5);
  for (int colour = 0; colour < kGammaColours; ++colour) {
    const int* table = panel.tables[static_cast<size_t>(colour)];
    SetColour(cr, kCurves[colour]);
    for (int i = 0; i < kGammaEntries; ++i) {
      // Divided by the number of entries less one, so that the first entry lies on the left edge
      // and the last exactly on the right edge.
      const double px = x + kPanelWidth * i / double(kGammaEntries - 1);
      // Values outside the range are drawn on the frame's edge instead of beyond it. Subtracting
      // from 1 turns the axis over: 0 lies at the bottom, kMaxGammaValue at the top.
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

// The index in `cabinets` is the ID written above the cabinet. `columns` divides below, so it has
// to be at least 1.
PictureSize DrawWall(const std::vector<CabinetPicture>& cabinets, int columns, const std::string& title,
                     const std::string& pngPath) {
  const int count = static_cast<int>(cabinets.size());
  // Rounds up: 13 cabinets at 12 per row give (13 + 11) / 12 = 2 rows. An empty list still gets
  // one row, so the gap count below cannot become negative.
  const int rows = std::max(1, (count + columns - 1) / columns);
  const int width = WallPictureWidth(columns);
  // A narrow wall wraps its title and legend rather than cut them off.
  const Title wrapped = WrappedTitle(title, width);
  const std::vector<std::string> legendLines = Wrap(
      "module colour: its red, green, blue gains (127 = full); yellow outline: differs from the rest of its "
      "cabinet; crossed: no answer",
      kLegendSize, width - 2 * kMargin);
  const int titleHeight = wrapped.height;
  const int legendHeight = kLegendHeight + ExtraLines(legendLines, kLegendLine);
  const PictureSize size{width, 2 * kMargin + titleHeight + rows * (kCabinetLabel + kCabinetHeight) +
                                    (rows - 1) * kCabinetGap + legendHeight};
  WritePng(pngPath, size, [&](cairo_t* cr) {
    SetColour(cr, kBackground);
    cairo_paint(cr);
    DrawTitle(cr, wrapped);
    for (int id = 0; id < count; ++id) {
      const Place at = CabinetPlace(id, columns);
      const double x = kMargin + at.column * (kCabinetWidth + kCabinetGap);
      // The step from row to row is label, cabinet and gap, the same sum that sets the height in
      // `size`; a change to one has to be made in the other.
      const double y = kMargin + titleHeight + at.row * (kCabinetLabel + kCabinetHeight + kCabinetGap);
      Text(cr, x, y + 12, 11, std::to_string(id), kFaint);
      DrawCabinet(cr, x, y + kCabinetLabel, cabinets[static_cast<size_t>(id)]);
    }
    // The last legend line keeps its baseline 16 pixels above the bottom edge, and further lines
    // move the first one up into the room that legendHeight added.
    TextLines(cr, kMargin, size.height - kMargin + 4 - ExtraLines(legendLines, kLegendLine), kLegendSize, kLegendLine,
              legendLines, kFaint);
  });
  return size;
}

namespace {

// Heatmap layout, in pixels: room for the row numbers at the left and the
// column numbers above the cabinets, and a width that keeps the title and
// scale readable on a wall of one or two cabinets.
constexpr int kRowAxis = 44;
constexpr int kColumnAxis = 16;
constexpr int kMinHeatmapWidth = 560;
constexpr int kBarHeight = 12;
constexpr int kBarTickRoom = 14;  // above the bar: the tolerance's mark
constexpr int kTickLength = 4;
constexpr double kTickSize = 11;
constexpr int kTicksWanted = 5;
constexpr double kBarWidth = 400;
// A green that ScaleColour does not produce, so a value off the scale cannot be taken for one at
// its end.
constexpr Colour kScaleOutlier{0.10, 0.85, 0.25};
constexpr Colour kTolerance{0.0, 0.0, 0.0};
constexpr double kTurn = 2 * std::numbers::pi;

// Blue at 0, white at 0.5, red at 1.
Colour ScaleColour(double at) {
  const double t = std::clamp(at, 0.0, 1.0);
  // Both halves meet in white: at 0.5 the first would give 0.15 + 0.85 = 1 and 0.35 + 0.65 = 1,
  // and the second starts from 1, 1, 1. The ends are 0.15, 0.35, 1 and 1, 0.25, 0.15.
  if (t < 0.5) return {0.15 + 1.7 * t, 0.35 + 1.3 * t, 1.0};
  return {1.0, 1.0 - 1.5 * (t - 0.5), 1.0 - 1.7 * (t - 0.5)};
}

// Full hue by the direction, brightness by the size (HSV with full
// saturation).
Colour DirectionColour(double radians, double brightness) {
  const double turn = radians / kTurn;
  // Taking away the floor brings negative angles into one turn: a quarter turn back is -0.25,
  // which becomes 0.75 and hue 4.5, halfway through the blue to magenta sixth.
  const double hue = (turn - std::floor(turn)) * 6;
  const double v = std::clamp(brightness, 0.0, 1.0);
  const double f = hue - std::floor(hue);
  const double rising = v * f, falling = v * (1 - f);
  // For a tiny negative angle the subtraction above can round to a full turn and hue 6; the
  // remainder brings that back to 0, which is red.
  switch (static_cast<int>(hue) % 6) {
    case 0: return {v, rising, 0};
    case 1: return {falling, v, 0};
    case 2: return {0, v, rising};
    case 3: return {0, falling, v};
    case 4: return {rising, 0, v};
    default: return {v, 0, falling};
  }
}

// Where a value sits on the scale's colours: 0 blue, 0.5 white, 1 red; an
// unsigned scale uses the white-to-red half.
double ScalePosition(const Heatmap& map, double value) {
  // Each side of zero is scaled by its own limit, so zero stays white on an uneven scale: from -2
  // to 4, the value -1 lies at 0.25 and 2 at 0.75. The tiny minimum prevents a division by zero
  // when high is 0.
  if (map.low < 0) return value < 0 ? 0.5 * (1 - value / map.low) : 0.5 + 0.5 * value / std::max(map.high, 1e-300);
  return 0.5 + 0.5 * (value - map.low) / std::max(map.high - map.low, 1e-300);
}

// 1, 2 or 5 times a power of ten: about `wanted` ticks across the span.
double TickStep(double span, int wanted) {
  // The span has to be above 0, because its logarithm is taken. The step is rounded up: a span of
  // 7 for 5 ticks gives 1.4 and so 2, and a span of 30 gives 6 and so 10.
  const double raw = span / wanted;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double factor : {1.0, 2.0, 5.0}) {
    if (raw <= factor * power) return factor * power;
  }
  return 10 * power;
}

std::string TickText(double value, int digits, const std::string& unit) {
  char text[32];
  // Adding steps can leave a tiny remainder where zero is meant, which could print as "-0.0"; such
  // values are written as plain zero.
  std::snprintf(text, sizeof text, "%.*f", digits, std::abs(value) < 1e-12 ? 0.0 : value);
  return text + unit;
}

double TextWidth(cairo_t* cr, double size, const std::string& text) {
  // Has to be the font that Text uses, or centred texts would be off their middle.
  cairo_select_font_face(cr, kFont, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t extents;
  cairo_text_extents(cr, text.c_str(), &extents);
  return extents.x_advance;
}

void CentredText(cairo_t* cr, double x, double y, double size, const std::string& text, const Colour& colour) {
  Text(cr, x - TextWidth(cr, size, text) / 2, y, size, text, colour);
}

// The colour bar: the scale's colours (or the hues of the directions) with
// ticks and their values under it, and the tolerance marked.
void DrawScaleBar(cairo_t* cr, const Heatmap& map, double x, double y, double width) {
  constexpr int kSteps = 200;
  // A map with directions gets the circle of hues at full brightness, and the value ticks and the
  // tolerance further down are left out.
  const bool direction = !map.directions.empty();
  for (int step = 0; step < kSteps; ++step) {
    const double at = step / double(kSteps - 1);
    SetColour(cr, direction ? DirectionColour(at * kTurn, 1)
                            : ScaleColour(ScalePosition(map, map.low + at * (map.high - map.low))));
    // Each strip is one pixel wider than its share, so that rounding leaves no gaps; the next
    // strip paints over the excess.
    cairo_rectangle(cr, x + step * width / kSteps, y, width / kSteps + 1, kBarHeight);
    cairo_fill(cr);
  }
  const auto tick = [&](double at, const std::string& label) {
    SetColour(cr, kText);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x + at * width + 0.5, y + kBarHeight);
    cairo_line_to(cr, x + at * width + 0.5, y + kBarHeight + kTickLength);
    cairo_stroke(cr);
    CentredText(cr, x + at * width, y + kBarHeight + kTickLength + kTickSize + 1, kTickSize, label, kText);
  };
  if (direction) {
    // The first and last labels are the same because a full turn ends in the direction it began
    // with.
    const char* kDirections[] = {"+u'", "+v'", "-u'", "-v'", "+u'"};
    for (int quarter = 0; quarter <= 4; ++quarter) tick(quarter / 4.0, kDirections[quarter]);
    return;
  }
  const double span = map.high - map.low;
  const double step = TickStep(span, kTicksWanted);
  // Starts at the first multiple of the step that is not below low: from -2.5 with step 1 that is
  // -2. The small allowance keeps the tick at high when the repeated adding has drifted slightly
  // past it.
  for (double value = std::ceil(map.low / step) * step; value <= map.high + step * 1e-9; value += step) {
    tick((value - map.low) / span, TickText(value, map.digits, map.unit));
  }
  if (map.tolerance <= 0) return;
  for (const double mark : {map.tolerance, -map.tolerance}) {
    // On a scale that starts at 0 the negative mark falls outside and is skipped, so just one is
    // drawn.
    if (mark < map.low || mark > map.high) continue;
    const double at = x + (mark - map.low) / span * width;
    SetColour(cr, kTolerance);
    cairo_set_line_width(cr, 2);
    cairo_move_to(cr, at, y);
    cairo_line_to(cr, at, y + kBarHeight);
    cairo_stroke(cr);
    CentredText(cr, at, y - 3, kTickSize, "tol", kText);
  }
}

}  // namespace

// `values` holds kModulesPerCabinet entries for cabinet 0, then for cabinet 1 and so on; entries
// that do not fill a cabinet are not drawn. `directions` is either empty or indexed in the same
// way.
PictureSize DrawHeatmap(const Heatmap& map, const std::string& pngPath) {
  const int cabinets = static_cast<int>(map.values.size()) / kModulesPerCabinet;
  // Unlike DrawWall, this leaves out columns that no cabinet would fill: 5 cabinets on a wall 12
  // wide give 5 columns. The result is at least 1, since it divides in the next step.
  const int columns = std::max(1, std::min(map.columns, std::max(cabinets, 1)));
  const int rows = std::max(1, (cabinets + columns - 1) / columns);
  const int width = std::max(kMinHeatmapWidth, WallPictureWidth(columns) + kRowAxis);
  const Title title = WrappedTitle(map.title, width);
  const std::vector<std::string> legendLines = Wrap(map.legend, kLegendSize, width - 2 * kMargin);
  const double gridX = kMargin + kRowAxis;
  const double gridY = kMargin + title.height + kColumnAxis;
  const double barY =
      gridY + rows * (kCabinetLabel + kCabinetHeight) + (rows - 1) * kCabinetGap + kBarTickRoom + kCabinetGap;
  const double legendY = barY + kBarHeight + kTickLength + kTickSize + kLegendLine + 4;
  const PictureSize size{width, static_cast<int>(legendY) + ExtraLines(legendLines, kLegendLine) + kMargin};
  const double barWidth = std::min(kBarWidth, double(width - 2 * kMargin));
  WritePng(pngPath, size, [&](cairo_t* cr) {
    SetColour(cr, kBackground);
    cairo_paint(cr);
    DrawTitle(cr, title);
    for (int column = 0; column < columns; ++column) {
      CentredText(cr, gridX + column * (kCabinetWidth + kCabinetGap) + kCabinetWidth / 2.0, gridY - 4, kTickSize,
                  "column " + std::to_string(column + 1), kText);
    }
    for (int row = 0; row < rows; ++row) {
      const double y = gridY + row * (kCabinetLabel + kCabinetHeight + kCabinetGap) + kCabinetLabel;
      Text(cr, kMargin, y + kCabinetHeight / 2.0 + 4, kTickSize, "row " + std::to_string(row + 1), kText);
    }
    for (int cabinet = 0; cabinet < cabinets; ++cabinet) {
      const Place at = CabinetPlace(cabinet, columns);
      const double x = gridX + at.column * (kCabinetWidth + kCabinetGap);
      const double y = gridY + at.row * (kCabinetLabel + kCabinetHeight + kCabinetGap);
      Text(cr, x, y + 12, kTickSize, "cabinet " + std::to_string(cabinet), kText);
      for (int module = 0; module < kModulesPerCabinet; ++module) {
        const Place place = ModulePlace(0, module, 1);
        const auto index = static_cast<size_t>(cabinet * kModulesPerCabinet + module);
        const double value = map.values[index];
        // Written as "not inside" rather than "below or above", so that a NaN, for which both
        // comparisons are false, counts as an outlier too.
        const bool outlier = !(value >= map.low && value <= map.high);
        if (!map.directions.empty()) {
          // Here the value sets the brightness as a share of high, and anything above high is
          // shown at full brightness; the outlier colour is not used.
          SetColour(cr, DirectionColour(map.directions[index], value / std::max(map.high, 1e-300)));
        } else {
          SetColour(cr, outlier ? kScaleOutlier : ScaleColour(ScalePosition(map, value)));
        }
        cairo_rectangle(cr, x + place.column * kModuleSize, y + kCabinetLabel + place.row * kModuleSize, kModuleSize,
                        kModuleSize);
        cairo_fill(cr);
      }
    }
    DrawScaleBar(cr, map, kMargin, barY, barWidth);
    TextLines(cr, kMargin, legendY, kLegendSize, kLegendLine, legendLines, kText);
  });
  return size;
}

// NoPictures.cpp answers false in a build without cairo.
bool PicturesBuilt() { return true; }

namespace {

// The quad holds four corners as x, y pairs in order around the shape, in the coordinates of the
// grey picture; `top` moves them below the title. The line width is whatever the caller set last.
void StrokeQuad(cairo_t* cr, const std::array<double, 8>& quad, double top, const Colour& colour) {
  SetColour(cr, colour);
  cairo_move_to(cr, quad[0], top + quad[1]);
  for (std::size_t i = 2; i < quad.size(); i += 2) cairo_line_to(cr, quad[i], top + quad[i + 1]);
  cairo_close_path(cr);
  cairo_stroke(cr);
}

}  // namespace

// `grey` holds the picture row by row, width times height values.
PictureSize DrawRegistration(const RegistrationPicture& picture, const std::string& pngPath) {
  const Title title = WrappedTitle(picture.title, picture.width);
  const PictureSize size{picture.width, title.height + kMargin + picture.height};
  const double top = title.height + kMargin;
  // WritePng paints from this surface, so it has to live until that call is over; the pointer
  // frees it on return and also when the write throws.
  const std::unique_ptr<cairo_surface_t, decltype(&cairo_surface_destroy)> surface(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, picture.width, picture.height), cairo_surface_destroy);
  cairo_surface_t* grey = surface.get();
  // cairo wants a flush before its pixels are touched directly, and mark_dirty afterwards so that
  // it does not use an older state of them.
  cairo_surface_flush(grey);
  unsigned char* data = cairo_image_surface_get_data(grey);
  const int stride = cairo_image_surface_get_stride(grey);
  for (int y = 0; y < picture.height; ++y) {
    // The stride is in bytes and may be larger than the width needs, so a row's address is worked
    // out on the byte pointer before the cast to pixels.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < picture.width; ++x) {
      const std::uint32_t g = picture.grey[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) +
                                           static_cast<std::size_t>(x)];
      // An RGB24 pixel is a 32-bit number with red in bits 16 to 23, green in 8 to 15 and blue in
      // 0 to 7. The same value in all three makes grey: 0x80 becomes 0x808080. A value above 255
      // would spill into the next channel.
      row[x] = (g << 16) | (g << 8) | g;
    }
  }
  cairo_surface_mark_dirty(grey);
  WritePng(pngPath, size, [&](cairo_t* cr) {
    SetColour(cr, kBackground);
    cairo_paint(cr);
    DrawTitle(cr, title);
    cairo_set_source_surface(cr, grey, 0, top);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1);
    StrokeQuad(cr, picture.outline, top, kOutline);
    for (const auto& quad : picture.read) StrokeQuad(cr, quad, top, kRead);
    // Damaged quads are drawn last and with a thicker line, so that they stay visible where
    // outlines overlap.
    cairo_set_line_width(cr, 2);
    for (const auto& quad : picture.damaged) StrokeQuad(cr, quad, top, kDamaged);
  });
  return size;
}

PictureSize DrawGamma(const std::vector<GammaPanel>& panels, const std::string& title, const std::string& pngPath,
                      const std::string& svgPath) {
  const int count = static_cast<int>(panels.size());
  // Each panel has its axis room on its left: two panels take 20 + 2 * 350 + 20 + 20 = 760 pixels.
  // The x in `draw` follows the same sum, with the second frame from 440 to 740 and then the
  // margin.
  const int width = kMargin + count * (kAxisSpace + kPanelWidth) + (count - 1) * kPanelGap + kMargin;
  // A long file name wraps the title rather than run off the picture.
  const Title wrapped = WrappedTitle(title, width);
  const int titleHeight = wrapped.height;
  const PictureSize size{width, kMargin + titleHeight + kAxisSpace / 2 + kPanelHeight + kAxisSpace};
  // Runs once for each file that is wanted, so it must not change anything it captures; the PNG
  // and the SVG then show the same picture.
  const auto draw = [&](cairo_t* cr) {
    SetColour(cr, kBackground);
    cairo_paint(cr);
    DrawTitle(cr, wrapped);
    for (int i = 0; i < count; ++i) {
      const double x = kMargin + kAxisSpace + i * (kAxisSpace + kPanelWidth + kPanelGap);
      DrawPanel(cr, x, kMargin + titleHeight + kAxisSpace / 2.0, panels[static_cast<size_t>(i)]);
    }
    for (int colour = 0; colour < kGammaColours; ++colour) {
      Text(cr, kMargin + kAxisSpace + colour * 70.0, size.height - kMargin + 2, 12, kColourNames[colour],
           kCurves[colour]);
    }
    // The colour names start at 0, 70 and 140, so 220 leaves room for the last of them.
    Text(cr, kMargin + kAxisSpace + 220.0, size.height - kMargin + 2, 12, "dashed: linear", kFaint);
  };
  // An empty path means that this kind of file is not wanted. If both are given and the SVG fails,
  // the PNG is already written.
  if (!pngPath.empty()) WritePng(pngPath, size, draw);
  if (!svgPath.empty()) WriteSvg(svgPath, size, draw);
  return size;
}

}  // namespace wallctl
