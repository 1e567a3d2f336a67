/*
 * Turns the whites and gains of a wall's modules, before and after a calibration, into uniformity
 * figures as JSON, into console lines and tables made from that JSON, and into a report folder
 * with a CSV, heatmaps and an HTML page. FiguresJson computes; TargetText, FigureTable,
 * VerdictTable and FiguresLines read its result by key, so a key renamed in one place must be
 * renamed in the others. WriteReportFiles fills a new dated folder, then copies it to the latest
 * folder. Whites and flags share one flat index, cabinet * kModulesPerCabinet + module. What
 * cannot be computed or written ends in a Failure.
 */
#include "tools/wallctl/CalibrationReport.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string_view>

#include "platform/Files.h"
#include "tools/wallctl/Job.h"
#include "tools/wallctl/Pictures.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/WallLayout.h"

namespace wallctl {
namespace {

using calibration::Xyz;

namespace file {
constexpr char kModules[] = "modules.csv";
constexpr char kHtml[] = "report.html";
// Each name carries its unit where it has one; the colour of each side is
// written under the side's suffix (X_before_cd_m2, x_before, ...), and
// before_source and after_source say whether the side was measured or
// predicted.
constexpr char kModulesPlace[] =
    "cabinet,module,column,row,red_before,green_before,blue_before,red_after,green_after,blue_after";
// The order is the order in which WriteColour writes its seven values; change the two together.
constexpr const char* kColourColumns[] = {"X_{}_cd_m2", "Y_{}_cd_m2", "Z_{}_cd_m2", "x_{}", "y_{}", "u_prime_{}",
                                          "v_prime_{}"};
// These nine names match the tail of each row in ModulesCsv, in the same order. With the ten of
// kModulesPlace and seven colour columns for each of two sides, a row has 33 fields.
constexpr char kModulesFigures[] =
    "luminance_error_before_percent,luminance_error_after_percent,duv_before,duv_after,de00_before,de00_after,"
    "shortfall,before_source,after_source";
constexpr std::string_view kSidePlace = "{}";
constexpr const char* kSides[] = {"before", "after"};
constexpr char kDefaultFolder[] = "calibration-report";
constexpr char kLatest[] = "latest";
// Holds no colon, which Windows does not allow in a file name, and runs from year to second, so
// that sorting by name sorts by time.
constexpr char kFolderStamp[] = "%Y-%m-%d-%H%M%S";
// What the job's result tells that the report's header shows.
constexpr const char* kSummaryKeys[] = {"measurements", "instrument", "dryRun", "excluded", "cabinetsSilent",
                                        "cabinetsNotAsked", "serials"};
}  // namespace file

// Whether each module of the wall (cabinet * 24 + module) has figures.
std::vector<bool> Figured(const CalibrationFigures& f) {
  // Every module counts as figured until notFigured names it. The ids must lie on the wall, since
  // the index is not checked: cabinet 2, module 5 is entry 2 * 24 + 5 = 53.
  std::vector<bool> figured(static_cast<std::size_t>(f.cabinets * formats::kModulesPerCabinet), true);
  for (const calibration::ModuleId& id : f.notFigured) {
    figured[static_cast<std::size_t>(id.cabinet * formats::kModulesPerCabinet + id.module)] = false;
  }
  return figured;
}

// The figures of the modules that have them, and of the neighbours among them.
calibration::UniformityReport Uniformity(const CalibrationFigures& f, const WallWhites& whites) {
  const std::vector<bool> figured = Figured(f);
  std::vector<Xyz> figuredWhites;
  // Maps a wall index to the module's position in the shortened list of whites. With module 1 of
  // 0, 1, 2 left out, indexOf[2] is 1, so the pair (0, 2) is passed on as (0, 1). The entry of a
  // module without figures stays 0 and means nothing.
  std::vector<std::size_t> indexOf(figured.size());
  for (std::size_t i = 0; i < figured.size(); ++i) {
    if (!figured[i]) continue;
    indexOf[i] = figuredWhites.size();
    figuredWhites.push_back(whites.whites[i]);
  }
  std::vector<calibration::NeighbourPair> neighbours;
  for (const auto& [a, b] : NeighbourPairs(f.cabinets, f.columns)) {
    // A pair counts when both of its modules have figures; this also keeps the meaningless entries
    // of indexOf from being read.
    if (figured[a] && figured[b]) neighbours.push_back({indexOf[a], indexOf[b]});
  }
  calibration::UniformityReport report =
      calibration::MeasureUniformity(figuredWhites, f.target.xyz, neighbours, f.tolerances);
  if (!report.ok()) throw Failure("the " + whites.source + " whites give no figures: " + report.error);
  return report;
}

// Unlike Uniformity, this passes the whites of the whole wall in their order, to match
// ModulePlaces one for one. The centre module therefore comes back as a wall index, which
// UniformityJson splits into cabinet and module.
calibration::SpatialUniformity Spatial(const CalibrationFigures& f, const WallWhites& whites) {
  calibration::SpatialUniformity spatial =
      calibration::MeasureSpatialUniformity(whites.whites, ModulePlaces(f.cabinets, f.columns));
  if (!spatial.ok()) throw Failure("the " + whites.source + " whites give no zone figures: " + spatial.error);
  return spatial;
}

// Whether the side passes once the modules left short of the target (by
// --clip or out of their gamut) are counted as on it: a FAIL that is theirs
// alone is told as such.
bool PassesButForShortfall(const CalibrationFigures& f, const WallWhites& whites) {
  // Works on a copy, as the caller's whites must stay as measured or predicted. Modules short of
  // the target get exactly the target white, so their own error vanishes, and a step to a
  // neighbour is then judged from the target too.
  WallWhites others = whites;
  for (const calibration::ModuleId& id : f.shortfall) {
    others.whites[static_cast<std::size_t>(id.cabinet * formats::kModulesPerCabinet + id.module)] = f.target.xyz;
  }
  return Uniformity(f, others).pass();
}

// Column and row stay counted from 0 here and the luminance deviation stays a fraction; ZoneText
// adds the 1 and the percent.
nlohmann::json ZoneJson(const calibration::Zone& zone) {
  return {{"column", zone.column},
          {"row", zone.row},
          {"modules", zone.modules},
          {"luminanceDeviation", zone.luminanceDeviation},
          {"deltaE00ToCentre", zone.deltaE00ToCentre}};
}

// Joins the two reports of one side into one object. The keys are those kFigureRows, Verdict,
// ZoneText and VerdictTable look up. Ranges, deviations and steps of luminance are kept as
// fractions, which Percent multiplies by 100 for display. The centre module's wall index is split
// by division: 53 becomes cabinet 2, module 5 with 24 modules to a cabinet.
nlohmann::json UniformityJson(const calibration::UniformityReport& r, const calibration::SpatialUniformity& s,
                              const std::string& source) {
  nlohmann::json zones = nlohmann::json::array();
  for (const calibration::Zone& zone : s.zones) zones.push_back(ZoneJson(zone));
  return {{"source", source},
          {"meanDeltaE00ToCentre", s.meanDeltaE00ToCentre},
          {"maxDeltaE00ToCentre", s.maxDeltaE00ToCentre},
          {"meanDeltaE00ToMean", s.meanDeltaE00ToMean},
          {"maxDeltaE00ToMean", s.maxDeltaE00ToMean},
          {"centreModule",
           {{"cabinet", s.centreModule / formats::kModulesPerCabinet},
            {"module", s.centreModule % formats::kModulesPerCabinet}}},
          {"zoneGrid", {{"columns", s.zoneColumns}, {"rows", s.zoneRows}}},
          {"zones", zones},
          {"worstZone", ZoneJson(s.zones[s.worstZone])},
          {"neighbourStepPass", r.neighbourStepPass},
          {"meanLuminance", r.meanLuminance},
          {"minLuminance", r.minLuminance},
          {"maxLuminance", r.maxLuminance},
          {"luminanceRange", r.luminanceRange},
          {"luminanceDeviation", r.luminanceDeviation},
          {"maxDeltaUv", r.maxDeltaUv},
          {"p95DeltaUv", r.p95DeltaUv},
          {"maxNeighbourDeltaUv", r.maxNeighbourDeltaUv},
          {"maxNeighbourLuminanceStep", r.maxNeighbourLuminanceStep},
          {"meanDeltaE00", r.meanDeltaE00},
          {"p95DeltaE00", r.p95DeltaE00},
          {"maxDeltaE00", r.maxDeltaE00},
          {"luminancePass", r.luminancePass},
          {"chromaticityPass", r.chromaticityPass},
          {"pass", r.pass()}};
}

// Always writes the given number of decimals, rounded and without an exponent, so 0.00004 with 4
// digits reads "0.0000".
std::string Fixed(double value, int digits) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(digits);
  text << value;
  return text.str();
}

std::string Percent(const nlohmann::json& value) { return Fixed(value.get<double>() * 100, 2) + " %"; }
// Takes a fraction: 0.0412 becomes "+4.12 %". A negative value brings its own minus sign, and the
// sign is chosen before rounding.
std::string SignedPercent(double value) { return (value >= 0 ? "+" : "") + Fixed(value * 100, 2) + " %"; }
std::string Jncd(double deltaUv) { return Fixed(deltaUv / calibration::kJncdDeltaUv, 2) + " JNCD"; }
// Δu'v' beside the same in just-noticeable colour differences.
std::string DeltaUvText(const nlohmann::json& value) {
  return Fixed(value.get<double>(), 4) + " (" + Jncd(value.get<double>()) + ")";
}
std::string Hundredths(const nlohmann::json& value) { return Fixed(value.get<double>(), 2); }

// One line of the figures table: the key is looked up in a side's JSON from UniformityJson, and
// the formatter turns that value into text. The formatter is a plain function pointer, so a lambda
// given here cannot capture anything.
struct FigureRow {
  const char* label;
  const char* key;
  std::string (*format)(const nlohmann::json&);
};

// The order here is the printed order, for both FigureTable and MeasuredFiguresLines. Each key
// must be one that UniformityJson writes, because the lookup on a const JSON object does not
// handle a missing key.
constexpr FigureRow kFigureRows[] = {
    {"white luminance, mean (cd/m²)", "meanLuminance", [](const nlohmann::json& v) { return Fixed(v, 1); }},
    {"luminance (max - min) / mean", "luminanceRange", Percent},
    {"luminance std / mean", "luminanceDeviation", Percent},
    {"Δu'v' to the target, max", "maxDeltaUv", DeltaUvText},
    {"Δu'v' to the target, 95th percentile", "p95DeltaUv", DeltaUvText},
    {"Δu'v' between neighbours, max", "maxNeighbourDeltaUv", DeltaUvText},
    {"luminance step between neighbours, max", "maxNeighbourLuminanceStep", Percent},
    {"ΔE00, mean", "meanDeltaE00", Hundredths},
    {"ΔE00, 95th percentile", "p95DeltaE00", Hundredths},
    {"ΔE00, max", "maxDeltaE00", Hundredths},
    {"ΔE00 to the centre module, mean", "meanDeltaE00ToCentre", Hundredths},
    {"ΔE00 to the centre module, max", "maxDeltaE00ToCentre", Hundredths},
    {"ΔE00 to the wall's mean white, mean", "meanDeltaE00ToMean", Hundredths},
    {"ΔE00 to the wall's mean white, max", "maxDeltaE00ToMean", Hundredths},
};

// Names all three checks, so that a failing side shows which of the limits it missed.
std::string Verdict(const nlohmann::json& side) {
  return std::string(side["luminancePass"].get<bool>() ? "luminance pass" : "luminance FAIL") + ", " +
         (side["chromaticityPass"].get<bool>() ? "colour pass" : "colour FAIL") + ", " +
         (side["neighbourStepPass"].get<bool>() ? "steps pass" : "steps FAIL");
}

// "column 1, row 1: +4.12 %, ΔE00 2.10": luminance to the wall's mean and
// ΔE00 to the centre zone, numbered from 1 at the top left as the heatmaps
// show the wall.
std::string ZoneText(const nlohmann::json& side) {
  const auto& zone = side["worstZone"];
  return Line("column ", zone["column"].get<int>() + 1, ", row ", zone["row"].get<int>() + 1, ": ",
              SignedPercent(zone["luminanceDeviation"]), ", ΔE00 ", Hundredths(zone["deltaE00ToCentre"]));
}

nlohmann::json TargetJson(const calibration::Target& t) {
  nlohmann::json target = {{"x", t.white.x}, {"y", t.white.y}, {"luminance", t.luminance}};
  // The two keys are written together or not at all, which lets TargetText test for "cct" alone
  // before it reads both.
  if (const auto cct = calibration::ColourTemperatureOf(t.white)) {
    target["cct"] = cct->kelvin;
    target["duv"] = cct->duv;
  }
  return target;
}

}  // namespace

