// The page-by-page jobs: measure the wall, calibrate it, and restore a
// backup by writing only the gain pages that differ.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "calibration/ModuleSelection.h"
#include "calibration/Plausibility.h"
#include "calibration/files/MeasurementFile.h"
#include "formats/BackupFile.h"
#include "lumitrim/PagePlan.h"
#include "lumitrim/ProcedureWaits.h"
#include "platform/Files.h"
#include "platform/Interrupt.h"
#include "tools/wallctl/CalibrationArguments.h"
#include "tools/wallctl/CalibrationRecord.h"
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
// A factor on the instrument's default noise, not a percentage: at 100 the 0.2 % of Y becomes 20
// %, and the 0.0003 in x and y becomes 0.03.
constexpr double kMaxNoise = 100;
// A percentage of the modules: at the limit, half of them may fall short of the target luminance.
constexpr double kMaxClipPercent = 50;
// Past this the mean gains nothing an engineer would wait for: 64 readings
// bring the noise to an eighth.
constexpr int kMaxRepeat = 64;
// Cabinets 0 .. count - 1.
std::vector<int> FirstCabinets(int count) {
  std::vector<int> ids;
  for (int id = 0; id < count; ++id) ids.push_back(id);
  return ids;
}

// The cabinets a job reads and those of them that do not answer, left out.
struct CabinetsToRead {
  // Both lists keep the order of the cabinets asked for. CabinetsToCalibrateOf takes back() as the
  // highest id and looks cabinets up with binary_search, so that order has to be ascending.
  std::vector<int> answering;
  std::vector<int> silent;
};

// The cabinets asked for (`list`, cabinets only), or the whole wall: 0 up to
// the highest that answers. The backup and the record keep 96 cabinets, so
// a wall past them is taken only in a part within them.
CabinetsToRead ChooseCabinets(const LumitrimPort& port, const std::string& list) {
  std::string error;
  // The limit passed is the highest id, not the count: 95 for 96 cabinets. An empty list parses to
  // no cabinets, which the code below takes as the whole wall.
  const std::optional<calibration::ModuleSelection> chosen =
      calibration::ParseModuleSelection(list, backup::kCabinets - 1, true, &error);
  if (!chosen) throw JobError(ExitCode::Usage, "--cabinets: " + error);
  std::vector<int> asked = chosen->cabinets;
  if (asked.empty()) {
    // Asks past the backup's 96 cabinets up to the highest possible id, so that a larger wall is
    // refused by name instead of being cut off at cabinet 95 unnoticed.
    const std::vector<int> all = AnsweringCabinets(port, lumitrim::kMaxCabinetId + 1);
    if (all.empty()) throw JobError(ExitCode::NoConnection, "no cabinet answers at its address");
    if (all.back() >= backup::kCabinets) {
      throw JobError(ExitCode::Usage,
                     Line("the wall has cabinets up to ", all.back(), ", past the ", backup::kCabinets,
                          " cabinets (0-", backup::kCabinets - 1,
                          ") that a backup holds; give --cabinets within them, e.g. --cabinets 0-",
                          backup::kCabinets - 1));
    }
    // The range is closed up to the highest that answers, so a gap is not lost: if 0-4 and 6-11
    // answer, 0-11 are asked for and cabinet 5 ends up in silent.
    asked = FirstCabinets(all.back() + 1);
  }
  CabinetsToRead cabinets;
  for (const int id : asked) (CabinetAnswers(port, id) ? cabinets.answering : cabinets.silent).push_back(id);
  // Some silent cabinets are accepted and reported, but none answering ends the job. Callers can
  // therefore use answering.back() without a test of their own.
  if (cabinets.answering.empty()) {
    throw JobError(ExitCode::NoConnection, "none of cabinets " + Ranges(asked) + " answers at its address");
  }
  return cabinets;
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
  // Runs between planning and writing in both restore and calibrate. A plan without pages names no
  // cabinet and passes, so a wall that already matches is not refused for a silent cabinet.
  for (const int cabinet : lumitrim::CabinetsOf(plan)) RequireCabinet(port, cabinet);
}

// A register write on the bus: one transfer of a word.
double RegisterWriteMs(const simulation::BridgeTiming& timing) {
  return formats::BusMs(1, formats::bus::kWordWriteBytes, timing);
}

// The simulated wall's timing, or a hardware bridge's.
double RegisterWriteMs(const Session& session) {
  // Makes the stated schedule fit the bridge in use: the simulated wall has a timing of its own,
  // and the other bridges share the default one.
  const bool simulated = session.options().bridge == BridgeKind::Simulated;
  return RegisterWriteMs(simulated ? simulation::WallTiming() : simulation::BridgeTiming{});
}

WriteOrder OrderOf(bool oneAtATime) { return oneAtATime ? WriteOrder::OneAtATime : WriteOrder::SideBySide; }

void AddOrder(CLI::App& job, bool& oneAtATime) {
  // CLI11 keeps a reference to the variable and sets it while parsing, so the options a job passes
  // here must still exist at that time. Restore and calibrate share this flag and its wording.
  job.add_flag("--one-at-a-time", oneAtATime,
               "write one cabinet after another instead of side by side (for hardware that proves to want it)");
}

// Every gain page of every backup cabinet: the most a restore or a
// calibration writes.
lumitrim::PagePlan WholeWallPlan() {
  // These are not gains to write: a wall left at its defaults is compared with one filled with 1,
  // so that each module differs and PagesThatDiffer returns the full set. The plan is scheduled by
  // MostHardwareTime and never written.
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
  // The empty braces are a default BridgeTiming, so this bound is the hardware's even when the job
  // runs on the simulated wall. PlannedWrite, in contrast, takes the timing of the session's
  // bridge.
  const lumitrim::PlanSchedule most = lumitrim::ScheduleOf(WholeWallPlan(), OrderOf(oneAtATime), RegisterWriteMs({}));
  return "at most " + HardwareTime(most.lengthMs, most.busMs, most.waitsMs);
}

// A plan's schedule in the order asked, before its write begins.
PagePlanWrite PlannedWrite(const Session& session, bool oneAtATime, const lumitrim::PagePlan& plan) {
  // The last field, written, stays empty until WritePlan fills it. StandingOf and PutWrite read
  // that emptiness as a write that has not begun, which is also how a dry run ends.
  const WriteOrder order = OrderOf(oneAtATime);
  return {static_cast<int>(plan.size()), lumitrim::CabinetsOf(plan), order,
          lumitrim::ScheduleOf(plan, order, RegisterWriteMs(session)), std::nullopt};
}

std::string StatedTime(const PagePlanWrite& write) {
  return HardwareTime(write.schedule.lengthMs, write.schedule.busMs, write.schedule.waitsMs);
}

// These words go both into the "order" field of the JSON and into the lines told to the user, so a
// change here changes both.
std::string OrderName(WriteOrder order) { return order == WriteOrder::SideBySide ? "side by side" : "one at a time"; }

// The cabinets of a plan by what the wall holds of them: written and
// applied, some gain pages stored (shown once their ApplyChanges is
// pulsed), or not reached; before the write begins, none reached.
struct WriteStanding {
  // Counts the pages of applied cabinets and of those stored in part alike, so it can be above
  // zero while applied is still empty.
  int pagesStored = 0;
  std::vector<int> applied;
  std::vector<lumitrim::CabinetWritten> inPart;
  std::vector<int> notReached;
};

