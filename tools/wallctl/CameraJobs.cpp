/*
 * Declares the command line of the picture jobs and tells what they did as JSON and as text.
 * Arguments binds the parser to the fields of Options, Run turns those into a Result, and Json and
 * Told each read that Result alone, so both tell the same run. Extraction is run here because it
 * only passes readings on to a CSV writer; taking pictures, reading them and drawing the
 * registration happen beside the picture libraries.
 */
#include "tools/wallctl/CameraJobs.h"

#include <iomanip>

#include "tools/wallctl/KeptLayout.h"
#include "tools/wallctl/Report.h"

namespace wallctl {
namespace {

// The parser keeps references to both variables, so they must outlive parsing. Without --width,
// `columns` stays 0, which stands for the kept layout; the check starts at 1, so that 0 cannot be
// typed.
void AddFolderArguments(CLI::App& job, std::string& folder, int& columns) {
  job.add_option("folder", folder, "the picture folder: white, red, green, blue, black, flat and gains.txt")
      ->required()
      ->type_name("FOLDER");
  job.add_option("--width", columns, "cabinets per row of the wall, as the pictures show it (default: the layout kept "
                 "by 'wallctl layout' or 'sim reset --width', else 12)")
      ->check(InRange(1, kMaxLayoutColumns));
}

// Cabinet 3, module 7 reads "3:7".
std::string ModuleName(const calibration::ModuleId& id) {
  return std::to_string(id.cabinet) + ":" + std::to_string(id.module);
}

nlohmann::json DamagedJson(const std::vector<DamagedModule>& damaged) {
  // Begun as an array so that a folder without damage gives [] in the JSON, not null.
  nlohmann::json list = nlohmann::json::array();
  for (const DamagedModule& d : damaged) {
    list.push_back({{"cabinet", d.id.cabinet}, {"module", d.id.module}, {"reason", d.reason}});
  }
  return list;
}

}  // namespace

// Call this after the job has added its own options: the ones that clash with --pictures are
// looked up by name, and one added later would not be excluded.
void AddPictureOptions(CLI::App& job, PictureOptions& options) {
  CLI::Option* folder = job.add_option("--pictures", options.folder,
                                       "take the imaging colorimeter's pictures into this folder instead of a measurement file")
                           ->type_name("FOLDER");
  // The camera takes the whole wall in one picture per pattern.
  for (const char* perModule : {"--cabinets", "--repeat"}) {
    // Excluding a name the job does not have would throw, so a job without these options is passed
    // over.
    if (job.get_option_no_throw(perModule) != nullptr) folder->excludes(perModule);
  }
  // Typing a format without --pictures is a usage error; the default value alone does not set that
  // off.
  job.add_option("--picture-format", options.format, "the pictures' file format")
      ->default_val(options.format)
      ->check(CLI::IsMember({"tiff", "exr"}))
      ->needs(folder);
}

nlohmann::json PicturesJson(const PicturesTaken& taken) {
  return {{"pictures", taken.folder}, {"files", taken.files}, {"cabinets", taken.cabinets}, {"width", taken.columns}};
}

Lines PicturesTold(const PicturesTaken& taken) {
  std::string files;
  for (const std::string& f : taken.files) files += (files.empty() ? "" : ", ") + f;
  return {Line("pictured ", taken.cabinets, " cabinets (", taken.columns, " per row) into ", taken.folder, ": ", files)};
}

void ExtractJob::Arguments(CLI::App& job, Options& options) {
  AddFolderArguments(job, options.folder, options.columns);
  job.add_option("--output,-o", options.file, "the measurement file (CSV) to write")
      ->type_name("FILE")
      ->default_val(options.file);
}

ExtractJob::Result ExtractJob::Run(Session& session, const Options& options, const Plan&) {
  PictureMeasurements read = MeasurementsFromPictures(options.folder, LayoutColumns(session, options.columns));
  const measurements::Measurements& m = read.measurements;
  if (const std::string error = measurements::WriteMeasurementCsv(options.file, m); !error.empty()) throw Failure(error);
  // `cabinets` counts the left out ones too, while `modules` counts only readings written: at 24
  // modules a cabinet, 3 cabinets with one left out give 3 and 48. Moving `damaged` out leaves `m`
  // usable, as it refers to another member of `read`.
  return {options, m.wall.cabinetCount, static_cast<int>(m.modules.size()), m.wall.leftOut, std::move(read.damaged)};
}

nlohmann::json ExtractJob::Json(const Result& result) {
  return {{"folder", result.taken.folder}, {"file", result.taken.file},   {"cabinets", result.cabinets},
          {"modules", result.modules},     {"leftOut", result.leftOut},   {"damaged", DamagedJson(result.damaged)}};
}

Lines ExtractJob::Told(const Result& result) {
  Lines lines = {Line("extracted white, red, green and blue of ", result.modules, " modules in ", result.cabinets,
                      " cabinets from ", result.taken.folder, " into ", result.taken.file)};
  for (const DamagedModule& d : result.damaged) {
    lines.push_back(Line("module ", ModuleName(d.id), " is too damaged to read: ", d.reason, "; its cabinet is left out"));
  }
  // Joins silent cabinets and those of damaged modules, so a cabinet named in a line above comes
  // up here again.
  if (!result.leftOut.empty()) lines.push_back(Line("left out: cabinets ", Ranges(result.leftOut)));
  return lines;
}

void PictureRegistrationJob::Arguments(CLI::App& job, Options& options) {
  AddFolderArguments(job, options.folder, options.columns);
  job.add_option("--output,-o", options.file, "PNG file to write")->default_val(options.file);
}

nlohmann::json PictureRegistrationJob::Json(const Result& result) {
  return {{"folder", result.taken.folder},
          {"png", result.taken.file},
          {"width", result.width},
          {"height", result.height},
          {"modules", result.modules},
          {"pixelsPerModule", result.pixelsPerModule},
          {"rollDegrees", result.rollDegrees}};
}

Lines PictureRegistrationJob::Told(const Result& result) {
  // The fixed format with one decimal holds for the rest of the line, so the roll is rounded as
  // well: 0.26 is told as 0.3.
  return {Line("the grid of ", result.modules, " modules found in ", result.taken.folder, " (about ", std::fixed,
               std::setprecision(1), result.pixelsPerModule, " pixels per module, rolled ", result.rollDegrees,
               "°) drawn into ", result.taken.file, " (", result.width, " x ", result.height, " px)")};
}

}  // namespace wallctl