std::string TargetText(const nlohmann::json& figures) {
  const nlohmann::json& t = figures["target"];
  std::string text = "target white x " + Fixed(t["x"], 4) + ", y " + Fixed(t["y"], 4);
  if (!t.contains("cct")) return text + " (no colour temperature: further than 0.05 from the Planckian locus)";
  // The sign is always shown, since it tells on which side of the Planckian locus the white lies:
  // plus is above, towards green.
  const double duv = t["duv"];
  return text + ": CCT " + Fixed(t["cct"], 0) + " K, Duv " + (duv >= 0 ? "+" : "") + Fixed(duv, 4);
}

// Takes the JSON of FiguresJson, with both sides present; the result of MeasuredFiguresJson has
// neither.
std::vector<FigureCells> FigureTable(const nlohmann::json& figures) {
  std::vector<FigureCells> table;
  for (const FigureRow& row : kFigureRows) {
    table.push_back({row.label, row.format(figures["before"][row.key]), row.format(figures["after"][row.key])});
  }
  // The zone row stands outside kFigureRows because its label holds the grid size and its text
  // joins several values. The grid is read from the before side, as both sides are laid out from
  // the same cabinets and columns.
  const auto& grid = figures["before"]["zoneGrid"];
  table.push_back({Line("worst of ", grid["columns"], " x ", grid["rows"], " zones"),
                   ZoneText(figures["before"]), ZoneText(figures["after"])});
  return table;
}