WriteStanding StandingOf(const PagePlanWrite& write) {
  // Without a write result, the planned cabinets are all the standing there is, and they count as
  // not reached.
  if (!write.written) return {0, {}, {}, write.cabinets};
  WriteStanding standing;
  for (const lumitrim::CabinetWritten& cabinet : write.written->cabinets) {
    standing.pagesStored += static_cast<int>(cabinet.pagesStored.size());
    // The order of the tests sorts the cases. Applied wins; of the rest, a cabinet with no page
    // stored was not reached, and one with pages stored was left in part. Cabinet 4 with two pages
    // stored and no apply therefore goes to inPart.
    if (cabinet.applied) {
      standing.applied.push_back(cabinet.cabinet);
    } else if (cabinet.pagesStored.empty()) {
      standing.notReached.push_back(cabinet.cabinet);
    } else {
      standing.inPart.push_back(cabinet);
    }
  }
  return standing;
}

// What a stop leaves, in words, of a plan over `covered` cabinets; `undo`
// says how to finish or undo it.
std::string PlanHowFar(const std::string& label, const PagePlanWrite& write, std::size_t covered,
                       const std::string& undo) {
  // An empty list is spelled "none", so that the sentence below stays complete when, for example,
  // the stop came before the first cabinet was applied.
  const auto listed = [](const std::vector<int>& ids) { return ids.empty() ? std::string("none") : Ranges(ids); };
  const WriteStanding standing = StandingOf(write);
  std::string inPart;
  for (const lumitrim::CabinetWritten& cabinet : standing.inPart) {
    inPart += Line(inPart.empty() ? "" : ", ", "cabinet ", cabinet.cabinet, " (gain pages ",
                   listed(cabinet.pagesStored), ")");
  }
  // The remark on the other cabinets depends on the plan being smaller than what the job covers. A
  // restore covers 96: with 3 cabinets in the plan the remark is added, with 96 it is left out.
  return Line("the ", label, " stopped after the gain page each cabinet in flight was storing, with ",
              standing.pagesStored, " of ", write.pages, " gain pages stored. Written and applied: ",
              listed(standing.applied), "; stored in part, not applied: ", inPart.empty() ? "none" : inPart,
              "; not written: ", listed(standing.notReached),
              write.cabinets.size() < covered ? "; the other cabinets needed no change. " : ". ", undo);
}

// The plan's schedule, and once its write has begun what the wall holds of
// it: the same fields whether it finished or was stopped.
void PutWrite(const PagePlanWrite& write, nlohmann::json& json) {
  // The budget and the order are put in before the test for a write, so a dry run reports them
  // too. The fields after the return are absent, not zero, when no write began.
  json["budgetMs"] = write.schedule.lengthMs;
  json["budgetBusMs"] = write.schedule.busMs;
  json["budgetWaitMs"] = write.schedule.waitsMs;
  json["order"] = OrderName(write.order);
  if (!write.written) return;
  const WriteStanding standing = StandingOf(write);
  // Pages stored and cabinets applied are counted separately: after a stop, pagesWritten can
  // include pages of cabinets that are listed in cabinetsWrittenInPart and not in cabinetsWritten.
  json["pagesWritten"] = standing.pagesStored;
  json["cabinetsWritten"] = standing.applied;
  nlohmann::json inPart = nlohmann::json::array();
  for (const lumitrim::CabinetWritten& c : standing.inPart) inPart.push_back({{"cabinet", c.cabinet}, {"pages", c.pagesStored}});
  json["cabinetsWrittenInPart"] = inPart;
  json["cabinetsNotReached"] = standing.notReached;
  // The interrupted field appears only after a stop and is then true; a finished write has no such
  // field. With it comes the state of each cabinet, page by page.
  if (write.written->stopped) {
    nlohmann::json reached = nlohmann::json::array();
    for (const lumitrim::CabinetWritten& c : write.written->cabinets) {
      reached.push_back({{"cabinet", c.cabinet}, {"pagesStored", c.pagesStored}, {"applied", c.applied}});
    }
    json["interrupted"] = true;
    json["cabinetsReached"] = reached;
  }
  // Like the stop's fields, this list is left out when it would be empty, so its presence alone
  // means that some page read back otherwise.
  if (!write.written->mismatches.empty()) {
    nlohmann::json list = nlohmann::json::array();
    for (const PageMismatch& m : write.written->mismatches) {
      list.push_back({{"cabinet", m.wanted.cabinet}, {"page", m.wanted.page}});
    }
    json["pagesNotVerified"] = list;
  }
}

// Writes the plan in the order planned, under a progress bar of its
// schedule. Asked to end, every cabinet in flight finishes the page it is
// storing, and the write stops with what each cabinet holds.
void WritePlan(Session& session, const lumitrim::PagePlan& plan, const std::string& label, PagePlanWrite& write) {
  // The bar lasts as long as this object, so it ends when the function returns or throws. Its
  // length is the planned schedule, which must therefore be in write before this is called.
  ProgressScope bar(session.waits(), label, write.schedule.lengthMs, true);
  // Between the two calls the write handles a request to end by itself: it polls Interrupted and
  // returns a result marked stopped. That result is what PlanHowFar and the calibration record
  // describe.
  session.stopsItself(true);
  write.written = lumitrim::WritePlan(session.lumitrim(), plan, write.order, &platform::Interrupted);
  session.stopsItself(false);
}

// A write stopped part way ends the job with what it wrote; a page that
// read back otherwise fails it.
void JudgeWrite(const PagePlanWrite& write, const std::string& label, std::size_t covered, const std::string& undo) {
  // WritePlan must have run, since written is dereferenced without a test. The stop is judged
  // before the mismatches, so an interrupted write ends with the interruption's exit code even
  // when a page also read back otherwise.
  if (write.written->stopped) {
    throw JobError(InterruptedExitCode(), "interrupted: " + PlanHowFar(label, write, covered, undo));
  }
  const std::vector<PageMismatch>& mismatches = write.written->mismatches;
  if (!mismatches.empty()) {
    const PageMismatch& first = mismatches.front();
    // The message gives the number of such pages and names the first; PutWrite lists them all
    // under pagesNotVerified.
    throw Failure(Line(mismatches.size(), " written gain pages read back otherwise, the first cabinet ",
                       first.wanted.cabinet, " page ", first.wanted.page));
  }
}

// The cabinets the plan would turn dark: their backup block holds only
// zeros, as it does for a cabinet that did not answer when the backup was
// taken. Refused unless asked for, before anything is written.
std::vector<int> DarkCabinets(const RestoreJob::Options& options, const RestoreJob::Plan& checked,
                              const std::vector<PageWrite>& plan) {
  // Looks only at cabinets in the plan. A cabinet with a zero block that already holds zero gains
  // has no page that differs, so it neither stops the restore nor counts as turned dark.
  std::vector<int> dark;
  for (const int cabinet : lumitrim::CabinetsOf(plan)) {
    // The bisection needs zeroBlocks in ascending order, as RestoreJob::Check takes it from the
    // backup.
    if (std::binary_search(checked.zeroBlocks.begin(), checked.zeroBlocks.end(), cabinet)) dark.push_back(cabinet);
  }
  if (!dark.empty() && !options.includeZeroBlocks) {
    throw Failure("refused: the backup " + options.file + " holds only zero gains for cabinets " + Ranges(dark) +
                  " (they did not answer when it was taken); restoring them would turn them dark. Nothing was "
                  "written; --include-zero-blocks writes them too");
  }
  // Not empty here means that --include-zero-blocks was given. Run keeps the list in its result,
  // so that the report names the cabinets written with zeros.
  return dark;
}

