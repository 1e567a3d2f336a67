// history, verify and pattern: what the wall's calibration record holds, the
// wall as an outside instrument reads it, and the colour it shows that
// instrument.
#include <algorithm>
#include <iomanip>
#include <iterator>
#include <sstream>

#include "calibration/files/MeasurementFile.h"
#include "platform/Files.h"
#include "tools/wallctl/CalibrationArguments.h"
#include "tools/wallctl/CalibrationRecord.h"
#include "tools/wallctl/CalibrationReport.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/KeptLayout.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"
#include "tools/wallctl/WallLayout.h"
#include "tools/wallctl/WallQueries.h"

namespace wallctl {
namespace {

// The digest as text shows it: enough to tell files apart at a glance.
constexpr std::size_t kDigestShown = 12;

// Chromaticity keeps four decimals and luminance one, because the second setprecision applies only
// to what follows it. For 0.3127, 0.329 and 800 the text is "x 0.3127, y 0.3290, 800.0 cd/m²".
std::string TargetText(double x, double y, double luminance) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(4) << "x " << x << ", y " << y << std::setprecision(1) << ", " << luminance
       << " cd/m²";
  return text.str();
}

// Same number format as TargetText with the roles swapped: the percentage gets one decimal, the
// colour distance four. Tolerances of 2 and 0.004 read "±2.0 %, Δu'v' 0.0040".
std::string TolerancesText(double luminancePercent, double deltaUv) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(1) << "±" << luminancePercent << " %, Δu'v' " << std::setprecision(4)
       << deltaUv;
  return text.str();
}

// Builds one line per entry and adds the digest and the undo command only when the entry holds
// them. A digest shorter than kDigestShown is shown whole, since substr stops at the end of the
// string.
std::string EntryText(const CalibrationEntry& e) {
  std::string line = Line(e.date, ": target ", TargetText(e.targetX, e.targetY, e.targetLuminance), " (",
                          TolerancesText(e.luminanceTolerance, e.deltaUvTolerance), "); ", e.pagesWritten,
                          " gain pages written", e.completed ? "" : ", stopped part way", "; from ", e.measurementFile);
  if (!e.measurementDigest.empty()) line += " (digest " + e.measurementDigest.substr(0, kDigestShown) + ")";
  if (!e.backup.empty()) line += "; undo: wallctl restore --from " + e.backup;
  return line;
}

// Unlike EntryText this keeps the digest at full length and writes every key even when its string
// is empty, so a script finds the same fields in each entry.
nlohmann::json EntryJson(const CalibrationEntry& e) {
  return {{"date", e.date},
          {"targetX", e.targetX},
          {"targetY", e.targetY},
          {"targetLuminance", e.targetLuminance},
          {"luminanceTolerance", e.luminanceTolerance},
          {"deltaUvTolerance", e.deltaUvTolerance},
          {"measurementFile", e.measurementFile},
          {"measurementDigest", e.measurementDigest},
          {"backup", e.backup},
          {"pagesWritten", e.pagesWritten},
          {"completed", e.completed}};
}

// The target and tolerances verify judges by: those given, the rest from the
// record's last calibration; without one, the target must be given and the
// tolerances are calibrate's defaults.
struct Judged {
  calibration::Chromaticity white;
  double luminance = 0;
  calibration::Tolerances tolerances;
  std::string from;  // the calibration the target is of; empty: given
};

// Three layers, each overriding the one before: the default tolerances, the last recorded
// calibration, then the options given. An empty white or a luminance of 0 counts as not given.
// Without a record both must be given, or the job ends with a usage error before the measurement
// file is read.
Judged JudgedBy(const VerifyJob::Options& options, const std::string& record) {
  const std::vector<CalibrationEntry> entries = ReadCalibrationRecord(record);
  Judged judged;
  if (!entries.empty()) {
    const CalibrationEntry& last = entries.back();
    // Assigns the whole struct by position, so the order here must follow the members of Judged
    // and Tolerances. The neighbour step is not part of a recorded entry; it is set from the
    // options below.
    judged = {{last.targetX, last.targetY}, last.targetLuminance, {last.luminanceTolerance, last.deltaUvTolerance},
              last.date};
  } else if (options.white.empty() || options.luminance == 0) {
    throw JobError(ExitCode::Usage, "no calibration of this wall is recorded (" + record +
                                        ") to take the target from: give it with --white X,Y and --luminance CD");
  }
  // White and luminance are replaced independently: with --white alone, the luminance stays that
  // of the last calibration.
  if (!options.white.empty()) judged.white = WhiteArgument(options.white);
  if (options.luminance > 0) judged.luminance = options.luminance;
  // The fallback is the value already in `judged`, which is the recorded tolerance if there is a
  // calibration and the default of Tolerances otherwise.
  judged.tolerances.luminancePercent = options.luminanceTolerance.value_or(judged.tolerances.luminancePercent);
  judged.tolerances.deltaUv = options.deltaUvTolerance.value_or(judged.tolerances.deltaUv);
  judged.tolerances.neighbourStepPercent = options.stepTolerance;
  // The date is dropped only when both parts of the target were given. As long as one part still
  // comes from the record, VerifiedLine goes on naming that calibration.
  if (!options.white.empty() && options.luminance > 0) judged.from.clear();
  return judged;
}