std::vector<FigureCells> VerdictTable(const nlohmann::json& figures) {
  const auto& t = figures["tolerances"];
  // Leaves the label empty: each one quotes its own tolerance and is filled in below.
  const auto verdict = [&](const char* key) {
    return FigureCells{"", figures["before"][key].get<bool>() ? "pass" : "FAIL",
                       figures["after"][key].get<bool>() ? "pass" : "FAIL"};
  };
  FigureCells luminance = verdict("luminancePass"), colour = verdict("chromaticityPass"),
              step = verdict("neighbourStepPass");
  // The tolerances are already in percent, unlike the measured fractions, so they are not
  // multiplied by 100: 5 reads "±5.0 %".
  luminance.label = "luminance within ±" + Fixed(t["luminancePercent"], 1) + " % of the target";
  colour.label = "Δu'v' within " + Fixed(t["deltaUv"], 4) + " (" + Jncd(t["deltaUv"]) + ") of the target";
  step.label = "neighbour steps within " + Fixed(t["neighbourStepPercent"], 1) + " %";
  return {luminance, colour, step};
}

// A folder that was given wins, dry run or not. Without one, a dry run gets the empty string back
// and a real run gets the default folder.
std::string ReportFolderFor(const std::string& given, bool dryRun) {
  if (!given.empty() || dryRun) return given;
  return file::kDefaultFolder;
}

