// The wall as a picture: every module coloured by its gains.
#include "formats/BackupFile.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Pictures.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/WallQueries.h"

namespace wallctl {
namespace {

constexpr int kMaxColumns = 64;

std::vector<CabinetPicture> FromBackup(const std::string& path) {
  const auto wall = ReadBackupFile(path);
  // Wraps every cabinet of the file in a filled optional, so a picture from a backup has no
  // crossed cabinets.
  return {wall->begin(), wall->end()};
}

std::vector<CabinetPicture> FromWall(LumitrimPort& port, int count) {
  // All slots start empty and the index is the cabinet ID, so a silent cabinet keeps its place and
  // later ones do not move up.
  std::vector<CabinetPicture> cabinets(static_cast<size_t>(count));
  for (int id = 0; id < count; ++id) {
    // Skips the module reads of a silent cabinet and leaves its slot empty, which DrawCabinet
    // shows crossed out.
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

void PictureWallArguments(CLI::App& job, JobArgs& args) {
  // The defaults go into args first because the default_val calls below take them from there.
  args.file = "wall.png";
  args.columns = kDefaultCabinetColumns;
  args.cabinets = formats::backup::kCabinets;
  job.add_option("--backup", args.backup, "draw a backup file instead of reading the wall");
  job.add_option("--output,-o", args.file, "PNG file to write")->default_val(args.file);
  job.add_option("--width", args.columns, "cabinets per row")->default_val(args.columns)->check(CLI::Range(1, kMaxColumns));
  job.add_option("--cabinets", args.cabinets, "cabinets to read from the wall, IDs 0 upwards")
      ->default_val(args.cabinets)
      ->check(CLI::Range(1, kMaxCabinetId + 1));
}

void RunPictureWall(Session& session, const JobArgs& args, Result& result) {
  const bool fromBackup = !args.backup.empty();
  // Only the chosen side is evaluated, so with --backup the session is not touched and --cabinets
  // has no effect.
  const auto cabinets = fromBackup ? FromBackup(args.backup) : FromWall(session.lumitrim(), args.cabinets);
  const std::string source = fromBackup ? "backup " + args.backup : "the wall";
  const PictureSize size =
      DrawWall(cabinets, args.columns, std::to_string(cabinets.size()) + " cabinets from " + source, args.file);
  // Filled only after DrawWall has returned; a failed write throws and leaves these keys unset.
  result["picture"] = args.file;
  result["source"] = source;
  result["width"] = size.width;
  result["height"] = size.height;
  // Counts slots, so cabinets that gave no answer are included.
  result["cabinets"] = cabinets.size();
}

Lines TellPictureWall(const Result& result) {
  return {Line("wall picture of ", result["cabinets"], " cabinets from ", result["source"].get<std::string>(),
               " written to ", result["picture"].get<std::string>(), " (", result["width"], " x ", result["height"],
               " px)")};
}

}  // namespace wallctl