// Copies the backup's cabinets in order into the form that PagesThatDiffer takes, so the index
// remains the cabinet number.
WallModuleGains BackupGains(const backup::WallGains& wall) { return {wall.begin(), wall.end()}; }

// The local time now in the form given.
std::string LocalTimeText(const char* format) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  // Room for 31 characters and the terminator; the longer format in use gives 19, as in
  // "2026-12-24 17:35:01". A format that may exceed this needs a larger buffer, because strftime
  // leaves the contents unspecified when the text does not fit.
  char text[32];
  std::strftime(text, sizeof text, format, std::localtime(&now));
  return text;
}

// "FOLDER\before-calibration-2026-12-24-173501.txt" on Windows, or
// "...-173501-2.txt" when a run on another wall took that name in the same
// second: each run's name is created by it alone, so that no run writes over
// another's gains before, nor points its undo at them.
std::string ClaimDatedBackupPath(const std::string& folder) {
  const std::string base = platform::JoinPath(folder, kDatedBackupPrefix) + LocalTimeText("%Y-%m-%d-%H%M%S");
  std::string path = base + kDatedBackupSuffix;
  // The first try has no number. Each name found taken leads to the next, -2, then -3, and the
  // loop ends when a name is created or cannot be.
  for (int n = 2;; ++n) {
    std::string reason;
    // Claiming creates the file, so finding a name free and taking it are one step. A test for
    // existence followed by a write would let two runs choose the same name.
    const platform::NameClaim claim = platform::ClaimNewFile(path, &reason);
    if (claim == platform::NameClaim::Created) return path;
    // A failure is not a taken name: another number would not help when, for instance, the folder
    // cannot be written, so the job stops before the wall is touched.
    if (claim == platform::NameClaim::Failed) {
      throw Failure("the backup " + path + " cannot be made: " + reason + "; nothing was written to the wall");
    }
    path = base + "-" + std::to_string(n) + kDatedBackupSuffix;
  }
}

// Keeps the gains of all backup cabinets, as the flash backup does.
std::string KeepBackup(LumitrimPort& port, const std::string& folder) {
  // The folder has to exist before a name can be claimed in it. The name is claimed before the
  // wall is read, so a folder that cannot be used is found out before that long read.
  platform::CreateFolder(folder);
  const std::string path = ClaimDatedBackupPath(folder);
  // Reads all 96 cabinets, not just those being calibrated, because the file has a block for each.
  // A later restore from it can then be compared with the whole wall.
  const WallModuleGains wall = lumitrim::ReadWallGains(port, backup::kCabinets);
  const bool written = backup::Write(path, [&wall](int cabinet) { return wall[static_cast<size_t>(cabinet)]; });
  if (!written) {
    // The claimed name already exists as a file. Left behind, it would be the newest dated backup,
    // which --from latest would then choose although its contents are incomplete.
    std::remove(path.c_str());
    throw Failure("the backup " + path + " cannot be written; nothing was written to the wall");
  }
  return path;
}

// The whites of the wall's modules (cabinet * 24 + module) as the readings
// give them; none for the modules of cabinets left out.
std::vector<calibration::Xyz> Whites(const measurements::Measurements& m, int cabinets) {
  // Sized by cabinets, not by readings, so each module has a fixed place: cabinet 2 module 5 is at
  // 2 * 24 + 5 = 53. Places without a reading keep a default Xyz, and every module's cabinet must
  // be below the count given.
  std::vector<calibration::Xyz> whites(static_cast<std::size_t>(cabinets * formats::kModulesPerCabinet));
  for (const auto& module : m.modules) {
    whites[static_cast<std::size_t>(module.id.cabinet * formats::kModulesPerCabinet + module.id.module)] =
        module.readings.white;
  }
  return whites;
}

formats::ModuleGains& GainsOf(WallModuleGains& wall, calibration::ModuleId id) {
  // Returns a reference so that callers can assign through it. The id is not checked against the
  // size, so the wall must already hold that cabinet.
  return wall[static_cast<std::size_t>(id.cabinet)][static_cast<std::size_t>(id.module)];
}

// The cabinets a calibration covers (as measure chooses them), and the wall
// the readings must cover: cabinets 0 up to the last of them, the others
// left out.
struct CabinetsToCalibrate {
  // Its cabinetCount is one past the highest cabinet chosen, and its leftOut names those below it
  // that need no readings, whatever the reason.
  measurements::Wall wall;
  std::vector<int> calibrated;
  // Left out merely because --cabinets did not name them. Silent cabinets and those excluded whole
  // are not repeated here, so that each is reported for one reason.
  std::vector<int> notAsked;
  std::vector<int> silent;
};

CabinetsToCalibrate CabinetsToCalibrateOf(const LumitrimPort& port, const std::string& list,
                                          const calibration::ModuleSelection& exclude) {
  CabinetsToRead chosen = ChooseCabinets(port, list);
  // Worked out before the excluded cabinets are removed, so that the wall keeps its extent: with
  // 0-3 answering and 7 silent, end is 8. The answering list cannot be empty here, because
  // ChooseCabinets throws in that case; the silent one can.
  const int end = std::max(chosen.answering.back(), chosen.silent.empty() ? 0 : chosen.silent.back()) + 1;
  // A cabinet excluded whole is not read: its readings are not needed.
  std::erase_if(chosen.answering, [&exclude](int cabinet) { return exclude.HoldsCabinet(cabinet); });
  // ChooseCabinets made sure that a cabinet answers, but the removal just above can empty the list
  // again.
  if (chosen.answering.empty()) throw JobError(ExitCode::Usage, "--exclude leaves no cabinet to calibrate");
  CabinetsToCalibrate to{{end}, chosen.answering, {}, chosen.silent};
  // With --cabinets 2-4, cabinet 3 silent and 4 excluded, end is 5 and 2 is calibrated. Left out
  // are 0, 1, 3 and 4, of which 0 and 1 count as not asked for, 3 is already in silent, and 4 is
  // told as excluded.
  for (int cabinet = 0; cabinet < end; ++cabinet) {
    if (std::binary_search(chosen.answering.begin(), chosen.answering.end(), cabinet)) continue;
    to.wall.leftOut.push_back(cabinet);
    const bool silent = std::binary_search(chosen.silent.begin(), chosen.silent.end(), cabinet);
    if (!silent && !exclude.HoldsCabinet(cabinet)) to.notAsked.push_back(cabinet);
  }
  return to;
}