nlohmann::json ReportSummary(const nlohmann::json& result, const std::vector<std::string>& lines) {
  // Rebuilds the figure lines in order to leave them out of the summary, which carries the figures
  // as JSON already. The match is by exact text, so the caller's lines must come from FiguresLines
  // with these same figures; a line that differs in one character stays in.
  const std::vector<std::string> figureLines = FiguresLines(result["figures"]);
  nlohmann::json summary = {{"lines", nlohmann::json::array()}, {"figures", result["figures"]}};
  for (const std::string& line : lines) {
    if (std::find(figureLines.begin(), figureLines.end(), line) == figureLines.end()) summary["lines"].push_back(line);
  }
  // A key the result lacks is left out of the summary, not written as null.
  for (const char* key : file::kSummaryKeys) {
    if (result.contains(key)) summary[key] = result[key];
  }
  return summary;
}

namespace {

// Width in characters, not bytes: the labels hold Greek letters and primes.
std::size_t Characters(const std::string& text) {
  std::size_t characters = 0;
  // Counts the bytes that do not continue a UTF-8 character; continuation bytes have 10 as their
  // top two bits. "Δ" is the two bytes CE 94, of which CE counts, so "Δu'v'" is 6 bytes but 5
  // characters.
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80 ? 1 : 0;
  return characters;
}

// Text at or over the width comes back whole, never cut, so the width must exceed the longest text
// for a gap to remain.
std::string Padded(std::string text, std::size_t width) {
  const std::size_t characters = Characters(text);
  if (characters < width) text.append(width - characters, ' ');
  return text;
}

// Binary mode keeps the bytes as they are, which the PNG files need. A file that cannot be opened
// reads as an empty string.
std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::string& path, const std::string& text) {
  std::string reason;
  if (!platform::ReplaceWholeFile(path, text, &reason)) throw Failure("cannot write " + path + ": " + reason);
}

std::string ModulesHeader() {
  std::string header = file::kModulesPlace;
  for (const char* side : file::kSides) {
    // The column is a copy because replace changes it: "X_{}_cd_m2" becomes "X_before_cd_m2". All
    // columns of the before side come ahead of those of the after side, as ModulesCsv calls
    // WriteColour.
    for (std::string column : file::kColourColumns) {
      header += "," + column.replace(column.find(file::kSidePlace), file::kSidePlace.size(), side);
    }
  }
  return header + "," + file::kModulesFigures;
}

// X, Y, Z, x, y, u', v' of one module white; a dark module has no
// chromaticity, its columns left empty.
void WriteColour(std::ostringstream& out, const Xyz& white) {
  out << ',' << white.X << ',' << white.Y << ',' << white.Z;
  if (!calibration::HasChromaticity(white)) {
    // Four commas make four empty fields, for x, y, u' and v', so the fields that follow stay
    // under their headings.
    out << ",,,,";
    return;
  }
  const calibration::Chromaticity xy = calibration::ToChromaticity(white);
  const calibration::Uv uv = calibration::ToUv(white);
  out << ',' << xy.x << ',' << xy.y << ',' << uv.u << ',' << uv.v;
}

