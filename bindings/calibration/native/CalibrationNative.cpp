// The calibration's native side for managed hosts: each entry checks its
// arguments, calls the library that owns the procedure (the solver, the
// measurement files, Lumitrim's page plan, the backup file) and turns its
// failure into a result code and a message.
#include "bindings/calibration/native/CalibrationNative.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "calibration/ModuleSelection.h"
#include "calibration/Plausibility.h"
#include "calibration/Solver.h"
#include "calibration/Uniformity.h"
#include "calibration/files/MeasurementFile.h"
#include "formats/BackupFile.h"
#include "lumitrim/CabinetRegisters.h"
#include "lumitrim/LumitrimPort.h"
#include "lumitrim/PagePlan.h"

using shim::Byte;
using shim::FromByte;
using shim::ToByte;

// Handle behind a measurement file that has been read. It owns the readings until
// calibration_measurements_free, so count and get work from memory and do not touch the file
// again.
struct calibration_measurements {
  measurements::Measurements read;
};

// Outcome of one calibration_solve call. A module is either handed to the solver or listed in
// `refused`, not both. The reason strings given to the host point into `refused`, so that list
// must stay unchanged while the handle lives.
struct calibration_solution {
  calibration::Solution solved;
  std::vector<calibration::Refusal> refused;
};

// An open wall: the port and the number of cabinets found at opening. `cabinets` is the highest
// answering ID plus one, not a tally, so silent IDs below the highest are counted too.
struct calibration_wall {
  LumitrimPort port;
  int cabinets = 0;
};

namespace {

namespace backup = formats::backup;
using formats::kModulesPerCabinet;
using lumitrim::WallModuleGains;

// 12 pages of 2 modules each make the 24 modules of a cabinet. The C struct
// calibration_cabinet_written sizes its page array by the same constant, so a different page
// layout has to stop the build here.
static_assert(CALIBRATION_PAGES_PER_CABINET * formats::kModulesPerPair == kModulesPerCabinet);

// A register write over a hardware bridge: the bridge's cost per transfer (a
// full-speed USB round trip) and 5 bytes (address, register high and low,
// value high and low) of 9 bit times on a 100 kHz bus.
constexpr double kBridgeTransferMs = 1.0;
constexpr int kRegisterWriteBytes = 5;
constexpr int kBitTimesPerByte = 9;
constexpr double kBusKhz = 100;
// One kHz is one bit per millisecond, so dividing bit times by kBusKhz gives milliseconds
// directly: 5 x 9 = 45 bit times take 0.45 ms, and with the transfer's 1.0 ms a register write
// costs 1.45 ms.
constexpr double kHardwareRegisterWriteMs = kBridgeTransferMs + kRegisterWriteBytes * kBitTimesPerByte / kBusKhz;

// Each thread has its own text, made at first use, so a failure on one thread does not overwrite
// the reason another thread is about to read.
std::string& Message() {
  thread_local std::string message;
  return message;
}

// Stores the reason and hands the code back, so a failing branch is a single return statement.
// Success does not clear the text: it belongs to the latest failure and means something only after
// a call returned a code other than CALIBRATION_OK.
int Fail(int result, std::string message) {
  Message() = std::move(message);
  return result;
}

// A full native heap ends the call with a result instead of crossing into
// managed code as a C++ exception.
template <typename Call>
int Guarded(Call call) {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return Fail(CALIBRATION_NO_ROOM, "the native heap has no room for the call");
  }
}

calibration::Xyz FromC(const calibration_xyz& v) { return {v.X, v.Y, v.Z}; }
calibration_xyz ToC(const calibration::Xyz& v) { return {v.X, v.Y, v.Z}; }
formats::ModuleGains FromC(const calibration_gains& g) { return {g.red, g.green, g.blue}; }
calibration_gains ToC(const formats::ModuleGains& g) { return {g.red, g.green, g.blue}; }

// Takes only the four colours. The reading's own takenAt and its flag are not looked at here;
// calibration_solve gets those gains from its separate `takenAt` list.
calibration::Readings ReadingsOf(const calibration_reading& r) {
  return {FromC(r.white), FromC(r.red), FromC(r.green), FromC(r.blue)};
}