// The gains each module's readings were taken at: the file's own, else
// those of the backup --taken-at names, else the wall's present gains. A
// file without gains that this wall's record shows applied was taken at
// the gains before that calibration, not at the present ones: refused.
WallModuleGains TakenAtGains(const CalibrateJob::Options& c, const measurements::Measurements& m,
                             const WallModuleGains& present, const std::vector<CalibrationEntry>& record,
                             const std::string& digest) {
  // The first module speaks for the whole file: if it carries gains, the loop below dereferences
  // those of each module. A file must therefore have them for all its modules or for none.
  const bool fileSays = !m.modules.empty() && m.modules.front().takenAt.has_value();
  if (fileSays && !c.takenAt.empty()) {
    throw JobError(ExitCode::Usage, c.measurements + " holds the gains its readings were taken at; --taken-at is for "
                                    "a file without them");
  }
  // Starts from the present gains and replaces those of the modules measured, so the result covers
  // the whole wall even when the file leaves cabinets out.
  WallModuleGains taken = present;
  if (fileSays) {
    for (const measurements::ModuleMeasurement& module : m.modules) GainsOf(taken, module.id) = *module.takenAt;
  } else if (!c.takenAt.empty()) {
    const WallModuleGains backedUp = BackupGains(*ReadBackupFile(c.takenAt));
    for (const measurements::ModuleMeasurement& module : m.modules) {
      GainsOf(taken, module.id) = backedUp[static_cast<std::size_t>(module.id.cabinet)][static_cast<std::size_t>(module.id.module)];
    }
  } else if (!digest.empty()) {
    // Readings are recognised by the file's digest, not by its name. The record runs from the
    // oldest entry to the newest, so for a file applied more than once the backup named is the one
    // made before its first use. Giving --taken-at skips this test, as it answers the question.
    for (const CalibrationEntry& entry : record) {
      if (entry.measurementDigest != digest) continue;
      throw Failure("refused: " + c.measurements + " was applied to this wall by the calibration of " + entry.date +
                    ", so its readings were taken at the gains before it, not at the present ones. Measure the wall "
                    "again, or name the gains they were taken at with --taken-at (that calibration's backup: " +
                    entry.backup + "). Nothing was written");
    }
  }
  return taken;
}

// Readings no real module gives stop the job, each module named with its
// reason, unless --exclude leaves it out.
void RefuseImplausible(const std::vector<calibration::ModuleInput>& inputs) {
  // Expects inputs from which the excluded modules are already gone; that is what lets a second
  // run with the suggested --exclude get past this point.
  const std::vector<calibration::Refusal> refused = calibration::ImplausibleModules(inputs);
  if (refused.empty()) return;
  std::string named;
  std::string exclude;
  // Builds two texts at once: the reasons, each led by "; " because they continue the message, and
  // a list such as 3:7,3:8 that can be given to --exclude as it stands.
  for (const calibration::Refusal& r : refused) {
    named += Line("; cabinet ", r.id.cabinet, " module ", r.id.module, ": ", r.reason);
    exclude += Line(exclude.empty() ? "" : ",", r.id.cabinet, ":", r.id.module);
  }
  throw Failure(Line("refused: the readings of ", refused.size(), " modules are not those of a real module", named,
                     ". Nothing was written; measure them again, or leave them out with --exclude ", exclude));
}

// Where readings without a file come from.
constexpr const char* kSimulatedInstrument = "instrument on the simulated wall";

// "target white x 0.3127, y 0.3290 at 832.3 cd/m²"
std::string TargetText(const calibration::Target& t) {
  std::ostringstream text;
  // A stream keeps its precision until it is set again, so the luminance needs its own
  // setprecision or it would show four decimals as well. The fixed notation carries over.
  text << std::fixed << std::setprecision(4) << "target white x " << t.white.x << ", y " << t.white.y << " at "
       << std::setprecision(1) << t.luminance << " cd/m²";
  return text.str();
}

std::string OneDecimal(double value) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(1) << value;
  return text.str();
}

// "target white x 0.3127, y 0.3290 at 832.3 cd/m², kept from the
// calibration of 2027-01-02 15:04:05"
std::string SolvedTargetText(const CalibrateJob::Solved& solved) {
  const std::string target = TargetText(solved.target);
  // An empty targetKeptFrom means that the target was given or solved in this run, so there is no
  // earlier calibration to name.
  return solved.targetKeptFrom.empty() ? target : target + ", kept from the calibration of " + solved.targetKeptFrom;
}

// Every calibration that wrote is added to the wall's record, completed or
// stopped part way; what went wrong when it cannot be, else nothing.
std::string RecordCalibration(const std::string& record, const CalibrateJob::Options& c,
                              const CalibrateJob::Result& result) {
  const calibration::Target& t = result.solved.target;
  // The write must have begun, since its result is dereferenced here. Run calls this straight
  // after WritePlan and before JudgeWrite, which throws for a stopped write and would keep it out
  // of the record.
  const lumitrim::PlanWriteResult& written = *result.write.written;
  // The values are matched to the fields by position, so they have to follow the order in
  // CalibrationEntry. The page count starts at 0 and is summed below; the last value is true only
  // if the write was not stopped and no page read back otherwise.
  CalibrationEntry entry{LocalTimeText("%Y-%m-%d %H:%M:%S"),
                         t.white.x, t.white.y, t.luminance,
                         c.luminanceTolerance, c.deltaUvTolerance,
                         result.solved.measurements, result.solved.measurementDigest, result.backup,
                         0, !written.stopped && written.mismatches.empty()};
  for (const lumitrim::CabinetWritten& cabinet : written.cabinets) {
    // Counts pages stored, not pages planned, so the entry of a stopped calibration tells how much
    // reached the wall.
    entry.pagesWritten += static_cast<int>(cabinet.pagesStored.size());
  }
  // By now the wall has its new gains, and an exception from here would hide how the write went.
  // The reason is returned as text instead, for Run to add to its own message.
  try {
    AddCalibrationEntry(record, entry);
  } catch (const std::exception& error) {
    return std::string("The calibration record is not written: ") + error.what();
  }
  return {};
}

// With --strict, figures after that fail their tolerances fail the job.
void RequirePass(const CalibrateJob::Options& c, const CalibrateJob::Result& result) {
  // A result without a verdict counts as passed: with --strict the job fails on a known failure,
  // not on a missing figure.
  if (!c.strict || result.pass.value_or(true)) return;
  // The figures after are predicted in a dry run and on hardware, and measured on the simulated
  // wall. The source printed in the message tells which of the two failed.
  const nlohmann::json& after = result.solved.figures["after"];
  throw JobError(ExitCode::OutOfTolerance,
                 Line("the wall is out of tolerance after the calibration (", after["source"].get<std::string>(),
                      "): luminance within ± ", c.luminanceTolerance, " % ",
                      after["luminancePass"].get<bool>() ? "passes" : "fails", ", Δu'v' within ", c.deltaUvTolerance,
                      " ", after["chromaticityPass"].get<bool>() ? "passes" : "fails"));
}

// Text names the first modules ("CABINET-MODULE"); --json has them all.
constexpr std::size_t kNamedInText = 12;

std::string IdsText(const std::vector<calibration::ModuleId>& ids) {
  std::string text;
  // With 15 modules, 12 are named and " and 3 more" follows; with exactly 12 nothing is added.
  for (std::size_t i = 0; i < std::min(ids.size(), kNamedInText); ++i) {
    text += (i ? ", " : "") + std::to_string(ids[i].cabinet) + "-" + std::to_string(ids[i].module);
  }
  if (ids.size() > kNamedInText) text += Line(" and ", ids.size() - kNamedInText, " more");
  return text;
}

// What keeps its gains: cabinets left out, modules excluded or near enough.
Lines LeftOutLines(const CalibrateJob::Solved& solved) {
  // Loss joins these lines with "; " into its question and Told gives each a line of its own, so
  // they carry no full stop at the end.
  Lines lines;
  if (!solved.silent.empty()) {
    lines.push_back(Named("cabinet", solved.silent) + (solved.silent.size() == 1 ? " does" : " do") +
                    " not answer, left out");
  }
  if (!solved.notAsked.empty()) lines.push_back(Named("cabinet", solved.notAsked) + " not asked for, left out");
  if (!solved.excluded.empty()) {
    lines.push_back(Line(Counted(solved.excluded.size(), "module"), " excluded, keeping their gains: ",
                         IdsText(solved.excluded)));
  }
  // These modules went through the solver and were found close enough, unlike the excluded ones
  // above, which never reach it.
  if (solved.keptModules > 0) {
    lines.push_back(Line(Counted(static_cast<std::size_t>(solved.keptModules), "module"),
                         " near enough to the target keep their gains (deadband)"));
  }
  return lines;
}

