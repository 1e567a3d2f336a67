// The page-by-page jobs: measure the wall, calibrate it, and restore a
// backup by writing only the gain pages that differ.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>

#include "calibration/files/MeasurementFile.h"
#include "formats/BackupFile.h"
#include "lumitrim/PagePlan.h"
#include "lumitrim/ProcedureWaits.h"
#include "platform/Files.h"
#include "platform/Interrupt.h"
#include "tools/wallctl/CalibrationReport.h"
#include "tools/wallctl/Interruption.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/KeptLayout.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/Simulation.h"
#include "tools/wallctl/WallLayout.h"
#include "tools/wallctl/WallQueries.h"

namespace wallctl {
namespace {

namespace backup = formats::backup;
using lumitrim::PageMismatch;
using lumitrim::PageWrite;
using lumitrim::WriteOrder;
constexpr double kMaxNoise = 100;
// Far above any LED wall (the brightest outdoor walls give about 10,000
// cd/m²): a target beyond it is a slip of the keyboard.
constexpr double kMaxLuminance = 100000;
constexpr double kMaxClipPercent = 50;
constexpr double kMaxLuminanceTolerance = 100;
// No two chromaticities lie further apart in u'v'.
constexpr double kMaxDeltaUvTolerance = 1;

// A finite number from min (or above it) to max. CLI11's own ranges let
// "nan" through, which would reach the solver as a target.
CLI::Validator FiniteIn(double min, double max, bool aboveMin) {
  std::ostringstream range;
  range << (aboveMin ? "above " : "from ") << min << (aboveMin ? " and at most " : " to ") << max;
  return CLI::Validator(
      [min, max, aboveMin, text = range.str()](std::string& value) -> std::string {
        std::istringstream in(value);
        double number = 0;
        if (!(in >> number) || !in.eof() || !std::isfinite(number) || number > max || number < min ||
            (aboveMin && number == min)) {
          return "'" + value + "' is not a number " + text;
        }
        return {};
      },
      range.str());
}

// The wall is cabinets 0 .. N - 1 with N the highest answering ID + 1,
// within the backup's cabinets.
int WallCabinets(const LumitrimPort& port) {
  const std::vector<int> answering = AnsweringCabinets(port, backup::kCabinets);
  if (answering.empty()) throw JobError(ExitCode::NoConnection, "no cabinet answers at its address");
  return answering.back() + 1;
}

// The colorimeter is the simulated wall's; on a real wall the readings come
// from an instrument's file.
void RequireColorimeter(const Session& session) {
  if (session.options().bridge != BridgeKind::Simulated) {
    throw JobError(ExitCode::Usage,
                   "only the simulated wall can be measured by wallctl; give an instrument's file with --measurements");
  }
}

// Every cabinet the plan writes must answer; a silent one would take the
// writes without a trace.
void RequireAnswering(const LumitrimPort& port, const std::vector<PageWrite>& plan) {
  for (const int cabinet : lumitrim::CabinetsOf(plan)) RequireCabinet(port, cabinet);
}

nlohmann::json Mismatches(const std::vector<PageMismatch>& mismatches) {
  nlohmann::json list = nlohmann::json::array();
  for (const PageMismatch& m : mismatches) list.push_back({{"cabinet", m.wanted.cabinet}, {"page", m.wanted.page}});
  return list;
}

// A register write on the bus: the bridge's cost per transfer and 5 bytes
// (address, register high and low, value high and low) of 9 bit times.
constexpr int kRegisterWriteBytes = 5;
constexpr int kBitTimesPerByte = 9;

double RegisterWriteMs(const simulation::BridgeTiming& timing) {
  return timing.transferMs + static_cast<double>(kRegisterWriteBytes * kBitTimesPerByte) / timing.busKhz;
}

// The simulated wall's timing, or a hardware bridge's.
double RegisterWriteMs(const Session& session) {
  const bool simulated = session.options().bridge == BridgeKind::Simulated;
  return RegisterWriteMs(simulated ? simulation::WallTiming() : simulation::BridgeTiming{});
}

WriteOrder OrderOf(bool oneAtATime) { return oneAtATime ? WriteOrder::OneAtATime : WriteOrder::SideBySide; }

void AddOrder(CLI::App& job, bool& oneAtATime) {
  job.add_flag("--one-at-a-time", oneAtATime,
               "write one cabinet after another instead of side by side (for hardware that proves to want it)");
}

// Every gain page of every backup cabinet: the most a restore or a
// calibration writes.
lumitrim::PagePlan WholeWallPlan() {
  const WallModuleGains now(backup::kCabinets);
  WallModuleGains wanted(backup::kCabinets);
  for (lumitrim::CabinetModuleGains& cabinet : wanted) cabinet.fill({1, 1, 1});
  return lumitrim::PagesThatDiffer(now, wanted);
}

// "29 s on hardware: 28.8 s of bus time, 0.4 s of waits"
std::string HardwareTime(long long lengthMs, long long busMs, long long waitsMs) {
  return Line(Duration(lengthMs), " on hardware: ", Duration(busMs), " of bus time, ", Duration(waitsMs), " of waits");
}

// What the question states: the whole wall on a hardware bridge.
std::string MostHardwareTime(bool oneAtATime) {
  const lumitrim::PlanSchedule most = lumitrim::ScheduleOf(WholeWallPlan(), OrderOf(oneAtATime), RegisterWriteMs({}));
  return "at most " + HardwareTime(most.lengthMs, most.busMs, most.waitsMs);
}

void StateSchedule(const lumitrim::PlanSchedule& schedule, WriteOrder order, nlohmann::json& result) {
  result["budgetMs"] = schedule.lengthMs;
  result["budgetBusMs"] = schedule.busMs;
  result["budgetWaitMs"] = schedule.waitsMs;
  result["order"] = order == WriteOrder::SideBySide ? "side by side" : "one at a time";
}

std::string StatedTime(const nlohmann::json& result) {
  return HardwareTime(result["budgetMs"], result["budgetBusMs"], result["budgetWaitMs"]);
}

// What a stop leaves: the cabinets of the plan written and applied, those
// with some gain pages stored (shown once their ApplyChanges is pulsed),
// those not reached; `undo` says how to get the earlier gains back.
std::string PlanHowFar(const std::string& label, const lumitrim::PlanWriteResult& written, const std::string& undo) {
  const auto listed = [](const std::vector<int>& ids) { return ids.empty() ? std::string("none") : Ranges(ids); };
  std::vector<int> applied;
  std::vector<int> notWritten;
  std::string inPart;
  for (const lumitrim::CabinetWritten& cabinet : written.cabinets) {
    if (cabinet.applied) {
      applied.push_back(cabinet.cabinet);
    } else if (cabinet.pagesStored.empty()) {
      notWritten.push_back(cabinet.cabinet);
    } else {
      inPart += Line(inPart.empty() ? "" : ", ", "cabinet ", cabinet.cabinet, " (gain pages ",
                     listed(cabinet.pagesStored), ")");
    }
  }
  return Line("the ", label, " stopped after the gain page each cabinet in flight was storing. Written and applied: ",
              listed(applied), "; stored in part, not applied: ", inPart.empty() ? "none" : inPart,
              "; not written: ", listed(notWritten), "; the other cabinets needed no change. ", undo);
}

nlohmann::json CabinetsJson(const lumitrim::PlanWriteResult& written) {
  nlohmann::json list = nlohmann::json::array();
  for (const lumitrim::CabinetWritten& c : written.cabinets) {
    list.push_back({{"cabinet", c.cabinet}, {"pagesStored", c.pagesStored}, {"applied", c.applied}});
  }
  return list;
}

// Writes the plan in the order asked for, under a progress bar of its
// schedule; a page that reads back otherwise fails the job. Asked
// to end, every cabinet in flight finishes the page it is storing, and the
// job stops with what each cabinet holds.
void WritePlan(Session& session, bool oneAtATime, const std::vector<PageWrite>& plan, const std::string& label,
               const std::string& undo, nlohmann::json& result) {
  const WriteOrder order = OrderOf(oneAtATime);
  const lumitrim::PlanSchedule schedule = lumitrim::ScheduleOf(plan, order, RegisterWriteMs(session));
  StateSchedule(schedule, order, result);
  result["pagesWritten"] = plan.size();
  result["cabinetsWritten"] = lumitrim::CabinetsOf(plan);
  lumitrim::PlanWriteResult written;
  {
    ProgressScope bar(session.waits(), label, schedule.lengthMs, true);
    session.stopsItself(true);
    written = lumitrim::WritePlan(session.lumitrim(), plan, order, &platform::Interrupted);
    session.stopsItself(false);
  }
  if (written.stopped) {
    result["interrupted"] = true;
    result["cabinetsReached"] = CabinetsJson(written);
    throw JobError(InterruptedExitCode(), "interrupted: " + PlanHowFar(label, written, undo));
  }
  const std::vector<PageMismatch>& mismatches = written.mismatches;
  if (!mismatches.empty()) {
    result["pagesNotVerified"] = Mismatches(mismatches);
    const PageMismatch& first = mismatches.front();
    throw Failure(Line(mismatches.size(), " written gain pages read back otherwise, the first cabinet ",
                       first.wanted.cabinet, " page ", first.wanted.page));
  }
}

// The cabinets the plan would turn dark: their backup block holds only
// zeros, as it does for a cabinet that did not answer when the backup was
// taken. Refused unless asked for, before anything is written.
std::vector<int> DarkCabinets(const RestoreJob::Options& options, const RestoreJob::Plan& checked,
                              const std::vector<PageWrite>& plan) {
  std::vector<int> dark;
  for (const int cabinet : lumitrim::CabinetsOf(plan)) {
    if (std::binary_search(checked.zeroBlocks.begin(), checked.zeroBlocks.end(), cabinet)) dark.push_back(cabinet);
  }
  if (!dark.empty() && !options.includeZeroBlocks) {
    throw Failure("refused: the backup " + options.file + " holds only zero gains for cabinets " + Ranges(dark) +
                  " (they did not answer when it was taken); restoring them would turn them dark. Nothing was "
                  "written; --include-zero-blocks writes them too");
  }
  return dark;
}

WallModuleGains BackupGains(const backup::WallGains& wall) { return {wall.begin(), wall.end()}; }

// ".\FlashDataFiles\before-calibration-2026-12-24-173501.txt" on Windows, or
// "...-173501-2.txt" when a run on another wall took that name in the same
// second: each run's name is created by it alone, so that no run writes over
// another's gains before, nor points its undo at them.
std::string ClaimDatedBackupPath() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H%M%S", std::localtime(&now));
  const std::string base = platform::JoinPath(backup::FolderPath(), "before-calibration-") + stamp;
  std::string path = base + ".txt";
  for (int n = 2;; ++n) {
    std::string reason;
    const platform::NameClaim claim = platform::ClaimNewFile(path, &reason);
    if (claim == platform::NameClaim::Created) return path;
    if (claim == platform::NameClaim::Failed) {
      throw Failure("the backup " + path + " cannot be made: " + reason + "; nothing was written to the wall");
    }
    path = base + "-" + std::to_string(n) + ".txt";
  }
}

// Keeps the gains of all backup cabinets, as the flash backup does.
std::string KeepBackup(LumitrimPort& port) {
  platform::CreateFolder(backup::FolderPath());
  const std::string path = ClaimDatedBackupPath();
  const WallModuleGains wall = lumitrim::ReadWallGains(port, backup::kCabinets);
  const bool written = backup::Write(path, [&wall](int cabinet) { return wall[static_cast<size_t>(cabinet)]; });
  if (!written) {
    std::remove(path.c_str());
    throw Failure("the backup " + path + " cannot be written; nothing was written to the wall");
  }
  return path;
}

std::vector<calibration::ModuleInput> SolverInputs(const measurements::Measurements& m, const WallModuleGains& gains) {
  std::vector<calibration::ModuleInput> inputs;
  for (const auto& module : m.modules) {
    const auto& g = gains[static_cast<std::size_t>(module.id.cabinet)][static_cast<std::size_t>(module.id.module)];
    inputs.push_back({module.id, module.readings, g});
  }
  return inputs;
}

std::vector<calibration::Xyz> Whites(const measurements::Measurements& m) {
  std::vector<calibration::Xyz> whites;
  for (const auto& module : m.modules) whites.push_back(module.readings.white);
  return whites;
}

// Text names the first modules ("CABINET-MODULE"); --json has them all.
constexpr std::size_t kNamedInText = 12;

std::string IdsText(const std::vector<calibration::ModuleId>& ids) {
  std::string text;
  for (std::size_t i = 0; i < std::min(ids.size(), kNamedInText); ++i) {
    text += (i ? ", " : "") + std::to_string(ids[i].cabinet) + "-" + std::to_string(ids[i].module);
  }
  if (ids.size() > kNamedInText) text += Line(" and ", ids.size() - kNamedInText, " more");
  return text;
}

void AddNoise(CLI::App& job, double& noise, std::uint64_t& seed) {
  job.add_option("--noise", noise, "instrument noise, times the default (0.2 % of Y, 0.0003 in x and y); 0: exact")
      ->default_val(noise)
      ->check(FiniteIn(0, kMaxNoise, false));
  job.add_option("--seed", seed, "seed of the instrument noise")->default_val(seed);
}

}  // namespace

