// The wall as a picture: every module coloured by its gains.
#include "formats/BackupFile.h"
#include "lumitrim/ProcedureWaits.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/KeptLayout.h"
#include "tools/wallctl/Pictures.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/WallQueries.h"

namespace wallctl {
namespace {

std::vector<CabinetPicture> FromBackup(const std::string& path) {
  const auto wall = ReadBackupFile(path);
  return {wall->begin(), wall->end()};
}

// Entry i of the result is cabinet i. A silent cabinet keeps its empty entry rather than being
// left out, which would shift the IDs of the cabinets after it.
std::vector<CabinetPicture> FromWall(LumitrimPort& port, int count) {
  std::vector<CabinetPicture> cabinets(static_cast<size_t>(count));
  for (int id = 0; id < count; ++id) {
    // An empty entry is what DrawCabinet crosses out.
    if (!CabinetAnswers(port, id)) continue;
    CabinetGains gains;
    for (int module = 0; module < kModulesPerCabinet; ++module) {
      gains[static_cast<size_t>(module)] = ReadModule(port, id, module);
    }
    cabinets[static_cast<size_t>(id)] = gains;
  }
  return cabinets;
}

}  // namespace

void PictureWallJob::Arguments(CLI::App& job, Options& options) {
  // Set before the options are declared, because default_val below takes the value it holds then.
  options.cabinets = formats::backup::kCabinets;
  job.add_option("--backup", options.backup, "draw a backup file instead of reading the wall");
  job.add_option("--output,-o", options.file, "PNG file to write")->default_val(options.file);
  job.add_option("--width", options.columns, "cabinets per row (default: the kept layout, else 12)")
      ->check(InRange(1, kMaxLayoutColumns));
  job.add_option("--cabinets", options.cabinets, "cabinets to read from the wall, IDs 0 upwards")
      ->default_val(options.cabinets)
      ->check(InRange(1, kMaxCabinetId + 1));
}

HardwareFigures PictureWallJob::Budget(const Options& options, const Plan&) {
  // Drawing a backup reads a file and not the wall, so it adds nothing to the figures.
  if (!options.backup.empty()) return {};
  // Follows FromWall: the answer checks, then one gain read for each module. Silent cabinets are
  // counted in full here, although FromWall skips their module reads.
  return AnswersFigures(options.cabinets) +
         options.cabinets * kModulesPerCabinet * lumitrim::ModuleGainReadFigures();
}

PictureWallJob::Result PictureWallJob::Run(Session& session, const Options& options, const Plan&) {
  const bool fromBackup = !options.backup.empty();
  // Just one side of the choice runs, so with a backup the wall's port is not asked for and
  // --cabinets has no effect.
  const auto cabinets = fromBackup ? FromBackup(options.backup) : FromWall(session.lumitrim(), options.cabinets);
  const std::string source = fromBackup ? "backup " + options.backup : "the wall";
  // The title counts the entries of the list, not options.cabinets, since a backup brings its own
  // number. Silent cabinets are in that count.
  const PictureSize size =
      DrawWall(cabinets, LayoutColumns(session, options.columns), std::to_string(cabinets.size()) + " cabinets from " + source, options.file);
  return {options.file, source, size.width, size.height, static_cast<int>(cabinets.size())};
}

nlohmann::json PictureWallJob::Json(const Result& result) {
  return {{"picture", result.picture},
          {"source", result.source},
          {"width", result.width},
          {"height", result.height},
          {"cabinets", result.cabinets}};
}

Lines PictureWallJob::Told(const Result& result) {
  return {Line("wall picture of ", result.cabinets, " cabinets from ", result.source, " written to ", result.picture,
               " (", result.width, " x ", result.height, " px)")};
}

}  // namespace wallctl