void AddNoise(CLI::App& job, double& noise, std::uint64_t& seed) {
  // The value already in the options becomes the default shown, so the default is kept in one
  // place, the job's Options. The lower bound is included because 0 has a meaning of its own, the
  // exact instrument.
  job.add_option("--noise", noise, "instrument noise, times the default (0.2 % of Y, 0.0003 in x and y); 0: exact")
      ->default_val(noise)
      ->check(FiniteIn(0, kMaxNoise, false));
  job.add_option("--seed", seed, "seed of the instrument noise")->default_val(seed);
}

void AddRepeat(CLI::App& job, int& repeat) {
  job.add_option("--repeat", repeat, "readings per pattern, averaged (the noise falls as 1/sqrt(N))")
      ->default_val(repeat)
      ->check(CLI::Range(1, kMaxRepeat));
}

}  // namespace

void RestoreJob::Arguments(CLI::App& job, Options& options) {
  // Must be set before the option is added, because default_val reads it for the help and for a
  // run without --from.
  options.file = backup::FilePath();
  job.add_option("--from", options.file,
                 std::string("the backup file to restore; ") + kLatestBackup +
                     ": the newest dated backup a calibration made (./latest for a file of that name)")
      ->type_name("FILE")
      ->default_val(options.file);
  job.add_option("--backup-dir", options.backupDir,
                 "the folder --from latest looks in (default: beside the wall's state file; on hardware "
                 "FlashDataFiles)")
      ->type_name("FOLDER");
  job.add_flag("--include-zero-blocks", options.includeZeroBlocks,
               "also write cabinets whose block holds only zero gains (which turns them dark)");
  AddOrder(job, options.oneAtATime);
}

void RestoreJob::Resolve(Options& options, const wallctl::Options& global) {
  // Puts a real path in place of the keyword, so that Check, the question and the result all use
  // and name the same file. It has to run before Check, which opens options.file as it stands. The
  // comparison is exact, so "./latest" remains an ordinary file name.
  if (options.file == kLatestBackup) {
    options.file = LatestBackup(BackupFolder(global, options.backupDir));
  } else if (!options.backupDir.empty()) {
    throw JobError(ExitCode::Usage, std::string("--backup-dir is where --from ") + kLatestBackup +
                                        " looks; without it --from names the backup file itself");
  }
}

RestoreJob::Plan RestoreJob::Check(const Options& options) {
  // Reads the file for its errors as much as for the result: a backup that cannot be read ends the
  // job before the wall is involved. The zero blocks found are used by Loss for its warning and by
  // DarkCabinets for its refusal.
  return {backup::ZeroBlocks(*ReadBackupFile(options.file))};
}

std::string RestoreJob::Loss(const Options& options, const Plan& checked) {
  // The question is put together without a session, so the pages that will differ are not known
  // yet. That is why it states a bound for the whole wall instead of this restore's own time.
  std::string loss = "overwrites the module gains of all " + std::to_string(backup::kCabinets) +
                     " cabinets with the backup in " + options.file +
                     " where they differ (only those gain pages are written; " + MostHardwareTime(options.oneAtATime) +
                     ")";
  // Mentioned only when the option asks for them. Without it no cabinet is turned dark, because
  // Run refuses such a plan in DarkCabinets.
  if (!checked.zeroBlocks.empty() && options.includeZeroBlocks) {
    loss += ", and turns those of cabinets " + Ranges(checked.zeroBlocks) +
            " that answer dark (their blocks hold only zero gains)";
  }
  return loss;
}

void RestoreJob::Run(Session& session, const Options& options, const Plan& checked, Result& result) {
  const auto wanted = ReadBackupFile(options.file);
  LumitrimPort& port = session.lumitrim();
  const lumitrim::PagePlan plan =
      lumitrim::PagesThatDiffer(lumitrim::ReadWallGains(port, backup::kCabinets), BackupGains(*wanted));
  // This test and the next must come before WritePlan: both look at the finished plan and throw
  // while the wall is still as it was.
  RequireAnswering(port, plan);
  result.zeroBlocksWritten = DarkCabinets(options, checked, plan);
  result.file = options.file;
  result.cabinets = backup::kCabinets;
  // The schedule is stored in result before the write, and WritePlan adds its outcome to the same
  // object. When JudgeWrite then throws, result already holds what the wall received.
  result.write = PlannedWrite(session, options.oneAtATime, plan);
  WritePlan(session, plan, "restore", result.write);
  // Repeating is enough to finish, because each run compares the wall with the file anew: pages
  // stored before the stop no longer differ and drop out of the plan.
  JudgeWrite(result.write, "restore", backup::kCabinets, "Run the restore again: it writes only the pages that still differ");
}

nlohmann::json RestoreJob::Json(const Result& result) {
  nlohmann::json json = {{"file", result.file}, {"cabinets", result.cabinets}, {"zeroBlocksWritten", result.zeroBlocksWritten}};
  PutWrite(result.write, json);
  return json;
}

Lines RestoreJob::Told(const Result& result) {
  const PagePlanWrite& write = result.write;
  // No cabinet in the plan means no page differed. WritePlan still ran, with nothing to do, so the
  // text is chosen by the plan and not by the write result.
  if (write.cabinets.empty()) {
    return {Line("the module gains of all ", result.cabinets, " cabinets already match ", result.file, "; nothing written")};
  }
  // The claim that the pages were applied and read back rests on JudgeWrite, which throws for a
  // stopped write and for a page that read back otherwise.
  Lines lines{Line("restored from ", result.file, ": ", write.pages, " gain pages that differed, in ",
                   Named("cabinet", write.cabinets), " ", OrderName(write.order), " (", StatedTime(write),
                   "), applied and read back")};
  if (!result.zeroBlocksWritten.empty()) lines.push_back("all gains 0 written to " + Named("cabinet", result.zeroBlocksWritten));
  return lines;
}

void MeasureJob::Arguments(CLI::App& job, Options& options) {
  job.add_option("--output,-o", options.file, "the measurement file (CSV) to write")
      ->type_name("FILE")
      ->default_val(options.file);
  AddNoise(job, options.noise, options.seed);
  AddRepeat(job, options.repeat);
  job.add_option("--cabinets", options.cabinets, "the cabinets to measure, e.g. 0-3,7 (default: the whole wall)")
      ->type_name("LIST");
  AddPictureOptions(job, options.pictures);
}