void RestoreJob::Arguments(CLI::App& job, Options& options) {
  options.file = backup::FilePath();
  job.add_option("--from", options.file, "the backup file to restore")->type_name("FILE")->default_val(options.file);
  job.add_flag("--include-zero-blocks", options.includeZeroBlocks,
               "also write cabinets whose block holds only zero gains (which turns them dark)");
  AddOrder(job, options.oneAtATime);
}

RestoreJob::Plan RestoreJob::Check(const Options& options) {
  return {backup::ZeroBlocks(*ReadBackupFile(options.file))};
}

std::string RestoreJob::Loss(const Options& options, const Plan& checked) {
  std::string loss = "overwrites the module gains of all " + std::to_string(backup::kCabinets) +
                     " cabinets with the backup in " + options.file +
                     " where they differ (only those gain pages are written; " + MostHardwareTime(options.oneAtATime) +
                     ")";
  if (!checked.zeroBlocks.empty() && options.includeZeroBlocks) {
    loss += ", and turns those of cabinets " + Ranges(checked.zeroBlocks) +
            " that answer dark (their blocks hold only zero gains)";
  }
  return loss;
}

void RestoreJob::Run(Session& session, const Options& options, const Plan& checked, Result& result) {
  result = nlohmann::json::object();
  const auto wanted = ReadBackupFile(options.file);
  LumitrimPort& port = session.lumitrim();
  const std::vector<PageWrite> plan =
      lumitrim::PagesThatDiffer(lumitrim::ReadWallGains(port, backup::kCabinets), BackupGains(*wanted));
  RequireAnswering(port, plan);
  result["zeroBlocksWritten"] = DarkCabinets(options, checked, plan);
  result["file"] = options.file;
  result["cabinets"] = backup::kCabinets;
  WritePlan(session, options.oneAtATime, plan, "restore",
            "Run the restore again: it writes only the pages that still differ", result);
}