// One white per module, in the order of m.modules; the other readings of a module play no part in
// the figures verify works out.
std::vector<calibration::Xyz> Whites(const measurements::Measurements& m) {
  std::vector<calibration::Xyz> whites;
  for (const auto& module : m.modules) whites.push_back(module.readings.white);
  return whites;
}

// Shared by Told and by the message Judge throws, so a pass and a failure describe the target in
// the same words.
std::string VerifiedLine(const VerifyJob::Result& result) {
  return Line("verified ", result.cabinets, " cabinets from ", result.measurements, " against the target ",
              TargetText(result.targetX, result.targetY, result.targetLuminance),
              result.targetFrom.empty() ? std::string(" (given)") : " of the calibration of " + result.targetFrom);
}

// The full-field colours of `pattern`, as the generator's levels.
struct FieldColour {
  // Also the word typed on the command line: PatternJob::Arguments offers these names and Run
  // compares against them, so a new row in kFieldColours is all a new colour needs there.
  const char* name;
  lumitrim::PatternLevels levels;
};
constexpr int kFull = lumitrim::kMaxPatternLevel;
constexpr FieldColour kFieldColours[] = {
    {"white", {kFull, kFull, kFull}}, {"red", {kFull, 0, 0}}, {"green", {0, kFull, 0}},
    {"blue", {0, 0, kFull}},          {"black", {0, 0, 0}},
};
// The picture again, the generator off.
constexpr char kPatternOff[] = "off";

}  // namespace

// The path goes into the result along with the entries, so that Told can say where it looked even
// when there are none.
HistoryJob::Result HistoryJob::Run(Session& session, const Options&, const Plan&) {
  const std::string record = CalibrationRecordPath(session);
  return {record, ReadCalibrationRecord(record)};
}

// Starts from an explicit array: a default-constructed json is null, and a wall without
// calibrations would then give null instead of [].
nlohmann::json HistoryJob::Json(const Result& result) {
  nlohmann::json entries = nlohmann::json::array();
  for (const CalibrationEntry& entry : result.entries) entries.push_back(EntryJson(entry));
  return {{"record", result.record}, {"calibrations", entries}};
}

Lines HistoryJob::Told(const Result& result) {
  if (result.entries.empty()) return {"no calibration of this wall is recorded (" + result.record + ")"};
  Lines lines{Line(result.entries.size(), result.entries.size() == 1 ? " calibration" : " calibrations",
                   " of this wall, oldest first (", result.record, "):")};
  for (const CalibrationEntry& entry : result.entries) lines.push_back(EntryText(entry));
  return lines;
}

// Options whose default is the last calibration's get no default_val here, since the record is not
// read until Run; JudgedBy fills them in. They must stay recognisable as not given: empty, 0 or an
// unset optional.
void VerifyJob::Arguments(CLI::App& job, Options& options) {
  job.add_option("--measurements", options.measurements, "the outside instrument's measurement file (CSV or CGATS)")
      ->type_name("FILE")
      ->required();
  job.add_option("--white", options.white,
                 "target white: chromaticity x,y, a colour temperature (6500K) or a daylight illuminant (D65) "
                 "(default: the last calibration's)")
      ->type_name("X,Y|K|D");
  job.add_option("--luminance", options.luminance, "target luminance in cd/m² (default: the last calibration's)")
      ->check(FiniteIn(0, kMaxLuminance, true));
  job.add_option("--tolerance-luminance", options.luminanceTolerance,
                 "pass: within ± this percent of the target (default: the last calibration's, else 2)")
      ->check(FiniteIn(0, kMaxLuminanceTolerance, true));
  job.add_option("--tolerance-duv", options.deltaUvTolerance,
                 "pass: within this Δu'v' of the target (default: the last calibration's, else 0.004)")
      ->check(FiniteIn(0, kMaxDeltaUvTolerance, true));
  // The one tolerance with a fixed default, because no calibration records it. default_val takes
  // the initial value of the Options member, so the number is kept in one place.
  job.add_option("--tolerance-step", options.stepTolerance,
                 "pass: no luminance step above this percent between modules that touch")
      ->default_val(options.stepTolerance)
      ->check(FiniteIn(0, kMaxLuminanceTolerance, true));
  job.add_option("--width", options.columns, "cabinets per row of the wall, as picture wall draws it (default: the layout kept "
                 "by 'wallctl layout' or 'sim reset --width', else 12)")
      ->check(InRange(1, kMaxLayoutColumns));
}

// Runs before the wall is touched. The white is parsed here only to check it, and the value is
// dropped; JudgedBy parses it again for use.
NoPlan VerifyJob::Check(const Options& options) {
  if (!options.white.empty()) WhiteArgument(options.white);
  if (!platform::FileExists(options.measurements)) {
    throw Failure("there is no measurement file " + options.measurements);
  }
  return {};
}