// The readings with the gains each module held while it was read, so that
// the file stays true whatever is written to the wall afterwards.
MeasureJob::Result MeasureJob::Run(Session& session, const Options& options, const Plan&) {
  RequireColorimeter(session);
  LumitrimPort& port = session.lumitrim();
  // Taking pictures replaces the measuring: the result has no modules and empty cabinet lists, and
  // its pictures field is set. Json and Told test that field first and ignore the others.
  if (!options.pictures.folder.empty()) {
    const int wall = WallCabinets(port);
    return {options, wall, 0, {}, {}, TakeWallPictures(session, options.pictures, wall)};
  }
  const CabinetsToRead cabinets = ChooseCabinets(port, options.cabinets);
  measurements::Measurements readings =
      simulation::Measure({cabinets.answering, options.noise, options.seed, options.repeat});
  // The gains the screens show while they are read: after a stopped write a
  // cabinet may hold pages it has not taken up yet.
  const WallModuleGains gains = simulation::ShownGains(readings.wall.cabinetCount);
  // Each reading in the file gets its gains. A later calibration with that file finds them in
  // TakenAtGains and needs neither --taken-at nor the present gains.
  for (measurements::ModuleMeasurement& module : readings.modules) {
    module.takenAt = gains[static_cast<std::size_t>(module.id.cabinet)][static_cast<std::size_t>(module.id.module)];
  }
  // The writer reports failure as text, and an empty text means the file was written.
  if (const std::string error = measurements::WriteMeasurementCsv(options.file, readings); !error.empty()) {
    throw Failure(error);
  }
  return {options, static_cast<int>(cabinets.answering.size()), static_cast<int>(readings.modules.size()),
          cabinets.answering, cabinets.silent, std::nullopt};
}

nlohmann::json MeasureJob::Json(const Result& result) {
  if (result.pictures) return PicturesJson(*result.pictures);
  const Options& taken = result.taken;
  return {{"file", taken.file},
          {"cabinets", result.cabinets},
          {"cabinetsMeasured", result.measured},
          {"cabinetsSilent", result.silent},
          {"modules", result.modules},
          {"noise", taken.noise},
          {"seed", taken.seed},
          {"repeat", taken.repeat}};
}

Lines MeasureJob::Told(const Result& result) {
  if (result.pictures) return PicturesTold(*result.pictures);
  const Options& taken = result.taken;
  // The exact instrument is tested first: with noise 0 and a repeat of 8 the text speaks of exact
  // readings, as averaging equal values changes nothing.
  const std::string instrument = taken.noise == 0 ? " (exact instrument)"
                                 : taken.repeat > 1 ? Line(" (each the mean of ", taken.repeat, " readings)")
                                                    : std::string();
  Lines lines{Line("measured white, red, green and blue of ", result.modules, " modules in ", result.cabinets,
                   " cabinets (", Ranges(result.measured), ") into ", taken.file, instrument)};
  if (!result.silent.empty()) {
    const bool one = result.silent.size() == 1;
    lines.push_back(Line(one ? "cabinet " : "cabinets ", Ranges(result.silent), one ? " does" : " do",
                         " not answer: left out of the file"));
  }
  return lines;
}

void CalibrateJob::Arguments(CLI::App& job, Options& c) {
  job.add_option("--measurements", c.measurements, "an instrument's measurement file (CSV or CGATS) instead of measuring")
      ->type_name("FILE");
  // The two sources shut each other out at parsing. Survey tests pictures before the file, so
  // without this rule a file given along with a folder would be ignored without a word.
  job.add_option("--pictures", c.pictures, "an imaging colorimeter's picture folder instead of measuring")
      ->type_name("FOLDER")
      ->excludes("--measurements");
  job.add_flag("--dry-run", c.dryRun, "solve and report, write nothing");
  job.add_option("--white", c.white,
                 "target white: chromaticity x,y, a colour temperature (6500K) or a daylight illuminant (D65) "
                 "(default: the wall's median white)")
      ->type_name("X,Y|K|D");
  // The lower bound is left out of the range so that 0 can stand for "not given": Survey passes a
  // luminance to the solver only when it is above 0.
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
  job.add_flag("--new-target", c.newTarget,
               "solve a new target instead of keeping the one of the wall's last calibration");
  job.add_option("--backup-dir", c.backupDir, "folder for the dated backup of the gains before (default: the wall's)")
      ->type_name("FOLDER");
  job.add_flag("--strict", c.strict, "fail (exit 5) when the figures after are out of tolerance");
  job.add_flag("--serials", c.serials,
               "read the serial number of every cabinet calibrated for the report (about 0.5 s a cabinet on hardware)");
  job.add_option("--exclude", c.exclude, "cabinets and modules that keep their gains, e.g. 5,7-9,12:3")->type_name("LIST");
  job.add_option("--cabinets", c.cabinets, "the cabinets to calibrate, e.g. 0-11 (default: every one that answers)")
      ->type_name("LIST");
  // A share from 0 to 1 of the tolerances, not a tolerance itself: with 0.5 and a luminance
  // tolerance of 2 %, a module keeps its gains within 1 %, provided its colour is also within half
  // of the Δu'v' tolerance.
  job.add_option("--deadband", c.deadband,
                 "a module keeps its gains when they give within this share of both tolerances (0: every module anew)")
      ->default_val(c.deadband)
      ->check(FiniteIn(0, 1, false));
  job.add_option("--taken-at", c.takenAt, "a backup file of the gains a measurement file without them was taken at")
      ->type_name("BACKUP");
  AddNoise(job, c.noise, c.seed);
  AddRepeat(job, c.repeat);
  AddOrder(job, c.oneAtATime);
}

CalibrateJob::Plan CalibrateJob::Check(const Options& c) {
  // Called for its exception alone, so that a mistyped white is refused before the wall is read;
  // Survey converts the text again for the solver.
  if (!c.white.empty()) WhiteArgument(c.white);
  if (!c.measurements.empty() && !platform::FileExists(c.measurements)) {
    throw Failure("there is no measurement file " + c.measurements);
  }
  if (!c.takenAt.empty() && c.measurements.empty()) {
    throw JobError(ExitCode::Usage, "--taken-at names the gains a measurement file was taken at: give --measurements");
  }
  // The contents are dropped here. Reading the file now means that a damaged backup ends the job
  // early, and not after the wall has been surveyed.
  if (!c.takenAt.empty()) ReadBackupFile(c.takenAt);
  Plan plan;
  std::string error;
  // The third argument is false, so single modules such as 12:3 are accepted, unlike in
  // --cabinets. The selection is all that Check puts in the plan; Survey fills the rest.
  const std::optional<calibration::ModuleSelection> exclude =
      calibration::ParseModuleSelection(c.exclude, backup::kCabinets - 1, false, &error);
  if (!exclude) throw JobError(ExitCode::Usage, "--exclude: " + error);
  plan.exclude = *exclude;
  return plan;
}

