// Cabinet and module gains, and the backup of the whole wall's module gains.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "formats/BackupFile.h"
#include "lumitrim/CabinetRegisters.h"
#include "platform/Files.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/WallQueries.h"

namespace wallctl {
namespace {

namespace backup = formats::backup;
using formats::ModuleGains;

void AddGains(CLI::App& job, ModuleGains& gains) {
  AddNumber(&job, "red", gains.red, 0, formats::kMaxGain, "red gain");
  AddNumber(&job, "green", gains.green, 0, formats::kMaxGain, "green gain");
  AddNumber(&job, "blue", gains.blue, 0, formats::kMaxGain, "blue gain");
}

nlohmann::json GainsJson(const ModuleGains& gains) {
  return {{"red", gains.red}, {"green", gains.green}, {"blue", gains.blue}};
}

std::string GainsText(const nlohmann::json& gains) {
  return Line(gains["red"], " ", gains["green"], " ", gains["blue"]);
}

void CheckDone(const LumitrimPort& port, int result, const std::string& what) {
  if (result != port.doneCode) throw Failure(what + " failed");
}

// The cabinet correction stores; the preview only shows.
void RunCabinetGains(Session& session, const JobArgs& args, Result& result, int (LumitrimPort::*apply)(int, int, int, int),
                     bool stores) {
  LumitrimPort& port = session.lumitrim();
  RequireCabinet(port, args.cabinet);
  const ModuleGains& g = args.gains;
  CheckDone(port, (port.*apply)(args.cabinet, g.red, g.green, g.blue), "the cabinet correction");
  result["cabinet"] = args.cabinet;
  result["gains"] = GainsJson(g);
  result["stored"] = stores;
}

// JobError (Failed) with the system's reason when the copy cannot be made.
void CopyFile(const std::string& from, const std::string& to) {
  std::ifstream file(from, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::string reason = "it cannot be read";
  if (!file.is_open() || !platform::ReplaceWholeFile(to, bytes, &reason)) {
    throw Failure("the backup file " + from + " cannot be copied to " + to + ": " + reason);
  }
}

}  // namespace

void CabinetGainArguments(CLI::App& job, JobArgs& args) {
  AddCabinet(&job, args.cabinet, true, "cabinet ID, or all");
  AddGains(job, args.gains);
}

void RunCabinetSet(Session& session, const JobArgs& args, Result& result) {
  RunCabinetGains(session, args, result, &LumitrimPort::Lumitrim, true);
}

void RunCabinetPreview(Session& session, const JobArgs& args, Result& result) {
  RunCabinetGains(session, args, result, &LumitrimPort::LumitrimPreview, false);
}

Lines TellCabinetGains(const Result& result) {
  return {Line(CabinetName(result["cabinet"]), ": gains ", GainsText(result["gains"]), " ",
               result["stored"].get<bool>() ? "stored for all 24 modules and applied"
                                            : "shown in the live matrix; nothing stored")};
}

void ModuleSetArguments(CLI::App& job, JobArgs& args) {
  AddCabinet(&job, args.cabinet, true, "cabinet ID, or all");
  AddNumber(&job, "module", args.module, 0, formats::kModulesPerCabinet - 1, "module number");
  AddGains(job, args.gains);
  job.add_flag("--apply", args.apply, "pulse ApplyChanges afterwards, so that the screen shows the new gains");
}

void RunModuleSet(Session& session, const JobArgs& args, Result& result) {
  LumitrimPort& port = session.lumitrim();
  RequireCabinet(port, args.cabinet);
  const ModuleGains& g = args.gains;
  CheckDone(port, port.ModuleCorrection(args.cabinet, args.module, g.red, g.green, g.blue), "the module correction");
  if (args.apply) lumitrim::ApplyStoredPages(port);
  result["cabinet"] = args.cabinet;
  result["module"] = args.module;
  result["gains"] = GainsJson(g);
  result["applied"] = args.apply;
}

Lines TellModuleSet(const Result& result) {
  return {Line(CabinetName(result["cabinet"]), " module ", result["module"], ": gains ", GainsText(result["gains"]),
               " stored",
               result["applied"].get<bool>() ? " and applied" : " (shown after the next ApplyChanges: --apply)")};
}

void ModuleGetArguments(CLI::App& job, JobArgs& args) {
  AddCabinet(&job, args.cabinet, false, "cabinet ID");
  AddNumber(&job, "module", args.module, 0, formats::kModulesPerCabinet - 1, "module number");
}

void RunModuleGet(Session& session, const JobArgs& args, Result& result) {
  LumitrimPort& port = session.lumitrim();
  RequireCabinet(port, args.cabinet);
  result["cabinet"] = args.cabinet;
  result["module"] = args.module;
  result["gains"] = GainsJson(ReadModule(port, args.cabinet, args.module));
}

Lines TellModuleGet(const Result& result) {
  return {Line("cabinet ", result["cabinet"], " module ", result["module"], ": gains ", GainsText(result["gains"]))};
}

void BackupArguments(CLI::App& job, JobArgs& args) {
  job.add_option("--output", args.output, "also copy the backup to this file");
}

void RunBackup(Session& session, const JobArgs& args, Result& result) {
  LumitrimPort& port = session.lumitrim();
  const std::string path = backup::FilePath();
  if (port.ReadCabinetFlashdata() != port.doneCode) throw Failure("the backup file " + path + " cannot be written");
  result["file"] = path;
  result["cabinets"] = backup::kCabinets;
  result["allZeroCabinets"] = backup::ZeroBlocks(*ReadBackupFile(path));
  if (!args.output.empty()) {
    CopyFile(path, args.output);
    result["copy"] = args.output;
  }
}

Lines TellBackup(const Result& result) {
  Lines lines{Line("backed up the module gains of ", result["cabinets"], " cabinets to ",
                   result["file"].get<std::string>())};
  const auto silent = result["allZeroCabinets"].get<std::vector<int>>();
  if (!silent.empty()) lines.push_back("cabinets with all gains 0 (not answering?): " + Ranges(silent));
  if (result.contains("copy")) lines.push_back("copied to " + result["copy"].get<std::string>());
  return lines;
}

}  // namespace wallctl