std::string ModulesCsv(const CalibrationFigures& f) {
  std::set<std::pair<int, int>> short_;
  for (const auto& id : f.shortfall) short_.insert({id.cabinet, id.module});
  std::ostringstream out;
  // Six significant digits, not six decimals: 1234.5678 is written as 1234.57.
  out.precision(6);
  out << ModulesHeader() << platform::kLineEnd;
  const std::vector<bool> figured = Figured(f);
  for (int cabinet = 0; cabinet < f.cabinets; ++cabinet) {
    for (int module = 0; module < formats::kModulesPerCabinet; ++module) {
      const auto index = static_cast<std::size_t>(cabinet * formats::kModulesPerCabinet + module);
      // A module without figures gets no row, so a row's position in the file is not the module's
      // index; the cabinet and module columns identify it.
      if (!figured[index]) continue;
      const Place place = ModulePlace(cabinet, module, f.columns);
      // The gains are nested by cabinet and then module, while the whites beside them use the flat
      // index.
      const auto& gb = f.before.gains[static_cast<std::size_t>(cabinet)][static_cast<std::size_t>(module)];
      const auto& ga = f.after.gains[static_cast<std::size_t>(cabinet)][static_cast<std::size_t>(module)];
      const calibration::ModuleFigures b = calibration::FiguresOf(f.before.whites[index], f.target);
      const calibration::ModuleFigures a = calibration::FiguresOf(f.after.whites[index], f.target);
      out << cabinet << ',' << module << ',' << place.column << ',' << place.row << ',' << gb.red << ',' << gb.green
          << ',' << gb.blue << ',' << ga.red << ',' << ga.green << ',' << ga.blue;
      WriteColour(out, f.before.whites[index]);
      WriteColour(out, f.after.whites[index]);
      out << ',' << b.luminanceErrorPercent << ',' << a.luminanceErrorPercent << ',' << b.deltaUv << ',' << a.deltaUv
          << ',' << b.deltaE00 << ',' << a.deltaE00 << ',' << (short_.contains({cabinet, module}) ? 1 : 0) << ','
          << f.before.source << ',' << f.after.source << platform::kLineEnd;
    }
  }
  return out.str();
}

// The robust ends of a scale: the 1st to the 99th percentile of the values
// shown on it, so that one module far off does not wash out the others; a
// signed scale is even about 0.
std::pair<double, double> RobustScale(const std::vector<double>& values, bool signedScale) {
  std::vector<double> finite;
  for (const double v : values) {
    if (std::isfinite(v)) finite.push_back(v);
  }
  // Nothing to scale by: the range still needs a width above zero, so it becomes -1 to 1, or 0 to
  // 1 when unsigned.
  if (finite.empty()) return {signedScale ? -1.0 : 0.0, 1.0};
  const double p1 = calibration::Percentile(finite, 1), p99 = calibration::Percentile(finite, 99);
  // A signed scale takes the larger magnitude of its two ends: with percentiles -2 and 3.5 it runs
  // from -3.5 to 3.5. An unsigned one runs from 0 to the 99th percentile.
  double high = signedScale ? std::max(std::abs(p1), std::abs(p99)) : p99;
  // Nearly every module on 0: the scale reaches the one that is not, or 1.
  const double largest = std::abs(*std::max_element(finite.begin(), finite.end(), [](double a, double b) {
    return std::abs(a) < std::abs(b);
  }));
  // With 999 modules at 0 and one at 4, both percentiles are 0 and the end becomes 4. With all of
  // them at 0 it becomes 1, so the two ends never meet.
  if (!(high > 0)) high = largest > 0 ? largest : 1;
  return {signedScale ? -high : 0.0, high};
}

// Values on either end are inside. The test is negated so that a NaN, for which both comparisons
// are false, counts as beyond the scale.
int OutliersOf(const Heatmap& map) {
  return static_cast<int>(std::count_if(map.values.begin(), map.values.end(),
                                        [&](double v) { return !(v >= map.low && v <= map.high); }));
}

// The legend's text of the scale: its ends, what lies beyond, the tolerance
// and how the wall is seen.
std::string ScaleLegend(const Heatmap& map, const std::string& what, const std::string& tolerance) {
  // Reads the values, ends, digits and unit of the map, so these must be set before the legend is
  // made. The ends get one digit more than the map's own: with 1 digit and ±3.5, the text is
  // "scale -3.50% .. 3.50%".
  const int outliers = OutliersOf(map);
  std::string legend = what + "; scale " + Fixed(map.low, map.digits + 1) + map.unit + " .. " +
                       Fixed(map.high, map.digits + 1) + map.unit + " (1st to 99th percentile); green: " +
                       (outliers == 1 ? "1 module" : std::to_string(outliers) + " modules") + " beyond the scale";
  if (!tolerance.empty()) legend += "; tol: " + tolerance;
  return legend + "; seen from the front, cabinet 0 at the top left";
}

