// Cabinet and module gains, and the backup of the whole wall's module gains.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "formats/BackupFile.h"
#include "lumitrim/CabinetRegisters.h"
#include "lumitrim/ProcedureWaits.h"
#include "platform/Files.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/WallQueries.h"

namespace wallctl {
namespace {

namespace backup = formats::backup;
using formats::ModuleGains;

// The range is enforced while parsing; the run functions below hand the gains to the port without
// checking them again.
void AddGains(CLI::App& job, ModuleGains& gains) {
  AddNumber(&job, "red", gains.red, 0, formats::kMaxGain, "red gain");
  AddNumber(&job, "green", gains.green, 0, formats::kMaxGain, "green gain");
  AddNumber(&job, "blue", gains.blue, 0, formats::kMaxGain, "blue gain");
}

// The one shape of gains in every result here; GainsText reads the same three keys back.
nlohmann::json GainsJson(const ModuleGains& gains) {
  return {{"red", gains.red}, {"green", gains.green}, {"blue", gains.blue}};
}

std::string GainsText(const ModuleGains& gains) { return Line(gains.red, " ", gains.green, " ", gains.blue); }

// Success is the port's own doneCode, not zero or true, so each result has to be compared with the
// code of the port that gave it.
void CheckDone(const LumitrimPort& port, int result, const std::string& what) {
  if (result != port.doneCode) throw Failure(what + " failed");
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

template <bool Stores>
void CabinetGainsJob<Stores>::Arguments(CLI::App& job, Options& options) {
  AddCabinet(&job, options.cabinet, true, "cabinet ID, or all");
  AddGains(job, options.gains);
}

template <bool Stores>
HardwareFigures CabinetGainsJob<Stores>::Budget(const Options& options, const Plan&) {
  return AnswerCheckFigures(options.cabinet) +
         (Stores ? lumitrim::CabinetCorrectionFigures() : lumitrim::CabinetPreviewFigures());
}

template <bool Stores>
std::string CabinetGainsJob<Stores>::Loss(const Options&, const Plan&) {
  return Stores ? "stores the same gains in every module of every cabinet of the wall"
                : "replaces the live correction matrix of every cabinet of the wall";
}

template <bool Stores>
typename CabinetGainsJob<Stores>::Result CabinetGainsJob<Stores>::Run(Session& session, const Options& options,
                                                                      const Plan&) {
  LumitrimPort& port = session.lumitrim();
  RequireCabinet(port, options.cabinet);
  const ModuleGains& g = options.gains;
  const auto apply = Stores ? &LumitrimPort::Lumitrim : &LumitrimPort::LumitrimPreview;
  CheckDone(port, (port.*apply)(options.cabinet, g.red, g.green, g.blue), "the cabinet correction");
  return options;
}

template <bool Stores>
nlohmann::json CabinetGainsJob<Stores>::Json(const Result& result) {
  return {{"cabinet", result.cabinet}, {"gains", GainsJson(result.gains)}, {"stored", Stores}};
}

template <bool Stores>
Lines CabinetGainsJob<Stores>::Told(const Result& result) {
  return {Line(CabinetName(result.cabinet), ": gains ", GainsText(result.gains), " ",
               Stores ? "stored for all 24 modules and applied" : "shown in the live matrix; nothing stored")};
}

template struct CabinetGainsJob<true>;
template struct CabinetGainsJob<false>;

void ModuleSetJob::Arguments(CLI::App& job, Options& options) {
  AddCabinet(&job, options.cabinet, true, "cabinet ID, or all");
  AddNumber(&job, "module", options.module, 0, formats::kModulesPerCabinet - 1, "module number");
  AddGains(job, options.gains);
  job.add_flag("--apply", options.apply, "pulse ApplyChanges afterwards, so that the screen shows the new gains");
}

HardwareFigures ModuleSetJob::Budget(const Options& options, const Plan&) {
  return AnswerCheckFigures(options.cabinet) + lumitrim::ModuleCorrectionFigures() +
         (options.apply ? lumitrim::ApplyChangesPulseFigures() : HardwareFigures{});
}

std::string ModuleSetJob::Loss(const Options&, const Plan&) {
  return "stores the module's gains in every cabinet of the wall";
}

ModuleSetJob::Result ModuleSetJob::Run(Session& session, const Options& options, const Plan&) {
  LumitrimPort& port = session.lumitrim();
  RequireCabinet(port, options.cabinet);
  const ModuleGains& g = options.gains;
  CheckDone(port, port.ModuleCorrection(options.cabinet, options.module, g.red, g.green, g.blue),
            "the module correction");
  if (options.apply) lumitrim::ApplyStoredPages(port);
  return options;
}

nlohmann::json ModuleSetJob::Json(const Result& result) {
  return {{"cabinet", result.cabinet}, {"module", result.module}, {"gains", GainsJson(result.gains)},
          {"applied", result.apply}};
}

Lines ModuleSetJob::Told(const Result& result) {
  return {Line(CabinetName(result.cabinet), " module ", result.module, ": gains ", GainsText(result.gains), " stored",
               result.apply ? " and applied" : " (shown after the next ApplyChanges: --apply)")};
}

void ModuleGetJob::Arguments(CLI::App& job, Options& options) {
  AddCabinet(&job, options.cabinet, false, "cabinet ID");
  AddNumber(&job, "module", options.module, 0, formats::kModulesPerCabinet - 1, "module number");
}

HardwareFigures ModuleGetJob::Budget(const Options& options, const Plan&) {
  return AnswerCheckFigures(options.cabinet) + lumitrim::ModuleGainReadFigures();
}

ModuleGetJob::Result ModuleGetJob::Run(Session& session, const Options& options, const Plan&) {
  LumitrimPort& port = session.lumitrim();
  RequireCabinet(port, options.cabinet);
  return {options.cabinet, options.module, ReadModule(port, options.cabinet, options.module)};
}

nlohmann::json ModuleGetJob::Json(const Result& result) {
  return {{"cabinet", result.cabinet}, {"module", result.module}, {"gains", GainsJson(result.gains)}};
}

Lines ModuleGetJob::Told(const Result& result) {
  return {Line("cabinet ", result.cabinet, " module ", result.module, ": gains ", GainsText(result.gains))};
}

void BackupJob::Arguments(CLI::App& job, Options& options) {
  job.add_option("--output", options.output, "also copy the backup to this file");
}

HardwareFigures BackupJob::Budget(const Options&, const Plan&) { return lumitrim::FlashBackupFigures(); }

BackupJob::Result BackupJob::Run(Session& session, const Options&, const Plan&) {
  LumitrimPort& port = session.lumitrim();
  const std::string path = backup::FilePath();
  if (port.ReadCabinetFlashdata() != port.doneCode) throw Failure("the backup file " + path + " cannot be written");
  return {path, backup::kCabinets, backup::ZeroBlocks(*ReadBackupFile(path)), std::nullopt};
}

void BackupJob::Deliver(Session&, const Options& options, Result& result) {
  if (options.output.empty()) return;
  CopyFile(result.file, options.output);
  result.copy = options.output;
}

nlohmann::json BackupJob::Json(const Result& result) {
  nlohmann::json json = {
      {"file", result.file}, {"cabinets", result.cabinets}, {"allZeroCabinets", result.allZeroCabinets}};
  if (result.copy) json["copy"] = *result.copy;
  return json;
}

Lines BackupJob::Told(const Result& result) {
  Lines lines{Line("backed up the module gains of ", result.cabinets, " cabinets to ", result.file)};
  if (!result.allZeroCabinets.empty()) {
    lines.push_back("cabinets with all gains 0 (not answering?): " + Ranges(result.allZeroCabinets));
  }
  if (result.copy) lines.push_back("copied to " + *result.copy);
  return lines;
}

}  // namespace wallctl