// Reads the measurements and the wall's gains, checks the readings, solves,
// and plans the pages that change: everything the question states, before
// anything is written.
void CalibrateJob::Survey(Session& session, const Options& c, Plan& plan) {
  LumitrimPort& port = session.lumitrim();
  // The wall is measured here only when neither a file nor a picture folder is given, so the
  // colorimeter is needed in that case alone.
  if (c.measurements.empty() && c.pictures.empty()) RequireColorimeter(session);
  const CabinetsToCalibrate to = CabinetsToCalibrateOf(port, c.cabinets, plan.exclude);
  plan.calibrated = to.calibrated;
  const int cabinets = to.wall.cabinetCount;
  Solved& solved = plan.solved;
  // A cabinet excluded whole is not read, so its modules would not turn up in the readings below
  // and are listed here. Silent cabinets are skipped because they are reported as silent, and
  // cabinets past the wall's end because they are not part of this run.
  for (const int cabinet : plan.exclude.cabinets) {
    if (cabinet >= cabinets || std::binary_search(to.silent.begin(), to.silent.end(), cabinet)) continue;
    for (int module = 0; module < formats::kModulesPerCabinet; ++module) solved.excluded.push_back({cabinet, module});
  }
  solved.cabinets = cabinets;
  solved.notAsked = to.notAsked;
  solved.silent = to.silent;
  plan.record = CalibrationRecordPath(session);
  const std::vector<CalibrationEntry> record = ReadCalibrationRecord(plan.record);

  measurements::Measurements before;
  if (!c.pictures.empty()) {
    before = MeasurementsFromPictures(c.pictures, LayoutColumns(session, c.columns)).measurements;
  } else if (!c.measurements.empty()) {
    // The reader is given the wall with its left-out cabinets, so that it can tell a cabinet that
    // needs no readings from one whose readings are missing.
    measurements::MeasurementRead read = measurements::ReadMeasurementFile(c.measurements, to.wall);
    if (!read.ok()) throw Failure(read.error);
    before = std::move(read.measurements);
    std::string error;
    // Set for a measurement file alone. An empty digest in the record therefore means readings
    // from another source, and TakenAtGains does not search the record for it.
    solved.measurementDigest = measurements::FileDigest(c.measurements, &error);
    if (!error.empty()) throw Failure(error);
  } else {
    before = simulation::Measure({plan.calibrated, c.noise, c.seed, c.repeat});
  }
  // Two sets of gains are needed from here on: the present ones, against which the pages to write
  // are chosen, and those in force when the readings were taken, to which the measured light
  // belongs. They differ if the wall was written in between.
  const WallModuleGains present = lumitrim::ReadWallGains(port, cabinets);
  const WallModuleGains taken = c.measurements.empty()
                                    ? simulation::ShownGains(cabinets)
                                    : TakenAtGains(c, before, present, record, solved.measurementDigest);

  std::vector<calibration::ModuleInput> inputs;
  for (const measurements::ModuleMeasurement& module : before.modules) {
    const auto& cabinet = taken[static_cast<std::size_t>(module.id.cabinet)];
    calibration::ModuleInput input{module.id, module.readings, cabinet[static_cast<std::size_t>(module.id.module)],
                                   present[static_cast<std::size_t>(module.id.cabinet)][static_cast<std::size_t>(module.id.module)]};
    // A module excluded on its own still comes with readings, because the rest of its cabinet is
    // measured. It is dropped here, before the plausibility test and the solver, so a broken
    // module neither stops the job nor pulls the target.
    if (plan.exclude.Holds(module.id)) {
      solved.excluded.push_back(module.id);
    } else {
      inputs.push_back(input);
    }
  }
  // The list has two sources, whole cabinets first and single modules after them. Sorting puts
  // them in wall order, which matters because IdsText names just the first 12.
  std::sort(solved.excluded.begin(), solved.excluded.end(), [](const auto& a, const auto& b) {
    return std::pair(a.cabinet, a.module) < std::pair(b.cabinet, b.module);
  });
  RefuseImplausible(inputs);

  calibration::SolverOptions options;
  if (!c.white.empty()) options.white = WhiteArgument(c.white);
  if (c.luminance > 0) options.luminance = c.luminance;
  // A later pass aims at the target the wall was calibrated to, so that
  // noise in the new readings does not move it.
  const bool targetGiven = !c.white.empty() || c.luminance > 0 || c.newTarget;
  // Any one of --white, --luminance and --new-target drops the kept target as a whole. With
  // --luminance alone, the white is solved anew too and not taken from the last calibration.
  if (!targetGiven && !record.empty()) {
    const CalibrationEntry& last = record.back();
    options.white = calibration::Chromaticity{last.targetX, last.targetY};
    options.luminance = last.targetLuminance;
    solved.targetKeptFrom = last.date;
  }
  options.clipPercent = c.clipPercent;
  options.tolerances = {c.luminanceTolerance, c.deltaUvTolerance, c.stepTolerance};
  options.deadband = c.deadband;
  const calibration::Solution solution = calibration::Solve(inputs, options);
  if (!solution.ok()) throw Failure("the measurements cannot be solved: " + solution.error);

  // Starting from the present gains means that a module absent from the solution, excluded or left
  // out, shows no difference and causes no write of its own.
  plan.wanted = present;
  // The prediction likewise starts from the measured whites: modules that the solver did not touch
  // are expected to look as they do now.
  std::vector<calibration::Xyz> predicted = Whites(before, cabinets);
  for (const calibration::ModuleResult& m : solution.modules) {
    GainsOf(plan.wanted, m.id) = m.gains;
    // The place must be worked out as in Whites, cabinet * 24 + module, or a prediction would be
    // set against another module's measurement.
    predicted[static_cast<std::size_t>(m.id.cabinet * formats::kModulesPerCabinet + m.id.module)] = m.predicted;
    solved.keptModules += m.kept ? 1 : 0;
  }
  plan.pages = lumitrim::PagesThatDiffer(present, plan.wanted);
  // The readings may come from a file, so having them does not prove that a cabinet answers now.
  // The test is made here so that the user is not asked to confirm a write that cannot reach the
  // wall.
  RequireAnswering(port, plan.pages);
  plan.write = PlannedWrite(session, c.oneAtATime, plan.pages);

  // Modules the figures must leave out: those excluded, and all 24 of each cabinet without
  // readings, whose places in Whites hold default values that would otherwise count as black
  // modules.
  std::vector<calibration::ModuleId> notFigured = solved.excluded;
  for (const int cabinet : to.wall.leftOut) {
    for (int module = 0; module < formats::kModulesPerCabinet; ++module) notFigured.push_back({cabinet, module});
  }
  // Filled by position: first the state before, as measured, then the state after, which is a
  // prediction at this stage. Run replaces the second part once the simulated wall has been
  // measured again.
  plan.figures = {cabinets, LayoutColumns(session, c.columns), solution.target, options.tolerances,
                  {"measured", Whites(before, cabinets), present}, {"predicted", predicted, plan.wanted},
                  solution.shortfall, notFigured};
  solved.measurements = c.measurements.empty() ? std::string(kSimulatedInstrument) : c.measurements;
  if (c.serials) {
    for (const int cabinet : plan.calibrated) solved.serials.push_back({cabinet, ReadSerialNumber(port, cabinet, kSerialPage)});
  }
  solved.target = solution.target;
  solved.shortfall = solution.shortfall;
  // Every figure of the plan is worked out before the first write.
  solved.figures = FiguresJson(plan.figures);
}

std::string CalibrateJob::Loss(const Options&, const Plan& plan) {
  const PagePlanWrite& write = plan.write;
  std::string loss = "calibrates " + Line(plan.solved.cabinets, " cabinets to ") + SolvedTargetText(plan.solved);
  // A plan without pages is still a valid calibration: the wall is already at the target as far as
  // the gains allow, and the question says that nothing changes.
  loss += write.pages == 0 ? ": no gain page changes"
                           : Line(": stores ", write.pages, " gain pages in cabinets ", Ranges(write.cabinets), " (",
                                  StatedTime(write), ")");
  if (!plan.solved.shortfall.empty()) {
    loss += Line("; ", plan.solved.shortfall.size(), " modules fall short of the target: ", IdsText(plan.solved.shortfall));
  }
  for (const std::string& line : LeftOutLines(plan.solved)) loss += "; " + line;
  return loss + "; the present gains are kept in a dated backup first";
}

namespace {

// What the report's header tells: the job's result as --json gives it, with
// the simulated instrument's settings when it took the readings.
nlohmann::json ReportSummaryOf(const CalibrateJob::Options& c, const CalibrateJob::Result& result) {
  // Taken from the result as it stands at the call. Both callers build it before WriteReportFiles
  // returns, so the report's own summary does not list the report's files.
  nlohmann::json json = CalibrateJob::Json(result);
  if (c.measurements.empty() && c.pictures.empty()) {
    json["instrument"] = {{"noise", c.noise}, {"seed", c.seed}, {"repeat", c.repeat}};
  }
  return ReportSummary(json, CalibrateJob::Told(result));
}

}  // namespace