Lines RestoreJob::Told(const Result& result) {
  const auto cabinets = result["cabinetsWritten"].get<std::vector<int>>();
  if (cabinets.empty()) {
    return {Line("the module gains of all ", result["cabinets"], " cabinets already match ",
                 result["file"].get<std::string>(), "; nothing written")};
  }
  Lines lines{Line("restored from ", result["file"].get<std::string>(), ": ", result["pagesWritten"],
                   " gain pages that differed, in ", Named("cabinet", cabinets), " ", result["order"].get<std::string>(),
                   " (", StatedTime(result), "), applied and read back")};
  const auto zero = result["zeroBlocksWritten"].get<std::vector<int>>();
  if (!zero.empty()) lines.push_back("all gains 0 written to " + Named("cabinet", zero));
  return lines;
}

void MeasureJob::Arguments(CLI::App& job, Options& options) {
  job.add_option("--output,-o", options.file, "the measurement file (CSV) to write")
      ->type_name("FILE")
      ->default_val(options.file);
  AddNoise(job, options.noise, options.seed);
}

MeasureJob::Result MeasureJob::Run(Session& session, const Options& options, const Plan&) {
  RequireColorimeter(session);
  const int cabinets = WallCabinets(session.lumitrim());
  const auto readings = simulation::Measure(cabinets, options.noise, options.seed);
  if (const std::string error = measurements::WriteMeasurementCsv(options.file, readings); !error.empty()) {
    throw Failure(error);
  }
  return {options, cabinets, static_cast<int>(readings.modules.size())};
}