// Luminance (to each side's mean), Δu'v' (to the target) and the direction
// of that offset, before beside after: the two sides on one scale, and the
// after-side again on its own scale so that what is left can be seen.
std::vector<std::vector<std::pair<std::string, Heatmap>>> Heatmaps(const CalibrationFigures& f) {
  const WallWhites* sides[2] = {&f.before, &f.after};
  const char* names[2] = {"before", "after"};
  std::vector<double> luminance[2], deltaUv[2], direction[2];
  const calibration::Uv target = calibration::ToUv(f.target.xyz);
  const std::vector<bool> figured = Figured(f);
  // Held as a double so that the mean below is not an integer division. If no module has figures
  // the count is 0, but nothing is divided by it, as the sum divides for figured modules alone.
  const auto count = static_cast<double>(std::count(figured.begin(), figured.end(), true));
  for (int side = 0; side < 2; ++side) {
    const std::vector<Xyz>& whites = sides[side]->whites;
    double mean = 0;
    for (std::size_t i = 0; i < whites.size(); ++i) mean += figured[i] ? whites[i].Y / count : 0;
    for (std::size_t i = 0; i < whites.size(); ++i) {
      // A module without figures shows as on the mean and the target.
      const Xyz& white = whites[i];
      // Percent off the side's own mean: 840 against a mean of 800 gives 5. A mean of 0, as on a
      // dark wall, gives 0 for every module instead of a division by zero.
      luminance[side].push_back(mean > 0 && figured[i] ? (white.Y / mean - 1) * 100 : 0);
      const double uv = figured[i] ? calibration::FiguresOf(white, f.target).deltaUv : 0;
      // A difference that is not finite is drawn as 0, which keeps it out of the scale and the
      // outlier count.
      deltaUv[side].push_back(std::isfinite(uv) ? uv : 0);
      // A white without chromaticity is put on the target, so both offsets are 0 and the angle is
      // 0. Otherwise the angle is in radians from the +u' axis: an offset straight along +v' gives
      // half of pi.
      const calibration::Uv at = calibration::HasChromaticity(white) ? calibration::ToUv(white) : target;
      direction[side].push_back(std::atan2(at.v - target.v, at.u - target.u));
    }
  }
  // Takes the array of two sides and joins them, so that one scale covers both and equal colours
  // mean equal values before and after.
  const auto both = [](const std::vector<double>* values) {
    std::vector<double> joined = values[0];
    joined.insert(joined.end(), values[1].begin(), values[1].end());
    return joined;
  };
  const auto [lumLow, lumHigh] = RobustScale(both(luminance), true);
  const auto [ownLumLow, ownLumHigh] = RobustScale(luminance[1], true);
  // The low end of an unsigned scale is always 0, so uvMap and directionMap are given the high end
  // alone.
  const auto [uvLow, uvHigh] = RobustScale(both(deltaUv), false);
  const auto [ownUvLow, ownUvHigh] = RobustScale(deltaUv[1], false);
  const std::string luminanceTolerance = "± " + Fixed(f.tolerances.luminancePercent, 1) + " % (the luminance tolerance)";
  const std::string uvTolerance = Fixed(f.tolerances.deltaUv, 4) + " (" + Jncd(f.tolerances.deltaUv) + ")";
  const auto when = [&](int side) { return std::string(names[side]) + " (" + sides[side]->source + ")"; };
  const auto luminanceMap = [&](int side, double low, double high, const std::string& scale) {
    Heatmap map{luminance[side], f.columns, low, high, "Luminance to the mean, " + when(side) + scale,
                "", "%", 1, f.tolerances.luminancePercent, {}};
    // The legend is filled in after the map is built, because ScaleLegend counts the outliers from
    // the map's own values and ends.
    map.legend = ScaleLegend(map, "white luminance to the wall's mean", luminanceTolerance);
    return map;
  };
  const auto uvMap = [&](int side, double high, const std::string& scale) {
    Heatmap map{deltaUv[side], f.columns, 0, high, "Δu'v' to the target, " + when(side) + scale, "", "", 3,
                f.tolerances.deltaUv, {}};
    map.legend = ScaleLegend(map, "Δu'v' to the target white", uvTolerance);
    return map;
  };
  // The u'v' distances set the brightness and the angles the hue. Both sides use the shared high
  // end, so brightness can be compared between them.
  const auto directionMap = [&](int side) {
    return Heatmap{deltaUv[side], f.columns, 0, uvHigh, "u'v' offset direction, " + when(side),
                   "hue: the direction of each module's u'v' offset from the target (+u' redder, +v' greener); "
                   "brightness: its size, full at " + Fixed(uvHigh, 4) + " and beyond; seen from the front, cabinet "
                   "0 at the top left",
                   "", 0, 0, direction[side]};
  };
  const std::string own = ", own scale";
  // Each inner list is one group, and WriteReportInto keeps the grouping for the HTML page. The
  // file names must differ from one another: they share a folder and are the keys of the "scales"
  // object.
  return {{{"luminance-before.png", luminanceMap(0, lumLow, lumHigh, "")},
           {"luminance-after.png", luminanceMap(1, lumLow, lumHigh, "")}},
          {{"luminance-after-own-scale.png", luminanceMap(1, ownLumLow, ownLumHigh, own)}},
          {{"duv-before.png", uvMap(0, uvHigh, "")}, {"duv-after.png", uvMap(1, uvHigh, "")}},
          {{"duv-after-own-scale.png", uvMap(1, ownUvHigh, own)}},
          {{"duv-direction-before.png", directionMap(0)}, {"duv-direction-after.png", directionMap(1)}}};
}

}  // namespace

