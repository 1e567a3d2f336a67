// The picture jobs' work with the picture libraries (libtiff, OpenEXR,
// OpenCV) and the simulated wall's camera.
#include <algorithm>
#include <cmath>

#include "calibration/pictures/Extraction.h"
#include "formats/BackupFile.h"
#include "lumitrim/PagePlan.h"
#include "platform/Files.h"
#include "tools/wallctl/CameraJobs.h"
#include "tools/wallctl/KeptLayout.h"
#include "tools/wallctl/Pictures.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/SimulatedCamera.h"
#include "tools/wallctl/Simulation.h"

namespace wallctl {
namespace {

namespace backup = formats::backup;

// A screen's grey for the registration picture.
constexpr double kDisplayGamma = 2.2;
// The brightest grey held below white, so that the grid drawn over shows.
constexpr double kGreyShown = 170;
// The quantile of luminance drawn as the brightest grey. Taking it rather than the maximum keeps a
// few very bright pixels from darkening the whole picture.
constexpr double kBrightQuantile = 0.99;

// The gains the pictures were taken at, and the wall they give.
struct PictureGains {
  backup::WallGains gains{};
  int cabinets = 0;
  std::vector<int> silent;  // all-zero blocks below `cabinets`
};

// Throws Failure unless at least one cabinet has gains, so callers can count on `cabinets` being 1
// or more.
PictureGains ReadPictureGains(const std::string& folder) {
  if (!platform::FolderExists(folder)) throw Failure("there is no picture folder " + folder);
  const std::string path = platform::JoinPath(folder, kPictureGainsFile);
  PictureGains read;
  if (const auto problem = backup::Read(path, read.gains)) {
    if (problem->line == 0) {
      throw Failure(path + ": cannot be read; the gains the pictures were taken at (the wall flash backup format) " +
                    "belong beside them");
    }
    throw Failure(path + ":" + std::to_string(problem->line) + ": " + problem->what);
  }
  const std::vector<int> zero = backup::ZeroBlocks(read.gains);
  // Searches down from the last block for the highest one that is not all zero. With gains in
  // blocks 0, 1 and 3 only, `cabinets` becomes 4 and `silent` becomes {2}. The binary search
  // relies on the zero blocks being in ascending order.
  for (int cabinet = backup::kCabinets - 1; cabinet >= 0; --cabinet) {
    if (!std::binary_search(zero.begin(), zero.end(), cabinet)) {
      read.cabinets = cabinet + 1;
      break;
    }
  }
  if (read.cabinets == 0) throw Failure(path + ": only zero gains; no cabinet answered when the pictures were taken");
  // Zero blocks above the last answering cabinet are not part of the wall, so they are not
  // reported as silent.
  std::copy_if(zero.begin(), zero.end(), std::back_inserter(read.silent), [&](int c) { return c < read.cabinets; });
  return read;
}

// A wall narrower than its rows' width is one row.
int RowWidth(int cabinets, int columns) { return std::min(cabinets, columns); }

// Only a failure of the whole extraction throws. A module too damaged to read comes back among the
// modules with its `damage` text set, and the callers deal with it.
pictures::Extraction Extracted(const std::string& folder, int cabinets, int columns) {
  pictures::Extraction extraction = pictures::ExtractFolder(folder, {cabinets, columns});
  if (!extraction.ok()) throw Failure(extraction.error);
  return extraction;
}

// The part of a module inside its margins, as four picture points stored x, y, x, y. A module is
// one unit wide and high on the wall's grid: were the margin 0.1, a module in column 5 would span
// 5.1 to 5.9. Mapping each corner through the found wall makes the shape follow its position and
// roll in the picture.
std::array<double, 8> Interior(const pictures::FoundWall& wall, const calibration::ModuleId& id, int columns) {
  const Place at = ModulePlace(id.cabinet, id.module, columns);
  const double left = at.column + pictures::kMargin, right = at.column + 1 - pictures::kMargin;
  const double top = at.row + pictures::kMargin, bottom = at.row + 1 - pictures::kMargin;
  std::array<double, 8> quad{};
  // The corners go round the edge from top left, so that joining them in order gives an outline
  // that does not cross itself.
  const pictures::Point corners[] = {wall.at(left, top), wall.at(right, top), wall.at(right, bottom), wall.at(left, bottom)};
  for (std::size_t i = 0; i < 4; ++i) {
    quad[2 * i] = corners[i].x;
    quad[2 * i + 1] = corners[i].y;
  }
  return quad;
}

std::vector<std::uint8_t> Grey(const pictures::XyzPicture& picture) {
  const std::size_t pixels = picture.samples.size() / pictures::kChannels;
  std::vector<float> y(pixels);
  // Samples are interleaved X, Y, Z; offset 1 is Y, the luminance.
  for (std::size_t i = 0; i < pixels; ++i) y[i] = picture.samples[i * pictures::kChannels + 1];
  // Selecting the quantile reorders its input, so it works on a copy; `y` must stay in pixel order
  // for the loop below.
  std::vector<float> sorted = y;
  // For 1000 pixels this is index 989 (0.99 * 999, rounded down). Only that element has to be in
  // its sorted place, so a full sort is not needed.
  const auto at = sorted.begin() + static_cast<std::ptrdiff_t>(kBrightQuantile * static_cast<double>(pixels - 1));
  std::nth_element(sorted.begin(), at, sorted.end());
  // The lower bound avoids a division by zero when the picture is black.
  const double bright = std::max(1e-9, static_cast<double>(*at));
  std::vector<std::uint8_t> grey(pixels);
  for (std::size_t i = 0; i < pixels; ++i) {
    // The clamp caps pixels above the quantile and lifts negative luminance to 0, which the
    // fractional power below could not take.
    const double level = std::clamp(y[i] / bright, 0.0, 1.0);
    // Half the bright level gives 170 * 0.5^(1/2.2), which rounds to 124; the full level gives
    // 170.
    grey[i] = static_cast<std::uint8_t>(std::lround(kGreyShown * std::pow(level, 1 / kDisplayGamma)));
  }
  return grey;
}

}  // namespace

PicturesTaken TakeWallPictures(Session& session, const PictureOptions& options, int cabinets) {
  const pictures::PictureFormat format = pictures::ParsePictureFormat(options.format).value_or(pictures::PictureFormat::Tiff);
  // A width of 0 asks for the kept layout. Five cabinets in a layout of 12 per row are pictured as
  // one row of 5.
  const int columns = RowWidth(cabinets, LayoutColumns(session, 0));
  PicturesWritten written = TakeSimulatedWallPictures(cabinets, columns, options.folder, format);
  if (!written.error.empty()) throw Failure(written.error);
  // The gains the screens showed while the pictures were taken: after a
  // stopped write a cabinet may hold pages it has not taken up yet.
  const lumitrim::WallModuleGains gains = simulation::ShownGains(cabinets);
  const std::string gainsPath = platform::JoinPath(options.folder, kPictureGainsFile);
  // Blocks past the wall are written as zeros, which is how ReadPictureGains later finds where the
  // wall ends.
  const bool gainsWritten = backup::Write(gainsPath, [&](int cabinet) {
    return cabinet < cabinets ? gains[static_cast<std::size_t>(cabinet)] : backup::CabinetGains{};
  });
  if (!gainsWritten) throw Failure(gainsPath + ": cannot be written (" + platform::LastErrorText() + ")");
  written.files.push_back(kPictureGainsFile);
  return {options.folder, std::move(written.files), cabinets, columns};
}

// Works in two passes: the first settles which cabinets are left out, the second copies the
// readings of the others. One pass would not do, since a damaged module may come after good
// modules of its cabinet that had already been copied.
PictureMeasurements MeasurementsFromPictures(const std::string& folder, int columns) {
  const PictureGains gains = ReadPictureGains(folder);
  const pictures::Extraction extraction = Extracted(folder, gains.cabinets, RowWidth(gains.cabinets, columns));
  PictureMeasurements result;
  measurements::Wall& wall = result.measurements.wall;
  wall.cabinetCount = gains.cabinets;
  wall.leftOut = gains.silent;
  for (const pictures::ModuleReading& m : extraction.modules) {
    if (m.damage.empty()) continue;
    result.damaged.push_back({m.id, m.damage});
    wall.leftOut.push_back(m.id.cabinet);
  }
  // A cabinet is added once per damaged module and may already be there as silent. Sorting brings
  // the repeats together for unique to drop: {2, 5, 5, 1} becomes {1, 2, 5}.
  std::sort(wall.leftOut.begin(), wall.leftOut.end());
  wall.leftOut.erase(std::unique(wall.leftOut.begin(), wall.leftOut.end()), wall.leftOut.end());
  for (const pictures::ModuleReading& m : extraction.modules) {
    if (wall.LeavesOut(m.id.cabinet)) continue;
    const backup::CabinetGains& cabinet = gains.gains[static_cast<std::size_t>(m.id.cabinet)];
    // Each reading is stored with the gain its module had in the pictures, looked up by the same
    // cabinet and module.
    result.measurements.modules.push_back({m.id, m.readings, cabinet[static_cast<std::size_t>(m.id.module)]});
  }
  return result;
}

// The gains come first because they tell how many cabinets the grid has to cover. Extraction then
// finds the grid, and the corrected white picture is read as the background to draw it on. Unlike
// MeasurementsFromPictures, this leaves no cabinet out: damaged modules are drawn too, in a group
// of their own.
PictureRegistrationJob::Result PictureRegistrationJob::Run(Session& session, const Options& options, const Plan&) {
  const PictureGains gains = ReadPictureGains(options.folder);
  const int columns = RowWidth(gains.cabinets, LayoutColumns(session, options.columns));
  const pictures::Extraction extraction = Extracted(options.folder, gains.cabinets, columns);
  std::string error;
  const pictures::CorrectionFrames frames = pictures::ReadCorrectionFrames(options.folder, &error);
  const pictures::XyzPicture white =
      pictures::ReadCorrected(options.folder, calibration::kPatterns[0].name, frames, &error);
  if (!error.empty()) throw Failure(error);

  RegistrationPicture picture;
  picture.width = white.width;
  picture.height = white.height;
  picture.grey = Grey(white);
  for (std::size_t i = 0; i < 4; ++i) {
    picture.outline[2 * i] = extraction.wall.corners[i].x;
    picture.outline[2 * i + 1] = extraction.wall.corners[i].y;
  }
  for (const pictures::ModuleReading& m : extraction.modules) {
    (m.damage.empty() ? picture.read : picture.damaged).push_back(Interior(extraction.wall, m.id, columns));
  }
  // Built after the loop, as the note on red is added only when a damaged module was found.
  picture.title = "The module grid found in " + options.folder + ": each module's interior as read" +
                  (picture.damaged.empty() ? "" : " (red: too damaged to read)");
  const PictureSize size = DrawRegistration(picture, options.file);
  // Width and height are those returned by the drawing; the module count includes the damaged
  // ones.
  return {options, size.width, size.height, static_cast<int>(extraction.modules.size()),
          extraction.wall.pixelsPerModule, extraction.wall.rollDegrees};
}

}  // namespace wallctl