nlohmann::json MeasureJob::Json(const Result& result) {
  const Options& taken = result.taken;
  return {{"file", taken.file},
          {"cabinets", result.cabinets},
          {"modules", result.modules},
          {"noise", taken.noise},
          {"seed", taken.seed}};
}

Lines MeasureJob::Told(const Result& result) {
  return {Line("measured white, red, green and blue of ", result.modules, " modules in ", result.cabinets,
               " cabinets into ", result.taken.file, result.taken.noise == 0 ? " (exact instrument)" : "")};
}

void CalibrateJob::Arguments(CLI::App& job, Options& c) {
  job.add_option("--measurements", c.measurements, "an instrument's measurement file (CSV or CGATS) instead of measuring")
      ->type_name("FILE");
  job.add_flag("--dry-run", c.dryRun, "solve and report, write nothing");
  job.add_option("--white", c.white,
                 "target white: chromaticity x,y, a colour temperature (6500K) or a daylight illuminant (D65) "
                 "(default: the wall's median white)")
      ->type_name("X,Y|K|D");
  job.add_option("--luminance", c.luminance, "target luminance in cd/m² (default: the highest every module reaches)")
      ->check(FiniteIn(0, kMaxLuminance, true));
  job.add_option("--clip", c.clipPercent, "let the dimmest percent of the modules fall short")
      ->check(FiniteIn(0, kMaxClipPercent, false));
  job.add_option("--tolerance-luminance", c.luminanceTolerance, "pass: within ± this percent of the target")
      ->default_val(c.luminanceTolerance)
      ->check(FiniteIn(0, kMaxLuminanceTolerance, true));
  job.add_option("--tolerance-duv", c.deltaUvTolerance, "pass: within this Δu'v' of the target")
      ->default_val(c.deltaUvTolerance)
      ->check(FiniteIn(0, kMaxDeltaUvTolerance, true));
  job.add_option("--tolerance-step", c.stepTolerance, "pass: no luminance step above this percent between modules that touch")
      ->default_val(c.stepTolerance)
      ->check(FiniteIn(0, kMaxLuminanceTolerance, true));
  job.add_option("--report", c.reportFolder,
                 "folder for the reports, each in a dated folder inside, the last also in latest (default: "
                 "calibration-report; a dry run writes its predicted report only when given)")
      ->type_name("FOLDER");
  job.add_option("--width", c.columns, "cabinets per row of the wall, as picture wall draws it (default: the layout kept "
                 "by 'wallctl layout' or 'sim reset --width', else 12)")
      ->check(InRange(1, kMaxLayoutColumns));
  AddNoise(job, c.noise, c.seed);
  AddOrder(job, c.oneAtATime);
}

