// The wall as a picture: every module coloured by its gains.
#include "tools/wallctl/BackupFile.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Pictures.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/WallQueries.h"

namespace wallctl {
namespace {

constexpr int kMaxColumns = 64;

struct WallPictureArgs {
  std::string backup;
  std::string output = "wall.png";
  int columns = 12;
  int cabinets = kBackupCabinets;
};

std::vector<CabinetPicture> FromBackup(const std::string& path) {
  std::vector<CabinetPicture> cabinets;
  for (const CabinetGains& gains : ReadBackupFile(path)) cabinets.emplace_back(gains);
  return cabinets;
}

std::vector<CabinetPicture> FromWall(LumitrimPort& port, int count) {
  std::vector<CabinetPicture> cabinets(static_cast<size_t>(count));
  for (int id = 0; id < count; ++id) {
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

void AddPictureJobs(CLI::App& app, Jobs& jobs) {
  auto* picture = AddGroup(app, "picture", "Pictures of the wall");
  auto args = std::make_shared<WallPictureArgs>();
  auto* wall = picture->add_subcommand(
      "wall", "The wall as a PNG: cabinets in a grid, each cabinet's 4 x 6 modules coloured by their gains");
  wall->add_option("--backup", args->backup, "draw a backup file instead of reading the wall");
  wall->add_option("--output,-o", args->output, "PNG file to write")->default_val(args->output);
  wall->add_option("--width", args->columns, "cabinets per row")->default_val(args->columns)->check(CLI::Range(1, kMaxColumns));
  wall->add_option("--cabinets", args->cabinets, "cabinets to read from the wall, IDs 0 upwards")
      ->default_val(args->cabinets)
      ->check(CLI::Range(1, kMaxCabinetId + 1));
  Job& job = jobs.add(wall);
  job.prepare = [args](Job& prepared) { prepared.usesWall = args->backup.empty(); };
  job.run = [args](Session& session, Report& report) {
    const bool fromBackup = !args->backup.empty();
    const auto cabinets = fromBackup ? FromBackup(args->backup) : FromWall(session.lumitrim(), args->cabinets);
    const std::string source = fromBackup ? "backup " + args->backup : "the wall";
    const PictureSize size = DrawWall(cabinets, args->columns,
                                      std::to_string(cabinets.size()) + " cabinets from " + source, args->output);
    report.data["picture"] = args->output;
    report.data["width"] = size.width;
    report.data["height"] = size.height;
    report.data["cabinets"] = cabinets.size();
    report.say("wall picture of ", cabinets.size(), " cabinets from ", source, " written to ", args->output, " (",
               size.width, " x ", size.height, " px)");
  };
}

}  // namespace wallctl