// The target is settled first, so a missing one is reported before the cabinets are counted. The
// cabinet count is then handed to the file reader and to the figures, which keeps both on the same
// wall size.
VerifyJob::Result VerifyJob::Run(Session& session, const Options& options, const Plan&) {
  const Judged judged = JudgedBy(options, CalibrationRecordPath(session));
  const int cabinets = WallCabinets(session.lumitrim());
  measurements::MeasurementRead read = measurements::ReadMeasurementFile(options.measurements, {cabinets});
  if (!read.ok()) throw Failure(read.error);

  calibration::Target target;
  target.white = judged.white;
  target.luminance = judged.luminance;
  // Derived from the two members set above, so it has to be computed again whenever white or
  // luminance changes.
  target.xyz = calibration::FromChromaticity(judged.white, judged.luminance);
  CalibrationFigures figures{cabinets, LayoutColumns(session, options.columns), target, judged.tolerances, {}, {}, {}};
  // Only the measured state is filled in, under the label "measured"; verify has no earlier state
  // to compare it with.
  figures.after = {"measured", Whites(read.measurements), {}};
  Result result{options.measurements, cabinets, judged.white.x, judged.white.y, judged.luminance, judged.from,
                MeasuredFiguresJson(figures), false};
  // The verdict is taken from the figures instead of being worked out again, so the two cannot
  // disagree. The conversion from json throws if "pass" is not a boolean.
  result.pass = result.figures["pass"];
  return result;
}

// JobOf::run has stored the result by the time it calls this, so Json and Told can still tell all
// of it after the throw. The exception sets the exit code and repeats the figures, one per line.
void VerifyJob::Judge(const Result& result) {
  if (result.pass) return;
  std::string message = "measured out of tolerance: " + VerifiedLine(result);
  for (const std::string& line : MeasuredFiguresLines(result.figures)) message += "\n" + line;
  throw JobError(ExitCode::OutOfTolerance, message);
}

// targetFrom is null when the whole target was given on the command line, and otherwise the date
// of the calibration.
nlohmann::json VerifyJob::Json(const Result& result) {
  return {{"measurements", result.measurements},
          {"cabinets", result.cabinets},
          {"target", {{"x", result.targetX}, {"y", result.targetY}, {"luminance", result.targetLuminance}}},
          {"targetFrom", result.targetFrom.empty() ? nlohmann::json() : nlohmann::json(result.targetFrom)},
          {"figures", result.figures},
          {"pass", result.pass}};
}

Lines VerifyJob::Told(const Result& result) {
  Lines lines{VerifiedLine(result)};
  for (std::string& line : MeasuredFiguresLines(result.figures)) lines.push_back(std::move(line));
  lines.push_back(result.pass ? "pass" : "FAIL");
  return lines;
}


// The accepted words are built from kFieldColours plus "off". Run relies on this, as it takes a
// word it does not find in the table to mean "off".
void PatternJob::Arguments(CLI::App& job, Options& options) {
  std::vector<std::string> names;
  for (const FieldColour& colour : kFieldColours) names.push_back(colour.name);
  names.push_back(kPatternOff);
  job.add_option("colour", options.colour, "white, red, green, blue or black at full level; off: the picture again")
      ->required()
      ->check(CLI::IsMember(names));
}

// Reaching the end of the table means "off": the generator is stopped and the result carries no
// levels. Json and Told tell the two cases apart by that alone.
PatternJob::Result PatternJob::Run(Session& session, const Options& options, const Plan&) {
  LumitrimPort& port = session.lumitrim();
  const auto* colour = std::find_if(std::begin(kFieldColours), std::end(kFieldColours),
                                    [&options](const FieldColour& c) { return options.colour == c.name; });
  if (colour == std::end(kFieldColours)) {
    lumitrim::EndTestPattern(port);
    return {options.colour, std::nullopt};
  }
  if (!lumitrim::ShowTestPattern(port, colour->levels)) throw Failure("the pattern generator refused the levels");
  return {options.colour, colour->levels};
}

// Black has levels too, all 0, so it reports "generator": true; only "off" gives false and leaves
// out "levels".
nlohmann::json PatternJob::Json(const Result& result) {
  nlohmann::json json = {{"pattern", result.colour}, {"generator", result.levels.has_value()}};
  if (result.levels) {
    json["levels"] = {{"red", result.levels->red}, {"green", result.levels->green}, {"blue", result.levels->blue}};
  }
  return json;
}

Lines PatternJob::Told(const Result& result) {
  if (!result.levels) return {"every cabinet shows the picture again (pattern generator off)"};
  const lumitrim::PatternLevels& l = *result.levels;
  return {Line("every cabinet shows full-field ", result.colour, " from its pattern generator (levels ", l.red, ", ",
               l.green, ", ", l.blue, " of ", kFull, "); 'wallctl pattern off' shows the picture again")};
}

}  // namespace wallctl