// Both sides must give figures, or a Failure from Uniformity or Spatial ends the call. The
// top-level "pass" speaks for the after side alone.
nlohmann::json FiguresJson(const CalibrationFigures& f) {
  const calibration::UniformityReport before = Uniformity(f, f.before);
  const calibration::UniformityReport after = Uniformity(f, f.after);
  nlohmann::json figures = {
      {"before", UniformityJson(before, Spatial(f, f.before), f.before.source)},
      {"after", UniformityJson(after, Spatial(f, f.after), f.after.source)},
      {"target", TargetJson(f.target)},
      {"tolerances",
       {{"luminancePercent", f.tolerances.luminancePercent},
        {"deltaUv", f.tolerances.deltaUv},
        {"neighbourStepPercent", f.tolerances.neighbourStepPercent}}},
      {"shortfallModules", f.shortfall.size()},
      {"pass", after.pass()}};
  // The key is present just when the after side fails and some modules fell short, so readers must
  // test for it first. True means the FAIL goes away once those modules count as on target.
  if (!after.pass() && !f.shortfall.empty()) figures["failOnlyInShortfall"] = PassesButForShortfall(f, f.after);
  return figures;
}

nlohmann::json MeasuredFiguresJson(const CalibrationFigures& f) {
  // FiguresJson wants two sides, so the after side stands in for both and the before side of the
  // argument is not used. The "after" object is then renamed to "measured", while the target,
  // tolerances and verdict stay. FiguresLines and FigureTable cannot read the result, as both
  // sides are gone.
  CalibrationFigures measured = f;
  measured.before = f.after;
  nlohmann::json figures = FiguresJson(measured);
  figures["measured"] = figures["after"];
  figures.erase("before");
  figures.erase("after");
  return figures;
}

std::vector<std::string> MeasuredFiguresLines(const nlohmann::json& figures) {
  const auto& measured = figures["measured"];
  // The longest label, "luminance step between neighbours, max", has 38 characters, which leaves
  // two spaces before the value. A longer label needs a larger width.
  constexpr std::size_t kLabel = 40;
  std::vector<std::string> lines;
  for (const FigureRow& row : kFigureRows) lines.push_back(Padded(row.label, kLabel) + row.format(measured[row.key]));
  const auto& t = figures["tolerances"];
  lines.push_back(Line("tolerances: luminance ±", Fixed(t["luminancePercent"], 1), " %, Δu'v' ",
                       Fixed(t["deltaUv"], 4), " to the target"));
  lines.push_back("measured: " + Verdict(measured));
  return lines;
}

std::vector<std::string> FiguresLines(const nlohmann::json& figures) {
  const auto& before = figures["before"];
  const auto& after = figures["after"];
  constexpr std::size_t kLabel = 40, kGap = 2;
  const std::vector<FigureCells> table = FigureTable(figures);
  std::size_t column = 0;
  // The after column starts two characters past the widest before text, measured in characters
  // because the values hold Greek letters and primes.
  for (const FigureCells& row : table) column = std::max(column, Characters(row.before) + kGap);
  std::vector<std::string> lines{Padded("", kLabel) + Padded("before", column) + "after (" +
                                 after["source"].get<std::string>() + ")"};
  for (const FigureCells& row : table) lines.push_back(Padded(row.label, kLabel) + Padded(row.before, column) + row.after);
  lines.push_back(TargetText(figures));
  const auto& t = figures["tolerances"];
  lines.push_back(Line("tolerances: luminance ±", Fixed(t["luminancePercent"], 1), " %, Δu'v' ",
                       Fixed(t["deltaUv"], 4), " (", Jncd(t["deltaUv"]), ") to the target, neighbour step ",
                       Fixed(t["neighbourStepPercent"], 1), " %"));
  lines.push_back("before: " + Verdict(before) + "; after: " + Verdict(after));
  // Follows the verdict line when the after side failed with modules left short, and says whether
  // they alone explain the FAIL.
  if (figures.contains("failOnlyInShortfall")) {
    const std::size_t count = figures["shortfallModules"];
    const std::string modules = count == 1 ? "the 1 module" : Line("the ", count, " modules");
    lines.push_back(figures["failOnlyInShortfall"].get<bool>()
                        ? Line("the FAIL after is ", modules, " left short of the target (--clip or out of gamut); "
                                                              "every other module passes")
                        : Line("the FAIL after is not only ", modules, " left short of the target"));
  }
  return lines;
}