NoPlan CalibrateJob::Check(const Options& c) {
  std::string whiteError;
  if (!c.white.empty() && !calibration::ParseWhite(c.white, &whiteError)) throw JobError(ExitCode::Usage, whiteError);
  if (!c.measurements.empty() && !platform::FileExists(c.measurements)) {
    throw Failure("there is no measurement file " + c.measurements);
  }
  return {};
}

std::string CalibrateJob::Loss(const Options& c, const Plan&) {
  return "stores new gains in the modules of the wall's cabinets (only the gain pages that change; " +
         MostHardwareTime(c.oneAtATime) + "); the present gains are kept in a dated backup first";
}

void CalibrateJob::Run(Session& session, const Options& c, const Plan&, Result& result) {
  result = nlohmann::json::object();
  LumitrimPort& port = session.lumitrim();
  const int cabinets = WallCabinets(port);
  const bool simulated = session.options().bridge == BridgeKind::Simulated;
  if (c.measurements.empty()) RequireColorimeter(session);

  measurements::Measurements before;
  if (!c.measurements.empty()) {
    measurements::MeasurementRead read = measurements::ReadMeasurementFile(c.measurements, {cabinets});
    if (!read.ok()) throw Failure(read.error);
    before = std::move(read.measurements);
  } else {
    before = simulation::Measure(cabinets, c.noise, c.seed);
  }
  const WallModuleGains present = lumitrim::ReadWallGains(port, cabinets);

  calibration::SolverOptions options;
  if (!c.white.empty()) options.white = calibration::ParseWhite(c.white, nullptr);
  if (c.luminance > 0) options.luminance = c.luminance;
  options.clipPercent = c.clipPercent;
  options.tolerances = {c.luminanceTolerance, c.deltaUvTolerance, c.stepTolerance};
  const calibration::Solution solution = calibration::Solve(SolverInputs(before, present), options);
  if (!solution.ok()) throw Failure("the measurements cannot be solved: " + solution.error);

  WallModuleGains wanted = present;
  std::vector<calibration::Xyz> predicted;
  for (const calibration::ModuleResult& m : solution.modules) {
    wanted[static_cast<std::size_t>(m.id.cabinet)][static_cast<std::size_t>(m.id.module)] = m.gains;
    predicted.push_back(m.predicted);
  }
  const std::vector<PageWrite> plan = lumitrim::PagesThatDiffer(present, wanted);
  RequireAnswering(port, plan);

  const calibration::Target& t = solution.target;
  result["cabinets"] = cabinets;
  result["measurements"] = c.measurements.empty() ? std::string("instrument on the simulated wall") : c.measurements;
  if (c.measurements.empty()) result["instrument"] = {{"noise", c.noise}, {"seed", c.seed}};
  result["target"] = {{"x", t.white.x}, {"y", t.white.y}, {"luminance", t.luminance},
                      {"reachableLuminance", t.reachableLuminance}};
  nlohmann::json shortfall = nlohmann::json::array();
  for (const auto& id : solution.shortfall) shortfall.push_back({{"cabinet", id.cabinet}, {"module", id.module}});
  result["shortfall"] = shortfall;
  result["dryRun"] = c.dryRun;
  result["pagesToWrite"] = plan.size();
  StateSchedule(lumitrim::ScheduleOf(plan, OrderOf(c.oneAtATime), RegisterWriteMs(session)), OrderOf(c.oneAtATime),
                result);

  CalibrationFigures figures{cabinets, LayoutColumns(session, c.columns), t, options.tolerances,
                             {"measured", Whites(before), present}, {"predicted", predicted, wanted},
                             solution.shortfall};
  // Every figure of the plan is worked out before the first write.
  result["figures"] = FiguresJson(figures);
  if (!c.dryRun) {
    const std::string kept = KeepBackup(port);
    result["backup"] = kept;
    WritePlan(session, c.oneAtATime, plan, "calibration", "'wallctl restore --from " + kept + "' brings back the gains before it",
              result);
    if (simulated) {
      // A fresh draw of the instrument's noise for the second look.
      const measurements::Measurements after = simulation::Measure(cabinets, c.noise, c.seed + 1);
      figures.after = {"measured", Whites(after), wanted};
      result["figures"] = FiguresJson(figures);
    }
  }
  result["pass"] = result["figures"]["pass"];
  const std::string reportFolder = ReportFolderFor(c.reportFolder, c.dryRun);
  if (c.dryRun && !reportFolder.empty()) {
    result["files"] = WriteReportFiles(figures, ReportSummary(result, Told(result)), reportFolder);
  }
  if (!c.dryRun) {
    // The report describes what the wall keeps: written once the simulated
    // wall's state holds the new gains, never for gains a killed run lost.
    session.afterWallKept([figures, &result, folder = reportFolder] {
      const nlohmann::json summary = ReportSummary(result, Told(result));
      try {
        result["files"] = WriteReportFiles(figures, summary, folder);
      } catch (const JobError& error) {
        throw Failure(Line("the new gains are written and kept (the gains before in ",
                           result["backup"].get<std::string>(), "), but the report is not: ", error.what()));
      }
    });
  }
}