calibration_reading ToC(const measurements::ModuleMeasurement& m) {
  const calibration::Readings& r = m.readings;
  // When the file gave no gains, takenAt is filled with default-made ones and the flag is 0. The
  // host has to look at the flag, because the filler alone does not show that the gains are
  // unknown.
  return {m.id.cabinet,  m.id.module,  ToC(r.white),
          ToC(r.red),    ToC(r.green), ToC(r.blue),
          ToByte(m.takenAt.has_value()), ToC(m.takenAt.value_or(formats::ModuleGains{}))};
}

// Turns the host's flat list into one entry per cabinet. Module 5 of cabinet 2 is read from index
// 2 x 24 + 5 = 53. The list carries no length, so it must hold cabinets x 24 gains, and callers
// make sure beforehand that `cabinets` is not negative.
WallModuleGains WallOf(const calibration_gains* gains, int cabinets) {
  WallModuleGains wall(static_cast<std::size_t>(cabinets));
  for (int c = 0; c < cabinets; ++c) {
    for (int m = 0; m < kModulesPerCabinet; ++m) {
      wall[static_cast<std::size_t>(c)][static_cast<std::size_t>(m)] = FromC(gains[c * kModulesPerCabinet + m]);
    }
  }
  return wall;
}

// The reverse of WallOf: the running index equals cabinet x 24 + module because every cabinet
// contributes its full 24 entries. The host's array must have room for the whole wall, as no
// capacity is passed.
void CopyOut(const WallModuleGains& wall, calibration_gains* gains) {
  std::size_t i = 0;
  for (const lumitrim::CabinetModuleGains& cabinet : wall) {
    for (const formats::ModuleGains& g : cabinet) gains[i++] = ToC(g);
  }
}

using formats::IsGain;

bool IsGains(const calibration_gains& g) { return IsGain(g.red) && IsGain(g.green) && IsGain(g.blue); }

// A page word is two gains of 7 bits and nothing above them.
bool HoldsGains(int word) { return (word & ~formats::kPairWordMask) == 0; }

// Pair k (modules 2k and 2k + 1) keeps its gains in page 2k.
bool IsGainPage(int page) { return page >= 0 && page < kModulesPerCabinet && page % formats::kModulesPerPair == 0; }

// A plan from the host must address cabinets a backup holds, their pages,
// and carry gains only; anything else is refused before the first write.
std::string PlanProblem(const calibration_page* pages, int count) {
  // Returns the first problem found as text, and an empty string when there is none. A count of 0
  // gives an empty string too, so an empty plan is accepted.
  for (int i = 0; i < count; ++i) {
    const calibration_page& p = pages[i];
    if (p.cabinet < 0 || p.cabinet >= backup::kCabinets) {
      return "page " + std::to_string(i) + " addresses cabinet " + std::to_string(p.cabinet);
    }
    // Page 6 is valid and holds modules 6 and 7; page 7 is refused, since module 7 has no page of
    // its own.
    if (!IsGainPage(p.page)) {
      return "page " + std::to_string(i) + " is page " + std::to_string(p.page) + " of its cabinet, not a gain page";
    }
    // With 7 bits per gain, an even module at 100 and an odd one at 50 give the word 100 x 128 +
    // 50 = 12850. The largest word is 16383, both gains at 127. 16384 sets a bit above the pair
    // and is refused, and so is a negative word.
    if (!HoldsGains(p.red) || !HoldsGains(p.green) || !HoldsGains(p.blue)) {
      return "page " + std::to_string(i) + " (cabinet " + std::to_string(p.cabinet) + ", page " +
             std::to_string(p.page) + ") holds words that are not two gains of 0..127";
    }
  }
  return {};
}

// Keeps the host's page order. It checks nothing itself, so PlanProblem has to have passed the
// pages first.
lumitrim::PagePlan PlanOf(const calibration_page* pages, int count) {
  lumitrim::PagePlan plan;
  for (int i = 0; i < count; ++i) {
    const calibration_page& p = pages[i];
    plan.push_back({p.cabinet, p.page, {p.red, p.green, p.blue}});
  }
  return plan;
}