void CalibrateJob::Run(Session& session, const Options& c, const Plan& plan, Result& result) {
  // The plan is const and the result goes on changing, so the solution and the schedule are
  // copied. WritePlan then adds its outcome to result.write, and the simulated wall's new figures
  // replace result.solved.figures.
  result.solved = plan.solved;
  result.dryRun = c.dryRun;
  result.write = plan.write;
  const std::string reportFolder = ReportFolderFor(c.reportFolder, c.dryRun);
  if (c.dryRun) {
    // Nothing is written, so the verdict is that of the predicted figures. The strict test comes
    // after the report, so a failing dry run still leaves its report in the folder given.
    result.pass = plan.solved.figures["pass"].get<bool>();
    if (!reportFolder.empty()) result.files = WriteReportFiles(plan.figures, ReportSummaryOf(c, result), reportFolder);
    RequirePass(c, result);
    return;
  }
  // Must stay ahead of WritePlan: it reads the gains from the wall, and after the first page is
  // stored the old ones are gone. If it throws, the wall is unchanged. It runs for a plan without
  // pages too.
  result.backup = KeepBackup(session.lumitrim(), BackupFolder(session, c.backupDir));
  WritePlan(session, plan.pages, "calibration", result.write);
  // Recorded before the write is judged, so that a stopped calibration enters the record and a
  // later run finds its target. A plan without pages changed nothing and adds no entry.
  const std::string unrecorded = plan.pages.empty() ? std::string() : RecordCalibration(plan.record, c, result);
  const std::string undo = "Run the same calibrate again to finish it, or 'wallctl restore --from " + result.backup +
                           "' to bring back the gains before it";
  // JudgeWrite may throw, and then the line below is never reached, so a failure to write the
  // record is passed along in the advice. If the write went well, the next line raises it by
  // itself.
  JudgeWrite(result.write, "calibration", plan.calibrated.size(), unrecorded.empty() ? undo : undo + ". " + unrecorded);
  if (!unrecorded.empty()) throw Failure("the new gains are written and applied. " + unrecorded);
  CalibrationFigures figures = plan.figures;
  // On hardware wallctl has no instrument, so the figures after remain the predicted ones from the
  // plan, and the verdict below is that of the prediction.
  if (session.options().bridge == BridgeKind::Simulated) {
    // A new reading, with noise of its own.
    const measurements::Measurements after = simulation::Measure({plan.calibrated, c.noise, c.seed, c.repeat});
    figures.after = {"measured", Whites(after, plan.solved.cabinets), plan.wanted};
    result.solved.figures = FiguresJson(figures);
  }
  result.pass = result.solved.figures["pass"].get<bool>();
  // The report describes what the wall keeps: written once the simulated
  // wall's state holds the new gains, never for gains a killed run lost.
  session.afterWallKept([figures, &c, &result, reportFolder] {
    // Runs after Run has returned. The figures and the folder are locals and are captured by copy;
    // c and result are captured by reference, so the caller must keep both alive until the session
    // has called this.
    const nlohmann::json summary = ReportSummaryOf(c, result);
    try {
      result.files = WriteReportFiles(figures, summary, reportFolder);
    } catch (const JobError& error) {
      throw Failure(Line("the new gains are written and kept (the gains before in ", result.backup,
                         "), but the report is not: ", error.what()));
    }
    // Comes last, so that a wall out of tolerance still has its report, and the strict failure is
    // raised with the new gains already kept.
    RequirePass(c, result);
  });
}

nlohmann::json CalibrateJob::Json(const Result& result) {
  const Solved& solved = result.solved;
  const calibration::Target& t = solved.target;
  nlohmann::json shortfall = nlohmann::json::array();
  for (const auto& id : solved.shortfall) shortfall.push_back({{"cabinet", id.cabinet}, {"module", id.module}});
  nlohmann::json json = {{"cabinets", solved.cabinets},
                         {"measurements", solved.measurements},
                         {"target",
                          {{"x", t.white.x}, {"y", t.white.y}, {"luminance", t.luminance},
                           {"reachableLuminance", t.reachableLuminance}}},
                         {"shortfall", shortfall},
                         {"dryRun", result.dryRun},
                         {"pagesToWrite", result.write.pages},
                         {"figures", solved.figures}};
  PutWrite(result.write, json);
  // Left out when there is no verdict, as after a write that was stopped, so a reader must not
  // take a missing pass for false.
  if (result.pass) json["pass"] = *result.pass;
  if (!solved.targetKeptFrom.empty()) json["targetKeptFrom"] = solved.targetKeptFrom;
  nlohmann::json excluded = nlohmann::json::array();
  for (const auto& id : solved.excluded) excluded.push_back({{"cabinet", id.cabinet}, {"module", id.module}});
  json["excluded"] = excluded;
  json["cabinetsNotAsked"] = solved.notAsked;
  json["cabinetsSilent"] = solved.silent;
  json["modulesKept"] = solved.keptModules;
  if (!solved.serials.empty()) {
    nlohmann::json serials = nlohmann::json::array();
    for (const auto& [cabinet, serial] : solved.serials) {
      // An erased serial number becomes null, which keeps it apart from a cabinet whose number was
      // read as text.
      serials.push_back({{"cabinet", cabinet}, {"serial", serial.erased ? nlohmann::json() : nlohmann::json(serial.text)}});
    }
    json["serials"] = serials;
  }
  if (!result.backup.empty()) json["backup"] = result.backup;
  if (result.files) json["files"] = *result.files;
  return json;
}

Lines CalibrateJob::Told(const Result& result) {
  const Solved& solved = result.solved;
  const PagePlanWrite& write = result.write;
  Lines lines{Line("calibration of ", solved.cabinets, " cabinets from ", solved.measurements),
              SolvedTargetText(solved) + Line(" (the highest every module reaches: ",
                                               OneDecimal(solved.target.reachableLuminance), ")")};
  if (!solved.shortfall.empty()) lines.push_back(Line("modules that fall short of the target: ", IdsText(solved.shortfall)));
  // The lines come from a temporary list that nobody else uses, so they can be moved out of it
  // instead of copied.
  for (std::string& line : LeftOutLines(solved)) lines.push_back(std::move(line));
  if (result.dryRun) {
    lines.push_back(Line("dry run: ", write.pages, " gain pages would change (", StatedTime(write), "); nothing written"));
  } else if (write.written) {
    // Uses the planned page count, which equals the number stored because this text is for a write
    // that JudgeWrite accepted.
    lines.push_back(Line("wrote ", write.pages, " gain pages that changed, in ", Counted(write.cabinets.size(), "cabinet"), " ",
                         OrderName(write.order), " (", StatedTime(write), "), applied and read back"));
    lines.push_back("the gains before are kept in " + result.backup + " (undo: wallctl restore --from FILE)");
  }
  for (std::string& line : FiguresLines(solved.figures)) lines.push_back(std::move(line));
  // The files are set once WriteReportFiles has returned. When this text is built for the report
  // itself they are still unset, and the line is left out.
  if (result.files) lines.push_back("report: " + (*result.files)["html"].get<std::string>());
  return lines;
}

}  // namespace wallctl