namespace {

// A folder inside `folder` that no other report holds, named by the local
// date and time.
std::string NewDatedFolder(const std::string& folder) {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char stamp[32];
  std::strftime(stamp, sizeof stamp, file::kFolderStamp, std::localtime(&now));
  const std::string base = platform::JoinPath(folder, stamp);
  std::string path = base;
  // A file of that name counts as taken as well as a folder. A second report in the same second
  // gets "-2" after its stamp, the next one "-3".
  for (int n = 2; platform::FileExists(path) || platform::FolderExists(path); ++n) path = base + "-" + std::to_string(n);
  if (!platform::CreateFolder(path)) throw Failure("cannot make the report folder " + path);
  return path;
}

nlohmann::json WriteReportInto(const CalibrationFigures& f, const nlohmann::json& summary, const std::string& folder) {
  // When NewDatedFolder chose the folder it exists by now, so this relies on CreateFolder
  // succeeding for a folder that is already there.
  if (!platform::CreateFolder(folder)) throw Failure("cannot make the report folder " + folder);
  nlohmann::json files = nlohmann::json::object();
  const std::string modules = platform::JoinPath(folder, file::kModules);
  WriteText(modules, ModulesCsv(f));
  files["modules"] = modules;
  std::vector<std::vector<std::pair<std::string, std::string>>> pngs;
  // Without picture support the list stays empty and "heatmaps" and "scales" are absent from the
  // result; CopyReport checks for that.
  if (PicturesBuilt()) {
    for (const auto& group : Heatmaps(f)) {
      pngs.emplace_back();
      for (const auto& [name, map] : group) {
        const std::string path = platform::JoinPath(folder, name);
        DrawHeatmap(map, path);
        // The picture is read back from the file just drawn, because HtmlReport takes its bytes
        // together with the title.
        pngs.back().push_back({map.title, ReadWhole(path)});
        // The first push_back turns the new null entry into an array.
        files["heatmaps"].push_back(path);
        files["scales"][name] = {{"low", map.low}, {"high", map.high}, {"outliers", OutliersOf(map)}};
      }
    }
  }
  // The page comes last because it needs the bytes of all the pictures.
  const std::string html = platform::JoinPath(folder, file::kHtml);
  WriteText(html, HtmlReport(f, summary, pngs));
  files["html"] = html;
  return files;
}

// The report's files again in `folder`, report.html last: a latest/
// holding a report.html holds that report whole.
std::string CopyReport(const nlohmann::json& files, const std::string& folder) {
  if (!platform::CreateFolder(folder)) throw Failure("cannot make the report folder " + folder);
  std::vector<std::string> paths{files["modules"]};
  if (files.contains("heatmaps")) paths.insert(paths.end(), files["heatmaps"].begin(), files["heatmaps"].end());
  paths.push_back(files["html"]);
  std::string copy;
  for (const std::string& path : paths) {
    // Keeps the file name and changes the folder, so a copy replaces the one of the same name from
    // the report before.
    copy = platform::JoinPath(folder, std::filesystem::path(path).filename().string());
    WriteText(copy, ReadWhole(path));
  }
  // The last path copied is report.html, so the caller gets the path of the page, not of the
  // folder.
  return copy;
}

}  // namespace

nlohmann::json WriteReportFiles(const CalibrationFigures& f, const nlohmann::json& summary, const std::string& folder) {
  if (!platform::CreateFolder(folder)) throw Failure("cannot make the report folder " + folder);
  // The dated report is finished before the latest folder is touched, so a Failure while copying
  // leaves the dated one complete. The returned paths are those of the dated folder, except
  // "latest", which is the copied page.
  nlohmann::json files = WriteReportInto(f, summary, NewDatedFolder(folder));
  files["latest"] = CopyReport(files, platform::JoinPath(folder, file::kLatest));
  return files;
}

}  // namespace wallctl
