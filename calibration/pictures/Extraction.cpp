#include "calibration/pictures/Extraction.h"

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "calibration/Patterns.h"
#include "calibration/pictures/PictureFile.h"
#include "formats/PackedValues.h"
#include "platform/Files.h"

namespace pictures {
namespace {

using formats::kModulesPerCabinet;

constexpr int kModuleColumns = 4;
constexpr int kModuleRows = 6;
constexpr int kLuminance = 1;  // Y among X, Y, Z
// The wall is found in white, the first picture taken.
static_assert(calibration::kPatterns[0].reading == &calibration::Readings::white);

// The lit area: above this share of the white picture's bright end (its 99th
// percentile), closed over the seams by a square of kCloseSide pixels.
constexpr double kLitShare = 0.25;
constexpr double kBrightQuantile = 0.99;
constexpr int kCloseSide = 15;
// Smaller lit areas are not a wall (hot pixels, reflections).
constexpr double kMinWallShare = 0.01;
constexpr double kOutlineTolerance = 0.01;  // of the outline's length
constexpr int kFrameEdge = 1;               // pixels: touching the frame
// The wall seen straight on, this many pixels per module; a seam is a run
// darker than kSeamShare of the profile's brightest on both sides of it.
constexpr int kStraightPixels = 32;
constexpr double kSeamShare = 0.75;
// A robust deviation never below this share of the median (an exact picture).
constexpr double kMinDeviationShare = 1e-3;
constexpr double kMadToSigma = 1.4826;
constexpr int kMinInteriorPixels = 16;

std::string Text(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  std::string text = std::to_string(std::round(value * scale) / scale);
  const auto dot = text.find('.');
  return decimals == 0 ? text.substr(0, dot) : text.substr(0, dot + 1 + static_cast<std::size_t>(decimals));
}

std::string SizeText(const XyzPicture& p) { return std::to_string(p.width) + " x " + std::to_string(p.height); }

std::string BaseName(const std::string& path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

cv::Mat LuminanceOf(const XyzPicture& picture) {
  const cv::Mat all(picture.height, picture.width, CV_32FC3, const_cast<float*>(picture.samples.data()));
  cv::Mat y;
  cv::extractChannel(all, y, kLuminance);
  return y;
}

double Quantile(const cv::Mat& values, double q) {
  std::vector<float> v(values.begin<float>(), values.end<float>());
  const auto at = v.begin() + static_cast<std::ptrdiff_t>(q * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), at, v.end());
  return *at;
}

double Distance(const cv::Point2f& a, const cv::Point2f& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Corners in the order top left, top right, bottom right, bottom left.
std::array<cv::Point2f, 4> Ordered(const std::vector<cv::Point>& quad) {
  std::array<cv::Point2f, 4> c;
  const auto by = [&](auto key) { return *std::min_element(quad.begin(), quad.end(), [&](auto a, auto b) { return key(a) < key(b); }); };
  c[0] = by([](cv::Point p) { return p.x + p.y; });
  c[1] = by([](cv::Point p) { return p.y - p.x; });
  c[2] = by([](cv::Point p) { return -(p.x + p.y); });
  c[3] = by([](cv::Point p) { return p.x - p.y; });
  return c;
}

// The centres of the seams along a profile across the wall seen straight on:
// runs darker than kSeamShare of the brightest on either side of them within
// half a module (a valley, not the step to a dimmer cabinet or module), the
// runs that touch its ends (the wall's own edges) left out.
std::vector<double> SeamsOf(const cv::Mat& profile) {
  const std::vector<float> values(profile.begin<float>(), profile.end<float>());
  const std::size_t n = values.size();
  constexpr std::size_t kReach = kStraightPixels / 2;
  std::vector<double> depth(n, 0);  // how far below its banks, 0 outside a seam
  for (std::size_t i = 0; i < n; ++i) {
    const auto bank = [&](std::size_t from, std::size_t to) {
      return from >= to ? 0.0f : *std::max_element(values.begin() + static_cast<std::ptrdiff_t>(from),
                                                    values.begin() + static_cast<std::ptrdiff_t>(to));
    };
    const double banks = std::min(bank(i >= kReach ? i - kReach : 0, i), bank(i + 1, std::min(n, i + 1 + kReach)));
    if (values[i] < kSeamShare * banks) depth[i] = banks - values[i];
  }
  std::vector<double> seams;
  std::size_t i = 0;
  while (i < n) {
    if (depth[i] == 0) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    double weight = 0, moment = 0;
    for (; i < n && depth[i] > 0; ++i) {
      weight += depth[i];
      moment += depth[i] * (static_cast<double>(i) + 0.5);
    }
    if (start > 0 && i < n) seams.push_back(moment / weight);
  }
  return seams;
}

std::string GridMismatch(const char* what, std::size_t found, int expected, const PictureLayout& layout,
                         const std::string& name) {
  return "the module grid found in " + name + " has " + std::to_string(found) + " " + what + " of modules where the wall's layout has " +
         std::to_string(expected) + " (" + std::to_string(layout.columns) + " cabinets per row, " +
         std::to_string((layout.cabinets + layout.columns - 1) / layout.columns) +
         " rows, 4 x 6 modules each); check the cabinets and --width";
}

struct Robust {
  calibration::Xyz mean;
  int used = 0;
  double spread = 0;
  double median = 0;
};

// The median of `values` and the limit of a pixel's distance from it.
struct Spread {
  double median = 0;
  double limit = 0;
};

Spread SpreadOf(std::vector<float> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  const double median = *middle;
  for (float& v : values) v = static_cast<float>(std::abs(v - median));
  std::nth_element(values.begin(), middle, values.end());
  return {median, kRejectSigmas * std::max(kMadToSigma * *middle, kMinDeviationShare * std::abs(median))};
}

// A hot pixel's flicker or a dead cluster may show in one channel more than
// in Y: a pixel is kept only where each channel lies within its limit.
Robust RobustMean(const XyzPicture& picture, const std::vector<std::size_t>& pixels) {
  Robust r;
  if (pixels.empty()) return r;
  std::array<Spread, kChannels> spreads;
  std::vector<float> channel(pixels.size());
  for (std::size_t c = 0; c < kChannels; ++c) {
    for (std::size_t i = 0; i < pixels.size(); ++i) channel[i] = picture.samples[pixels[i] + c];
    spreads[c] = SpreadOf(channel);
  }
  r.median = spreads[kLuminance].median;
  double sums[kChannels] = {};
  double syy = 0;
  for (const std::size_t p : pixels) {
    const float* v = picture.samples.data() + p;
    bool kept = true;
    for (std::size_t c = 0; c < kChannels; ++c) kept = kept && std::abs(v[c] - spreads[c].median) <= spreads[c].limit;
    if (!kept) continue;
    for (std::size_t c = 0; c < kChannels; ++c) sums[c] += v[c];
    syy += static_cast<double>(v[kLuminance]) * v[kLuminance];
    ++r.used;
  }
  if (r.used == 0) return r;
  const double n = r.used;
  // Noise about a channel that has almost no light (red's Z) can take its
  // mean below 0, which no light is.
  r.mean = {std::max(0.0, sums[0] / n), std::max(0.0, sums[1] / n), std::max(0.0, sums[2] / n)};
  const double variance = std::max(0.0, syy / n - r.mean.Y * r.mean.Y);
  r.spread = r.mean.Y != 0 ? std::sqrt(variance) / std::abs(r.mean.Y) : 0;
  return r;
}

// The samples' offsets of the pixels whose centres lie in the module's interior.
std::vector<std::size_t> InteriorPixels(const FoundWall& wall, int column, int row, const XyzPicture& picture) {
  const std::vector<cv::Point2f> corners = {
      {static_cast<float>(column + kMargin), static_cast<float>(row + kMargin)},
      {static_cast<float>(column + 1 - kMargin), static_cast<float>(row + kMargin)},
      {static_cast<float>(column + 1 - kMargin), static_cast<float>(row + 1 - kMargin)},
      {static_cast<float>(column + kMargin), static_cast<float>(row + 1 - kMargin)}};
  const cv::Matx33d toPicture(wall.toPicture.data());
  std::vector<cv::Point2f> inPicture;
  cv::perspectiveTransform(corners, inPicture, toPicture);
  const cv::Rect box = cv::boundingRect(inPicture) & cv::Rect(0, 0, picture.width, picture.height);
  std::vector<std::size_t> pixels;
  if (box.empty()) return pixels;
  // Pixel centres sit at half-pixel positions: the mask is drawn shifted by half a pixel.
  cv::Mat mask = cv::Mat::zeros(box.height, box.width, CV_8U);
  constexpr int kShift = 8;
  std::vector<cv::Point> polygon;
  for (const cv::Point2f& p : inPicture) {
    polygon.emplace_back(static_cast<int>(std::lround((p.x - static_cast<float>(box.x) - 0.5f) * (1 << kShift))),
                         static_cast<int>(std::lround((p.y - static_cast<float>(box.y) - 0.5f) * (1 << kShift))));
  }
  cv::fillConvexPoly(mask, polygon, cv::Scalar(1), cv::LINE_8, kShift);
  for (int y = 0; y < box.height; ++y) {
    const auto* line = mask.ptr<std::uint8_t>(y);
    for (int x = 0; x < box.width; ++x) {
      if (line[x] != 0) pixels.push_back(picture.index(box.x + x, box.y + y));
    }
  }
  return pixels;
}

using Corners = std::array<cv::Point2f, 4>;

// The lit area of the white picture, its seams closed: the wall's outline,
// its four corners. An error when there is none of a wall's size and form, or
// it touches the frame.
std::string LitOutline(const cv::Mat& luminance, const std::string& name, Corners& corners) {
  const double bright = Quantile(luminance, kBrightQuantile);
  cv::Mat lit;
  cv::threshold(luminance, lit, kLitShare * bright, 255, cv::THRESH_BINARY);
  lit.convertTo(lit, CV_8U);
  cv::morphologyEx(lit, lit, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {kCloseSide, kCloseSide}));
  std::vector<std::vector<cv::Point>> contours;
  cv::findContours(lit, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_SIMPLE);
  const auto largest = std::max_element(contours.begin(), contours.end(), [](const auto& a, const auto& b) {
    return cv::contourArea(a) < cv::contourArea(b);
  });
  const double frameArea = static_cast<double>(luminance.cols) * luminance.rows;
  if (bright <= 0 || largest == contours.end() || cv::contourArea(*largest) < kMinWallShare * frameArea) {
    return "the wall is not found in " + name + ": nothing lit of a wall's size (is the wall showing white?)";
  }
  const cv::Rect bounds = cv::boundingRect(*largest);
  const bool leftOut = bounds.x < kFrameEdge, topOut = bounds.y < kFrameEdge;
  const bool rightOut = bounds.x + bounds.width > luminance.cols - kFrameEdge;
  const bool bottomOut = bounds.y + bounds.height > luminance.rows - kFrameEdge;
  if (leftOut || topOut || rightOut || bottomOut) {
    const char* side = leftOut ? "left" : topOut ? "top" : rightOut ? "right" : "bottom";
    return "part of the wall lies outside the frame of " + name + " (at its " + side +
           " edge); the whole wall must be in the picture";
  }
  std::vector<cv::Point> outline;
  cv::approxPolyDP(*largest, outline, kOutlineTolerance * cv::arcLength(*largest, true), true);
  if (outline.size() != 4 || !cv::isContourConvex(outline)) {
    return "the wall is not found in " + name + ": the lit area's outline has " + std::to_string(outline.size()) +
           " corners, not a wall's four";
  }
  corners = Ordered(outline);
  return {};
}

// How the camera sees the wall, from its corners.
void MeasureView(const Corners& c, FoundWall& wall) {
  const double top = Distance(c[0], c[1]), bottom = Distance(c[3], c[2]);
  const double left = Distance(c[0], c[3]), right = Distance(c[1], c[2]);
  // Clockwise positive: the top and bottom edges from the horizontal, the
  // left and right edges from the vertical (a turn about both axes slants
  // one pair and not the other).
  const double edgeAngles = std::atan2(c[1].y - c[0].y, c[1].x - c[0].x) + std::atan2(c[2].y - c[3].y, c[2].x - c[3].x) +
                            std::atan2(c[0].x - c[3].x, c[3].y - c[0].y) + std::atan2(c[1].x - c[2].x, c[2].y - c[1].y);
  wall.rollDegrees = edgeAngles / 4 * 180 / std::numbers::pi;
  wall.keystone = std::max(std::max(top, bottom) / std::min(top, bottom), std::max(left, right) / std::min(left, right));
  wall.pixelsPerModule = std::min((top + bottom) / 2 / wall.moduleColumns, (left + right) / 2 / wall.moduleRows);
}

std::string ViewProblem(const FoundWall& wall, const std::string& name) {
  if (std::abs(wall.rollDegrees) > kMaxRollDegrees) {
    return "the wall in " + name + " is rolled by " + Text(wall.rollDegrees, 1) + "°, beyond ±" + Text(kMaxRollDegrees, 0) +
           "°; level the camera";
  }
  if (wall.keystone > kMaxKeystone) {
    return "the wall in " + name + " is seen at too steep an angle: opposite edges differ by " +
           Text((wall.keystone - 1) * 100, 0) + " %, beyond " + Text((kMaxKeystone - 1) * 100, 0) +
           " %; face the camera to the wall";
  }
  return {};
}

// The seams found on the wall seen straight on from its corners.
struct Seams {
  std::vector<double> columns;  // across, in pixels of the straight view
  std::vector<double> rows;     // down
  cv::Mat toStraight;           // picture to straight view
};

Seams SeamsSeenStraight(const cv::Mat& luminance, const Corners& corners, const FoundWall& wall) {
  const float across = static_cast<float>(wall.moduleColumns * kStraightPixels);
  const float down = static_cast<float>(wall.moduleRows * kStraightPixels);
  const std::vector<cv::Point2f> straightCorners = {{0, 0}, {across, 0}, {across, down}, {0, down}};
  Seams seams;
  seams.toStraight = cv::getPerspectiveTransform(std::vector<cv::Point2f>(corners.begin(), corners.end()), straightCorners);
  cv::Mat straight;
  cv::warpPerspective(luminance, straight, seams.toStraight, {static_cast<int>(across), static_cast<int>(down)},
                      cv::INTER_AREA);
  cv::Mat columnProfile, rowProfile;
  cv::reduce(straight, columnProfile, 0, cv::REDUCE_AVG);
  cv::reduce(straight, rowProfile, 1, cv::REDUCE_AVG);
  seams.columns = SeamsOf(columnProfile);
  seams.rows = SeamsOf(rowProfile.t());
  return seams;
}

std::string GridProblem(const Seams& seams, const FoundWall& wall, const PictureLayout& layout, const std::string& name) {
  if (seams.columns.size() + 1 != static_cast<std::size_t>(wall.moduleColumns)) {
    return GridMismatch("columns", seams.columns.size() + 1, wall.moduleColumns, layout, name);
  }
  if (seams.rows.size() + 1 != static_cast<std::size_t>(wall.moduleRows)) {
    return GridMismatch("rows", seams.rows.size() + 1, wall.moduleRows, layout, name);
  }
  if (wall.pixelsPerModule < kMinModulePixels) {
    return "the modules in " + name + " cover about " + Text(wall.pixelsPerModule, 1) + " pixels across, fewer than " +
           Text(kMinModulePixels, 0) + "; bring the camera closer or use a longer lens";
  }
  return {};
}

// The perspective over every crossing of seams, where the modules' corners meet.
std::string FitPerspective(const Seams& seams, FoundWall& wall, const std::string& name) {
  std::vector<cv::Point2f> onWall, onStraight, inPicture;
  for (std::size_t j = 0; j < seams.rows.size(); ++j) {
    for (std::size_t i = 0; i < seams.columns.size(); ++i) {
      onWall.emplace_back(static_cast<float>(i + 1), static_cast<float>(j + 1));
      onStraight.emplace_back(static_cast<float>(seams.columns[i]), static_cast<float>(seams.rows[j]));
    }
  }
  cv::perspectiveTransform(onStraight, inPicture, seams.toStraight.inv());
  const cv::Mat fitted = cv::findHomography(onWall, inPicture, 0);
  if (fitted.empty()) return "the wall is not found in " + name + ": its seams do not fit one perspective";
  for (int i = 0; i < 9; ++i) wall.toPicture[static_cast<std::size_t>(i)] = fitted.at<double>(i / 3, i % 3);
  return {};
}

// The modules of the layout, cabinet by cabinet, and the pixels of each one's interior.
std::vector<std::vector<std::size_t>> ModuleInteriors(const FoundWall& wall, const PictureLayout& layout,
                                                      const XyzPicture& picture, std::vector<ModuleReading>& modules) {
  std::vector<std::vector<std::size_t>> interiors;
  for (int cabinet = 0; cabinet < layout.cabinets; ++cabinet) {
    for (int module = 0; module < kModulesPerCabinet; ++module) {
      const int column = cabinet % layout.columns * kModuleColumns + module % kModuleColumns;
      const int row = cabinet / layout.columns * kModuleRows + module / kModuleColumns;
      interiors.push_back(InteriorPixels(wall, column, row, picture));
      modules.push_back({{cabinet, module}, {}, {}, {}});
    }
  }
  return interiors;
}

// From the white picture: a module is too damaged to read when its interior
// is too small, it is dark, or too few of its pixels read alike.
void NameDamaged(std::vector<ModuleReading>& modules, const std::vector<double>& whiteMedians) {
  std::vector<double> sorted = whiteMedians;
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  const double wallMedian = sorted[sorted.size() / 2];
  for (std::size_t m = 0; m < modules.size(); ++m) {
    ModuleReading& reading = modules[m];
    const ModuleQuality& q = reading.quality;
    if (q.pixels < kMinInteriorPixels) {
      reading.damage = "its interior covers " + std::to_string(q.pixels) + " pixels";
    } else if (whiteMedians[m] < kMinWhiteShare * wallMedian) {
      reading.damage = "it is dark in white (Y about " + Text(whiteMedians[m], 0) + " cd/m², the wall's median " +
                       Text(wallMedian, 0) + ")";
    } else if (q.used < kMinUsedShare * q.pixels) {
      reading.damage = "only " + std::to_string(q.used) + " of its " + std::to_string(q.pixels) + " pixels read alike";
    }
  }
}

}  // namespace

Point FoundWall::at(double u, double v) const {
  const auto& m = toPicture;
  const double w = m[6] * u + m[7] * v + m[8];
  return {(m[0] * u + m[1] * v + m[2]) / w, (m[3] * u + m[4] * v + m[5]) / w};
}

std::string PicturePath(const std::string& folder, std::string_view name, std::string* error) {
  for (const char* extension : {"tiff", "tif", "exr"}) {
    const std::string path = platform::JoinPath(folder, std::string(name) + "." + extension);
    if (platform::FileExists(path)) return path;
  }
  *error = folder + ": no " + std::string(name) + " picture (" + std::string(name) + ".tiff or " + std::string(name) + ".exr)";
  return {};
}

CorrectionFrames ReadCorrectionFrames(const std::string& folder, std::string* error) {
  CorrectionFrames frames;
  const auto readWhole = [&](std::string_view name, XyzPicture& into) {
    const std::string path = PicturePath(folder, name, error);
    if (path.empty()) return std::string();
    PictureRead read = ReadPicture(path);
    if (!read.ok()) *error = read.error;
    into = std::move(read.picture);
    return path;
  };
  readWhole(kDarkFrame, frames.dark);
  if (!error->empty()) return {};
  const std::string flatPath = readWhole(kFlatField, frames.flat);
  if (!error->empty()) return {};
  const XyzPicture& flat = frames.flat;
  if (flat.width != frames.dark.width || flat.height != frames.dark.height) {
    *error = flatPath + ": " + SizeText(flat) + " pixels where the dark frame has " + SizeText(frames.dark) +
             "; the pictures of one measurement have one size";
    return {};
  }
  if (const auto low = std::find_if(flat.samples.begin(), flat.samples.end(), [](float v) { return !(v > 0); });
      low != flat.samples.end()) {
    const auto at = static_cast<std::size_t>(low - flat.samples.begin()) / kChannels;
    const auto width = static_cast<std::size_t>(flat.width);
    *error = flatPath + ": pixel (" + std::to_string(at % width) + ", " + std::to_string(at / width) +
             ") is 0 or less; a flat field is the instrument's response, above 0 everywhere";
    return {};
  }
  return frames;
}

XyzPicture ReadCorrected(const std::string& folder, std::string_view name, const CorrectionFrames& frames,
                         std::string* error) {
  const XyzPicture& dark = frames.dark;
  const XyzPicture& flat = frames.flat;
  const std::string path = PicturePath(folder, name, error);
  if (path.empty()) return {};
  PictureRead read = ReadPicture(path);
  if (!read.ok()) {
    *error = read.error;
    return {};
  }
  XyzPicture& p = read.picture;
  if (p.width != dark.width || p.height != dark.height) {
    *error = path + ": " + SizeText(p) + " pixels where the dark frame has " + SizeText(dark) +
             "; the pictures of one measurement have one size";
    return {};
  }
  for (std::size_t i = 0; i < p.samples.size(); ++i) p.samples[i] = (p.samples[i] - dark.samples[i]) / flat.samples[i];
  return std::move(read.picture);
}

WallSearch FindWall(const XyzPicture& white, const PictureLayout& layout, const std::string& name) {
  WallSearch search;
  FoundWall& wall = search.wall;
  wall.moduleColumns = std::min(layout.cabinets, layout.columns) * kModuleColumns;
  wall.moduleRows = (layout.cabinets + layout.columns - 1) / layout.columns * kModuleRows;
  if (layout.cabinets <= 0 || layout.columns <= 0 || layout.cabinets % layout.columns != 0) {
    search.error = "the pictures need a wall of whole rows: " + std::to_string(layout.cabinets) + " cabinets do not fill rows of " +
                   std::to_string(layout.columns) + " (--width)";
    return search;
  }
  const cv::Mat luminance = LuminanceOf(white);
  Corners corners;
  search.error = LitOutline(luminance, name, corners);
  if (!search.ok()) return search;
  for (std::size_t i = 0; i < corners.size(); ++i) wall.corners[i] = {corners[i].x, corners[i].y};
  MeasureView(corners, wall);
  search.error = ViewProblem(wall, name);
  if (!search.ok()) return search;
  const Seams seams = SeamsSeenStraight(luminance, corners, wall);
  search.error = GridProblem(seams, wall, layout, name);
  if (!search.ok()) return search;
  search.error = FitPerspective(seams, wall, name);
  return search;
}

Extraction ExtractFolder(const std::string& folder, const PictureLayout& layout) {
  Extraction result;
  const CorrectionFrames frames = ReadCorrectionFrames(folder, &result.error);
  if (!result.error.empty()) return result;
  std::vector<std::vector<std::size_t>> interiors;
  for (const calibration::Pattern& pattern : calibration::kPatterns) {
    const XyzPicture picture = ReadCorrected(folder, pattern.name, frames, &result.error);
    if (!result.error.empty()) return {result.error, {}, {}};
    const bool white = pattern.reading == &calibration::Readings::white;
    if (white) {
      const WallSearch search = FindWall(picture, layout, BaseName(PicturePath(folder, pattern.name, &result.error)));
      if (!search.ok()) return {search.error, {}, {}};
      result.wall = search.wall;
      interiors = ModuleInteriors(result.wall, layout, picture, result.modules);
    }
    std::vector<double> medians;
    for (std::size_t m = 0; m < interiors.size(); ++m) {
      const Robust robust = RobustMean(picture, interiors[m]);
      ModuleReading& reading = result.modules[m];
      reading.readings.*pattern.reading = robust.mean;
      if (white) {
        reading.quality = {static_cast<int>(interiors[m].size()), robust.used, robust.spread};
        medians.push_back(robust.median);
      }
    }
    if (white) NameDamaged(result.modules, medians);
  }
  return result;
}

}  // namespace pictures