Lines CalibrateJob::Told(const Result& result) {
  const auto& t = result["target"];
  std::ostringstream target;
  target.precision(4);
  target << std::fixed << "target white x " << t["x"].get<double>() << ", y " << t["y"].get<double>() << " at ";
  target.precision(1);
  target << t["luminance"].get<double>() << " cd/m² (the highest every module reaches: "
         << t["reachableLuminance"].get<double>() << ")";
  Lines lines{Line("calibration of ", result["cabinets"], " cabinets from ", result["measurements"].get<std::string>()),
              target.str()};
  std::vector<calibration::ModuleId> shortfall;
  for (const auto& id : result["shortfall"]) shortfall.push_back({id["cabinet"], id["module"]});
  if (!shortfall.empty()) lines.push_back(Line("modules that fall short of the target: ", IdsText(shortfall)));
  if (result["dryRun"].get<bool>()) {
    lines.push_back(Line("dry run: ", result["pagesToWrite"], " gain pages would change (", StatedTime(result),
                         "); nothing written"));
  } else if (result.contains("pagesWritten")) {
    lines.push_back(Line("wrote ", result["pagesWritten"], " gain pages that changed, in ",
                         Counted(result["cabinetsWritten"].size(), "cabinet"), " ", result["order"].get<std::string>(), " (",
                         StatedTime(result), "), applied and read back"));
    lines.push_back("the gains before are kept in " + result["backup"].get<std::string>() +
                    " (undo: wallctl restore --from FILE)");
  }
  if (result.contains("figures")) {
    for (std::string& line : FiguresLines(result["figures"])) lines.push_back(std::move(line));
  }
  if (result.contains("files")) lines.push_back("report: " + result["files"]["html"].get<std::string>());
  return lines;
}

}  // namespace wallctl