lumitrim::WriteOrder OrderOf(Byte oneAtATime) {
  return FromByte(oneAtATime) ? lumitrim::WriteOrder::OneAtATime : lumitrim::WriteOrder::SideBySide;
}

// Where a write in progress reports to: Lumitrim asks its stop query
// without context, so the write's callback lives here for the write's length.
struct PageCounter {
  calibration_page_starting starting = nullptr;
  // Pages let through so far in this write; StopAsked raises it and passes it to the host.
  int started = 0;
  int count = 0;
};

// One counter per thread keeps writes on different threads apart. StopAsked therefore finds the
// callback only when it runs on the thread that called calibration_wall_write.
PageCounter& Counter() {
  thread_local PageCounter counter;
  return counter;
}

// Asks the host before raising the count, so over three pages the host sees 0, 1 and 2. When it
// answers non-zero the count stays as it is, because that page does not start. Without a callback
// the write is not stopped.
bool StopAsked() {
  PageCounter& counter = Counter();
  if (counter.starting == nullptr) return false;
  if (FromByte(counter.starting(counter.started, counter.count))) return true;
  ++counter.started;
  return false;
}

// A zero from the status register is taken as silence, anything else as an answer.
bool CabinetAnswers(const LumitrimPort& port, int cabinet) {
  return lumitrim::ReadCabinetRegister(port, cabinet, port.EnableStatus) != 0;
}

// Modules of cabinets listed cabinet by cabinet: each pair that touches
// left-right or top-bottom on the wall, across cabinet edges too, the
// cabinets in rows of `perRow` and each cabinet's 4 x 6 modules row by row.
std::vector<calibration::NeighbourPair> NeighbourPairs(const std::vector<calibration::ModuleId>& ids, int perRow) {
  constexpr int kModuleColumns = 4;
  // Columns and rows are counted in modules over the whole wall. With 4 cabinets per row, module 9
  // of cabinet 5 lies in column 5 % 4 x 4 + 9 % 4 = 5 and row 5 / 4 x 6 + 9 / 4 = 8. `perRow` is a
  // divisor, so the caller must have ruled out 0.
  const auto column = [perRow](const calibration::ModuleId& id) {
    return id.cabinet % perRow * kModuleColumns + id.module % kModuleColumns;
  };
  const auto row = [perRow](const calibration::ModuleId& id) {
    return id.cabinet / perRow * (kModulesPerCabinet / kModuleColumns) + id.module / kModuleColumns;
  };
  std::vector<calibration::NeighbourPair> pairs;
  // Compares every module with every other, so the time grows with the square of the list. A
  // module missing from `ids` simply yields no pair.
  for (std::size_t a = 0; a < ids.size(); ++a) {
    for (std::size_t b = 0; b < ids.size(); ++b) {
      const int across = column(ids[b]) - column(ids[a]);
      const int down = row(ids[b]) - row(ids[a]);
      // Only the right-hand and the lower neighbour count, so two touching modules give one pair
      // instead of two mirrored ones. Module 3 of cabinet 0 (column 3) and module 0 of cabinet 1
      // (column 4) pair up when both cabinets share a row. The pair holds positions in `ids`, not
      // module numbers.
      if ((across == 1 && down == 0) || (across == 0 && down == 1)) pairs.emplace_back(a, b);
    }
  }
  return pairs;
}

}  // namespace

