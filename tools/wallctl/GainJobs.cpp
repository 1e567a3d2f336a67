// Cabinet and module gains, and the backup and restore of the whole wall's
// module gains.
#include <algorithm>

#include "tools/wallctl/BackupFile.h"
#include "tools/wallctl/FileWrite.h"
#include "tools/wallctl/HardwareWaits.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/WallQueries.h"

namespace wallctl {
namespace {

struct GainArgs {
  int cabinet = 0;
  int module = 0;
  ModuleGains gains;
  bool apply = false;
};

void AddGains(CLI::App* app, ModuleGains& gains) {
  AddNumber(app, "red", gains.red, 0, kMaxGain, "red gain");
  AddNumber(app, "green", gains.green, 0, kMaxGain, "green gain");
  AddNumber(app, "blue", gains.blue, 0, kMaxGain, "blue gain");
}

nlohmann::json GainsJson(const ModuleGains& gains) {
  return {{"red", gains.red}, {"green", gains.green}, {"blue", gains.blue}};
}

void CheckDone(const LumitrimPort& port, int result, const std::string& what) {
  if (result != port.doneCode) throw Failure(what + " failed");
}

// The cabinet correction stores; the preview only shows.
struct CabinetOperation {
  const char* name;
  const char* help;
  const char* whatIsLost;
  int (LumitrimPort::*apply)(int, int, int, int);
  long long waits;
  bool stores;
  const char* done;
};

const CabinetOperation kCabinetOperations[] = {
    {"set", "Store red, green and blue gains for every module of a cabinet and apply them (about 2 s)",
     "stores the same gains in every module of every cabinet of the wall", &LumitrimPort::Lumitrim,
     waits::kCabinetCorrection, true, "stored for all 24 modules and applied"},
    {"preview", "Put gains into a cabinet's live correction matrix only, to judge them on the screen",
     "replaces the live correction matrix of every cabinet of the wall", &LumitrimPort::LumitrimPreview, 0, false,
     "shown in the live matrix; nothing stored"},
};

void AddCabinetJobs(CLI::App& app, Jobs& jobs) {
  auto* cabinet = AddGroup(app, "cabinet", "Colour gains of a whole cabinet (all its 24 modules)");
  for (const CabinetOperation& operation : kCabinetOperations) {
    auto args = std::make_shared<GainArgs>();
    auto* sub = cabinet->add_subcommand(operation.name, operation.help);
    AddCabinet(sub, args->cabinet, true, "cabinet ID, or all");
    AddGains(sub, args->gains);
    Job& job = jobs.add(sub);
    job.prepare = ConfirmWhenAll(args, operation.whatIsLost);
    job.run = [args, &operation](Session& session, Report& report) {
      LumitrimPort& port = session.lumitrim();
      RequireCabinet(port, args->cabinet);
      const ModuleGains& g = args->gains;
      {
        ProgressScope progress(session.waits(), "cabinet correction", operation.waits);
        CheckDone(port, (port.*operation.apply)(args->cabinet, g.red, g.green, g.blue),
                  std::string("cabinet ") + operation.name);
      }
      report.data["cabinet"] = args->cabinet;
      report.data["gains"] = GainsJson(g);
      report.data["stored"] = operation.stores;
      report.say(CabinetName(args->cabinet), ": gains ", g.red, " ", g.green, " ", g.blue, " ", operation.done);
    };
  }
}

void AddModuleJobs(CLI::App& app, Jobs& jobs) {
  auto* module = AddGroup(app, "module", "Colour gains of a single module (0 to 23, row by row from the top left)");

  auto args = std::make_shared<GainArgs>();
  auto* set = module->add_subcommand("set", "Store a module's red, green and blue gains; its neighbour keeps its own");
  AddCabinet(set, args->cabinet, true, "cabinet ID, or all");
  AddNumber(set, "module", args->module, 0, kModulesPerCabinet - 1, "module number");
  AddGains(set, args->gains);
  set->add_flag("--apply", args->apply, "pulse ApplyChanges afterwards, so that the screen shows the new gains");
  Job& setJob = jobs.add(set);
  setJob.prepare = ConfirmWhenAll(args, "stores the module's gains in every cabinet of the wall");
  setJob.run = [args](Session& session, Report& report) {
    LumitrimPort& port = session.lumitrim();
    RequireCabinet(port, args->cabinet);
    const ModuleGains& g = args->gains;
    CheckDone(port, port.ModuleCorrection(args->cabinet, args->module, g.red, g.green, g.blue),
              "the module correction");
    if (args->apply) {
      PulseApplyChanges(port);
    }
    report.data["cabinet"] = args->cabinet;
    report.data["module"] = args->module;
    report.data["gains"] = GainsJson(g);
    report.data["applied"] = args->apply;
    report.say(CabinetName(args->cabinet), " module ", args->module, ": gains ", g.red, " ", g.green, " ", g.blue,
               " stored", args->apply ? " and applied" : " (shown after the next ApplyChanges: --apply)");
  };

  auto getArgs = std::make_shared<GainArgs>();
  auto* get = module->add_subcommand("get", "Read a module's stored gains");
  AddCabinet(get, getArgs->cabinet, false, "cabinet ID");
  AddNumber(get, "module", getArgs->module, 0, kModulesPerCabinet - 1, "module number");
  jobs.add(get).run = [getArgs](Session& session, Report& report) {
    LumitrimPort& port = session.lumitrim();
    RequireCabinet(port, getArgs->cabinet);
    const ModuleGains g = ReadModule(port, getArgs->cabinet, getArgs->module);
    report.data["cabinet"] = getArgs->cabinet;
    report.data["module"] = getArgs->module;
    report.data["gains"] = GainsJson(g);
    report.say("cabinet ", getArgs->cabinet, " module ", getArgs->module, ": gains ", g.red, " ", g.green, " ",
               g.blue);
  };
}

struct BackupArgs {
  std::string output;
};

void AddBackupJobs(CLI::App& app, Jobs& jobs) {
  auto args = std::make_shared<BackupArgs>();
  auto* backup = app.add_subcommand(
      "backup", "Save the module gains of cabinets 0 to 95 to " + BackupFilePath() + " (no waits)");
  backup->add_option("--output", args->output, "also copy the backup to this file");
  jobs.add(backup).run = [args](Session& session, Report& report) {
    LumitrimPort& port = session.lumitrim();
    if (port.ReadCabinetFlashdata() != port.doneCode) {
      throw Failure("the backup file " + BackupFilePath() + " cannot be written");
    }
    const auto wall = ReadBackupFile(BackupFilePath());
    std::vector<int> silent;
    for (int id = 0; id < kBackupCabinets; ++id) {
      const auto& modules = wall[static_cast<size_t>(id)];
      if (std::all_of(modules.begin(), modules.end(),
                      [](const ModuleGains& g) { return g.red == 0 && g.green == 0 && g.blue == 0; })) {
        silent.push_back(id);
      }
    }
    report.data["file"] = BackupFilePath();
    report.data["cabinets"] = kBackupCabinets;
    report.data["allZeroCabinets"] = silent;
    report.say("backed up the module gains of ", kBackupCabinets, " cabinets to ", BackupFilePath());
    if (!silent.empty()) report.say("cabinets with all gains 0 (not answering?): ", Ranges(silent));
    if (!args->output.empty()) {
      if (!CopyFileInOneStep(BackupFilePath(), args->output)) {
        throw Failure("the backup file " + BackupFilePath() + " cannot be copied to " + args->output);
      }
      report.data["copy"] = args->output;
      report.say("copied to ", args->output);
    }
  };

  auto* restore = app.add_subcommand(
      "restore", "Write the module gains of " + BackupFilePath() + " back into cabinets 0 to 95 (about 4.5 min)");
  Job& restoreJob = jobs.add(restore);
  restoreJob.prepare = [](Job& job) {
    ReadBackupFile(BackupFilePath());
    job.confirm = "overwrites the module gains of all " + std::to_string(kBackupCabinets) +
                  " cabinets with the backup in " + BackupFilePath();
  };
  restoreJob.run = [](Session& session, Report& report) {
    LumitrimPort& port = session.lumitrim();
    {
      ProgressScope progress(session.waits(), "restore", waits::kRestore);
      if (port.WriteCabinetFlashData() != port.doneCode) {
        throw Failure("the backup file " + BackupFilePath() + " is missing or not a complete backup; nothing was written");
      }
    }
    report.data["file"] = BackupFilePath();
    report.data["cabinets"] = kBackupCabinets;
    report.say("restored the module gains of ", kBackupCabinets, " cabinets from ", BackupFilePath());
  };
}

}  // namespace

void AddGainJobs(CLI::App& app, Jobs& jobs) {
  AddCabinetJobs(app, jobs);
  AddModuleJobs(app, jobs);
  AddBackupJobs(app, jobs);
}

}  // namespace wallctl