extern "C" {

// Not null even before the first failure: the text is then empty.
const char* calibration_message() { return Message().c_str(); }

int calibration_measurements_read(const char* path, int cabinetCount, const int* leftOut, int leftOutCount,
                                  calibration_measurements** read) {
  // `leftOut` may be null as long as its count is 0; the list of cabinets left out is then empty.
  if (path == nullptr || read == nullptr || (leftOut == nullptr && leftOutCount > 0) || leftOutCount < 0) {
    return Fail(CALIBRATION_BAD_ARGUMENT, "no path given");
  }
  *read = nullptr;
  if (cabinetCount < 1 || cabinetCount > backup::kCabinets) {
    return Fail(CALIBRATION_BAD_ARGUMENT, "a wall has 1 to " + std::to_string(backup::kCabinets) +
                                              " cabinets, not " + std::to_string(cabinetCount));
  }
  return Guarded([&] {
    measurements::Wall wall{cabinetCount, std::vector<int>(leftOut, leftOut + leftOutCount)};
    // The host may name the cabinets in any order; the reader gets them ascending.
    std::sort(wall.leftOut.begin(), wall.leftOut.end());
    measurements::MeasurementRead file = measurements::ReadMeasurementFile(path, wall);
    if (!file.ok()) return Fail(CALIBRATION_BAD_FILE, file.error);
    *read = new calibration_measurements{std::move(file.measurements)};
    // The cast makes this return an int like Fail does. A lambda without a stated return type
    // needs the same type from all its returns, and the bare enumerator would not compile beside
    // them.
    return static_cast<int>(CALIBRATION_OK);
  });
}

int calibration_measurements_count(const calibration_measurements* read) {
  return read != nullptr ? static_cast<int>(read->read.modules.size()) : 0;
}

void calibration_measurements_get(const calibration_measurements* read, calibration_reading* readings, int count) {
  if (read == nullptr || readings == nullptr) return;
  // Clamped to what was read, so a larger `count` leaves the rest of the host's array untouched
  // and a negative one copies nothing.
  const int n = std::min(count, calibration_measurements_count(read));
  for (int i = 0; i < n; ++i) readings[i] = ToC(read->read.modules[static_cast<std::size_t>(i)]);
}

// Ends the handle's life; null is accepted and does nothing, as with the other handles' free and
// close calls.
void calibration_measurements_free(calibration_measurements* read) { delete read; }

int calibration_solve(const calibration_reading* readings, const calibration_gains* takenAt,
                      const calibration_gains* present, int count, const calibration_options* options,
                      const char* exclude, calibration_solution** solution) {
  if (readings == nullptr || takenAt == nullptr || options == nullptr || solution == nullptr || count < 1) {
    return Fail(CALIBRATION_BAD_ARGUMENT, "no readings given");
  }
  *solution = nullptr;
  // Checks the gains of every module passed in, including those `exclude` will drop, because that
  // list is parsed only later.
  for (int i = 0; i < count; ++i) {
    if (!IsGains(takenAt[i]) || (present != nullptr && !IsGains(present[i]))) {
      return Fail(CALIBRATION_BAD_ARGUMENT, "the gains of module " + std::to_string(readings[i].cabinet) + "-" +
                                                std::to_string(readings[i].module) + " are not all 0..127");
    }
  }
  // Written as a negated range so that NaN, which fails both comparisons, is refused as well.
  if (!(options->deadband >= 0 && options->deadband <= 1)) {
    return Fail(CALIBRATION_BAD_ARGUMENT, "the deadband is a share of the tolerances, 0 to 1");
  }
  return Guarded([&] {
    std::string error;
    // A null `exclude` is read as an empty list. The second argument is the highest cabinet ID a
    // list may name, hence the minus one.
    const std::optional<calibration::ModuleSelection> excluded =
        calibration::ParseModuleSelection(exclude != nullptr ? exclude : "", backup::kCabinets - 1, false, &error);
    if (!excluded) return Fail(CALIBRATION_BAD_ARGUMENT, "the modules to exclude: " + error);
    std::vector<calibration::ModuleInput> inputs;
    for (int i = 0; i < count; ++i) {
      const calibration::ModuleId id{readings[i].cabinet, readings[i].module};
      if (excluded->Holds(id)) continue;
      calibration::ModuleInput& input = inputs.emplace_back();
      // Assigns the whole input first and sets `present` after it; the other way round this
      // assignment would wipe the present gains.
      input = {id, ReadingsOf(readings[i]), FromC(takenAt[i])};
      if (present != nullptr) input.present = FromC(present[i]);
    }
    // Nothing left at this point is the host's own choice of exclusions, so it is a bad argument.
    // The similar check further down means the readings themselves were at fault and gives
    // CALIBRATION_UNSOLVABLE.
    if (inputs.empty()) return Fail(CALIBRATION_BAD_ARGUMENT, "every module is excluded");
    // Readings no real module gives would pull the target and be written as
    // gains that make the wall worse: named, and solved without.
    std::vector<calibration::Refusal> refused = calibration::ImplausibleModules(inputs);
    // Removes by module ID, so if a refused module was listed twice, both entries go.
    std::erase_if(inputs, [&refused](const calibration::ModuleInput& input) {
      return std::any_of(refused.begin(), refused.end(),
                         [&input](const calibration::Refusal& r) { return r.id == input.id; });
    });
    // `refused` cannot be empty here: there were inputs before the removal, and only a matching
    // refusal takes one out.
    if (inputs.empty()) return Fail(CALIBRATION_UNSOLVABLE, "no module's readings are plausible: " + refused.front().reason);
    calibration::SolverOptions solver;
    // Only both coordinates at 0 leave the choice of white to the solver. A single non-zero one
    // counts as a given target and has to pass the check.
    if (options->whiteX != 0 || options->whiteY != 0) {
      const calibration::Chromaticity white{options->whiteX, options->whiteY};
      if (!calibration::IsValidChromaticity(white)) {
        return Fail(CALIBRATION_BAD_ARGUMENT, "the target white is not a chromaticity a light can have");
      }
      solver.white = white;
    }
    // Zero, a negative number or NaN leaves the luminance unset, and the solver then picks its
    // own.
    if (options->luminance > 0) solver.luminance = options->luminance;
    solver.clipPercent = options->clipPercent;
    solver.tolerances = {options->luminanceTolerancePercent, options->deltaUvTolerance};
    solver.deadband = options->deadband;
    calibration::Solution solved = calibration::Solve(inputs, solver);
    if (!solved.ok()) return Fail(CALIBRATION_UNSOLVABLE, "the measurements cannot be solved: " + solved.error);
    *solution = new calibration_solution{std::move(solved), std::move(refused)};
    return static_cast<int>(CALIBRATION_OK);
  });
}

void calibration_solution_target(const calibration_solution* solution, calibration_target* target) {
  if (solution == nullptr || target == nullptr) return;
  const calibration::Target& t = solution->solved.target;
  *target = {t.white.x, t.white.y, t.luminance, t.reachableLuminance};
}

// Refused modules are not among the results, so a host should look at this count even when
// calibration_solve returned CALIBRATION_OK.
int calibration_solution_refusal_count(const calibration_solution* solution) {
  return solution != nullptr ? static_cast<int>(solution->refused.size()) : 0;
}

const char* calibration_solution_refusal(const calibration_solution* solution, int index, int* cabinet, int* module) {
  // A null solution has a refusal count of 0, so the index test turns it away too. In each of
  // these cases `cabinet` and `module`, where given, keep their old values.
  if (cabinet == nullptr || module == nullptr || index < 0 || index >= calibration_solution_refusal_count(solution)) {
    return nullptr;
  }
  const calibration::Refusal& r = solution->refused[static_cast<std::size_t>(index)];
  *cabinet = r.id.cabinet;
  *module = r.id.module;
  // Points into the solution: the host copies the text if it needs it after
  // calibration_solution_free, and does not free it.
  return r.reason.c_str();
}

// Can be smaller than the count given to calibration_solve: of 24 readings with 1 excluded and 2
// refused, 21 reach the solver. Match results by cabinet and module, not by their place in the
// host's list.
int calibration_solution_count(const calibration_solution* solution) {
  return solution != nullptr ? static_cast<int>(solution->solved.modules.size()) : 0;
}

void calibration_solution_modules(const calibration_solution* solution, calibration_module_result* modules,
                                  int count) {
  if (solution == nullptr || modules == nullptr) return;
  const int n = std::min(count, calibration_solution_count(solution));
  for (int i = 0; i < n; ++i) {
    const calibration::ModuleResult& m = solution->solved.modules[static_cast<std::size_t>(i)];
    modules[i] = {m.id.cabinet,
                  m.id.module,
                  ToC(m.gains),
                  ToC(m.predicted),
                  m.figures.luminanceErrorPercent,
                  m.figures.deltaUv,
                  m.figures.deltaE00,
                  ToByte(m.clipped),
                  ToByte(m.unreachable),
                  ToByte(m.withinTolerance),
                  ToByte(m.kept)};
  }
}

void calibration_solution_free(calibration_solution* solution) { delete solution; }

int calibration_uniformity_of(const calibration_reading* readings, int count, const calibration_target* target,
                              double luminanceTolerancePercent, double deltaUvTolerance, int cabinetsPerRow,
                              calibration_uniformity* figures) {
  if (readings == nullptr || target == nullptr || figures == nullptr || count < 1) {
    return Fail(CALIBRATION_BAD_ARGUMENT, "no readings given");
  }
  // The row length becomes a divisor in NeighbourPairs, so 0 must not get that far.
  if (cabinetsPerRow < 1) return Fail(CALIBRATION_BAD_ARGUMENT, "a row of the wall holds at least one cabinet");
  // Here 0, 0 has no special meaning, unlike in calibration_options: the figures need an actual
  // target, such as the one calibration_solution_target gives.
  const calibration::Chromaticity white{target->x, target->y};
  if (!calibration::IsValidChromaticity(white)) {
    return Fail(CALIBRATION_BAD_ARGUMENT, "the target white is not a chromaticity a light can have");
  }
  return Guarded([&] {
    std::vector<calibration::Xyz> whites;
    std::vector<calibration::ModuleId> ids;
    // Both lists grow in step, because the neighbour pairs are positions in `ids` that are used to
    // look up `whites`.
    for (int i = 0; i < count; ++i) {
      whites.push_back(FromC(readings[i].white));
      ids.push_back({readings[i].cabinet, readings[i].module});
    }
    const calibration::UniformityReport r =
        calibration::MeasureUniformity(whites, calibration::FromChromaticity(white, target->luminance),
                                       NeighbourPairs(ids, cabinetsPerRow),
                                       {luminanceTolerancePercent, deltaUvTolerance});
    if (!r.ok()) return Fail(CALIBRATION_UNSOLVABLE, "the figures cannot be worked out: " + r.error);
    *figures = {r.meanLuminance,      r.minLuminance,        r.maxLuminance,    r.luminanceRange,
                r.luminanceDeviation, r.maxDeltaUv,          r.p95DeltaUv,      r.maxNeighbourDeltaUv,
                r.maxNeighbourLuminanceStep, r.meanDeltaE00, r.p95DeltaE00,     r.maxDeltaE00,
                ToByte(r.luminancePass),     ToByte(r.chromaticityPass)};
    return static_cast<int>(CALIBRATION_OK);
  });
}

int calibration_plan(const calibration_gains* now, const calibration_gains* wanted, int cabinets,
                     calibration_page* pages, int* pageCount) {
  if (now == nullptr || wanted == nullptr || pages == nullptr || pageCount == nullptr) {
    return Fail(CALIBRATION_BAD_ARGUMENT, "no gains given");
  }
  *pageCount = 0;
  // A wall of 0 cabinets is allowed. The upper limit also bounds the index arithmetic below, to 96
  // x 24 = 2304 gains.
  if (cabinets < 0 || cabinets > backup::kCabinets) {
    return Fail(CALIBRATION_BAD_ARGUMENT, "a wall has up to " + std::to_string(backup::kCabinets) +
                                              " cabinets, not " + std::to_string(cabinets));
  }
  // The message turns the flat index back into a module name: index 53 is 53 / 24 = 2 and 53 % 24
  // = 5, reported as "2-5".
  for (int i = 0; i < cabinets * kModulesPerCabinet; ++i) {
    if (!IsGains(wanted[i])) {
      return Fail(CALIBRATION_BAD_ARGUMENT, "the gains wanted for module " + std::to_string(i / kModulesPerCabinet) +
                                                "-" + std::to_string(i % kModulesPerCabinet) + " are not all 0..127");
    }
  }
  return Guarded([&] {
    const lumitrim::PagePlan plan = lumitrim::PagesThatDiffer(WallOf(now, cabinets), WallOf(wanted, cabinets));
    for (const lumitrim::PageWrite& p : plan) {
      // Counts up as the pages are stored, so `pageCount` ends as the plan's length. The array's
      // capacity is not passed in; the host provides 12 pages per cabinet.
      pages[(*pageCount)++] = {p.cabinet, p.page, p.words.red, p.words.green, p.words.blue};
    }
    return static_cast<int>(CALIBRATION_OK);
  });
}

void calibration_plan_schedule(const calibration_page* pages, int pageCount, Byte oneAtATime,
                               calibration_schedule* schedule) {
  // With no result code to return, a plan that fails the check leaves `schedule` as it was and
  // sets no message. A host that wants to notice this has to preset the struct.
  if (pages == nullptr || schedule == nullptr || !PlanProblem(pages, pageCount).empty()) return;
  // Works from the plan and the computed register cost alone; no wall has to be open.
  const lumitrim::PlanSchedule s =
      lumitrim::ScheduleOf(PlanOf(pages, pageCount), OrderOf(oneAtATime), kHardwareRegisterWriteMs);
  *schedule = {s.lengthMs, s.busMs, s.waitsMs};
}

int calibration_backup_read(const char* path, calibration_gains* gains) {
  if (path == nullptr || gains == nullptr) return Fail(CALIBRATION_BAD_ARGUMENT, "no path given");
  return Guarded([&] {
    // Allocated inside Guarded, so a lack of room comes back as CALIBRATION_NO_ROOM. The host's
    // `gains` are filled only after the whole file has been read; a bad file leaves them
    // untouched.
    auto wall = std::make_unique<backup::WallGains>();
    // The optional holds the failure, so entering this branch means the file could not be read. A
    // line number above 0 gives "path:line: reason"; otherwise the problem is reported for the
    // file without a line.
    if (const std::optional<backup::Problem> problem = backup::Read(path, *wall)) {
      return Fail(CALIBRATION_BAD_FILE, problem->line > 0
                                            ? std::string(path) + ":" + std::to_string(problem->line) + ": " + problem->what
                                            : std::string(path) + ": " + problem->what);
    }
    CopyOut(WallModuleGains(wall->begin(), wall->end()), gains);
    return static_cast<int>(CALIBRATION_OK);
  });
}

int calibration_wall_open(calibration_wall** wall) {
  if (wall == nullptr) return Fail(CALIBRATION_BAD_ARGUMENT, "nowhere to put the wall");
  *wall = nullptr;
  // This entry does not run inside Guarded, so the handle is allocated with nothrow and tested.
  // The unique_ptr deletes it again on each early return below, and the host gets it only through
  // release() at the end.
  auto opened = std::unique_ptr<calibration_wall>(new (std::nothrow) calibration_wall);
  if (!opened) return Fail(CALIBRATION_NO_ROOM, "the native heap has no room for the wall");
  if (!opened->port.isCabinetConnectionOpen()) return Fail(CALIBRATION_NO_BRIDGE, "no bridge is attached");
  // Searches from the highest ID down and ends at the first answer. If cabinets 0, 1 and 5 answer,
  // the result is 6, and IDs 2 to 4 belong to the wall although they are silent.
  for (int id = backup::kCabinets - 1; id >= 0 && opened->cabinets == 0; --id) {
    if (CabinetAnswers(opened->port, id)) opened->cabinets = id + 1;
  }
  if (opened->cabinets == 0) return Fail(CALIBRATION_NO_CABINET, "no cabinet answers at its address");
  *wall = opened.release();
  return CALIBRATION_OK;
}

int calibration_wall_cabinets(const calibration_wall* wall) { return wall != nullptr ? wall->cabinets : 0; }

int calibration_wall_read(calibration_wall* wall, calibration_gains* gains) {
  if (wall == nullptr || gains == nullptr) return Fail(CALIBRATION_BAD_ARGUMENT, "no wall given");
  return Guarded([&] {
    // The whole wall is read before the first gain is copied out. `gains` needs room for
    // calibration_wall_cabinets x 24 entries.
    CopyOut(lumitrim::ReadWallGains(wall->port, wall->cabinets), gains);
    return static_cast<int>(CALIBRATION_OK);
  });
}

int calibration_wall_save_backup(calibration_wall* wall, const char* path) {
  if (wall == nullptr || path == nullptr) return Fail(CALIBRATION_BAD_ARGUMENT, "no wall or path given");
  return Guarded([&] {
    // Reads all the cabinets a backup file covers, not just wall->cabinets, so the lookup passed
    // to Write finds an entry for every cabinet ID of the file.
    const WallModuleGains gains = lumitrim::ReadWallGains(wall->port, backup::kCabinets);
    if (!backup::Write(path, [&gains](int cabinet) { return gains[static_cast<std::size_t>(cabinet)]; })) {
      return Fail(CALIBRATION_FILE_NOT_WRITTEN, std::string("the backup ") + path + " cannot be written");
    }
    return static_cast<int>(CALIBRATION_OK);
  });
}

int calibration_wall_write(calibration_wall* wall, const calibration_page* pages, int pageCount, Byte oneAtATime,
                           calibration_page_starting pageStarting, calibration_cabinet_written* written,
                           int* cabinetCount, int* mismatches) {
  if (wall == nullptr || (pages == nullptr && pageCount > 0) || written == nullptr || cabinetCount == nullptr ||
      mismatches == nullptr || pageCount < 0) {
    return Fail(CALIBRATION_BAD_ARGUMENT, "no wall or plan given");
  }
  *cabinetCount = 0;
  *mismatches = 0;
  // The plan is checked in full before the bridge is used, so one bad page refuses the whole plan
  // instead of leaving part of it on the wall.
  if (const std::string problem = PlanProblem(pages, pageCount); !problem.empty()) {
    return Fail(CALIBRATION_BAD_ARGUMENT, "refused, nothing written: " + problem);
  }
  return Guarded([&] {
    const lumitrim::PagePlan plan = PlanOf(pages, pageCount);
    // A silent cabinet would take the writes without a trace.
    for (const int cabinet : lumitrim::CabinetsOf(plan)) {
      // Every cabinet of the plan is asked before the first write; if one is silent, the others
      // are left unchanged too.
      if (!CabinetAnswers(wall->port, cabinet)) {
        return Fail(CALIBRATION_NO_CABINET,
                    "cabinet " + std::to_string(cabinet) + " does not answer at its address; nothing written");
      }
    }
    // Has to be set right before WritePlan, whose stop query is a plain function without context.
    // It is cleared afterwards so that the host's callback is not kept beyond the write it was
    // given for.
    Counter() = {pageStarting, 0, pageCount};
    const lumitrim::PlanWriteResult result = lumitrim::WritePlan(wall->port, plan, OrderOf(oneAtATime), &StopAsked);
    Counter() = {};
    // Copied out before the result code is chosen, so the host also learns what was stored after a
    // stop or a failed verification. `written` needs one entry per cabinet of the plan.
    for (const lumitrim::CabinetWritten& c : result.cabinets) {
      calibration_cabinet_written& out = written[(*cabinetCount)++];
      // Resets the entry, then the loop counts the pages in: with pages 4 and 10 stored,
      // pagesStoredCount is 2, pagesStored begins with 4, 10 and the remaining places are 0.
      out = {c.cabinet, 0, {}, ToByte(c.applied)};
      for (const int page : c.pagesStored) out.pagesStored[out.pagesStoredCount++] = page;
    }
    *mismatches = static_cast<int>(result.mismatches.size());
    // A stop takes precedence over mismatches in the result code, so after CALIBRATION_STOPPED the
    // host should still look at `mismatches`.
    if (result.stopped) return Fail(CALIBRATION_STOPPED, "stopped after the page each cabinet in flight was storing");
    if (!result.mismatches.empty()) {
      // The message gives the total but names only the first page; `mismatches` carries the same
      // total as a number.
      const lumitrim::PageMismatch& first = result.mismatches.front();
      return Fail(CALIBRATION_NOT_VERIFIED, std::to_string(result.mismatches.size()) +
                                                " written gain pages read back otherwise, the first cabinet " +
                                                std::to_string(first.wanted.cabinet) + " page " +
                                                std::to_string(first.wanted.page));
    }
    return static_cast<int>(CALIBRATION_OK);
  });
}

// Destroys the port together with the handle, so the pointer must not be used in a later call.
void calibration_wall_close(calibration_wall* wall) { delete wall; }

}  // extern "C"
