#include "tools/wallctl/CalibrationReport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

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
constexpr char kModulesHeader[] =
    "cabinet,module,column,row,red_before,green_before,blue_before,red_after,green_after,blue_after,"
    "Y_before,Y_after,luminance_error_before_percent,luminance_error_after_percent,duv_before,duv_after,"
    "de00_before,de00_after,shortfall";
}  // namespace file

// Whether each module of the wall (cabinet * 24 + module) has figures.
std::vector<bool> Figured(const CalibrationFigures& f) {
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
  std::vector<std::size_t> indexOf(figured.size());
  for (std::size_t i = 0; i < figured.size(); ++i) {
    if (!figured[i]) continue;
    indexOf[i] = figuredWhites.size();
    figuredWhites.push_back(whites.whites[i]);
  }
  std::vector<calibration::NeighbourPair> neighbours;
  for (const auto& [a, b] : NeighbourPairs(f.cabinets, f.columns)) {
    if (figured[a] && figured[b]) neighbours.push_back({indexOf[a], indexOf[b]});
  }
  calibration::UniformityReport report =
      calibration::MeasureUniformity(figuredWhites, f.target.xyz, neighbours, f.tolerances);
  if (!report.ok()) throw Failure("the " + whites.source + " whites give no figures: " + report.error);
  return report;
}

nlohmann::json UniformityJson(const calibration::UniformityReport& r, const std::string& source) {
  return {{"source", source},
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

std::string Fixed(double value, int digits) {
  std::ostringstream text;
  text.setf(std::ios::fixed);
  text.precision(digits);
  text << value;
  return text.str();
}

std::string Percent(const nlohmann::json& value) { return Fixed(value.get<double>() * 100, 2) + " %"; }
std::string Plain(const nlohmann::json& value) { return Fixed(value.get<double>(), 4); }

struct FigureRow {
  const char* label;
  const char* key;
  std::string (*format)(const nlohmann::json&);
};

constexpr FigureRow kFigureRows[] = {
    {"white luminance, mean (cd/m²)", "meanLuminance", [](const nlohmann::json& v) { return Fixed(v, 1); }},
    {"luminance (max - min) / mean", "luminanceRange", Percent},
    {"luminance std / mean", "luminanceDeviation", Percent},
    {"Δu'v' to the target, max", "maxDeltaUv", Plain},
    {"Δu'v' to the target, 95th percentile", "p95DeltaUv", Plain},
    {"Δu'v' between neighbours, max", "maxNeighbourDeltaUv", Plain},
    {"luminance step between neighbours, max", "maxNeighbourLuminanceStep", Percent},
    {"ΔE00, mean", "meanDeltaE00", [](const nlohmann::json& v) { return Fixed(v, 2); }},
    {"ΔE00, 95th percentile", "p95DeltaE00", [](const nlohmann::json& v) { return Fixed(v, 2); }},
    {"ΔE00, max", "maxDeltaE00", [](const nlohmann::json& v) { return Fixed(v, 2); }},
};

std::string Verdict(const nlohmann::json& side) {
  return std::string(side["luminancePass"].get<bool>() ? "luminance pass" : "luminance FAIL") + ", " +
         (side["chromaticityPass"].get<bool>() ? "colour pass" : "colour FAIL");
}

std::string Padded(std::string text, std::size_t width) {
  // Width in characters, not bytes: the labels hold Greek letters and primes.
  std::size_t characters = 0;
  for (unsigned char c : text) characters += (c & 0xC0) != 0x80 ? 1 : 0;
  if (characters < width) text.append(width - characters, ' ');
  return text;
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const std::string& path, const std::string& text) {
  std::string reason;
  if (!platform::ReplaceWholeFile(path, text, &reason)) throw Failure("cannot write " + path + ": " + reason);
}

std::string ModulesCsv(const CalibrationFigures& f) {
  std::set<std::pair<int, int>> short_;
  for (const auto& id : f.shortfall) short_.insert({id.cabinet, id.module});
  std::ostringstream out;
  out.precision(6);
  out << file::kModulesHeader << platform::kLineEnd;
  const std::vector<bool> figured = Figured(f);
  for (int cabinet = 0; cabinet < f.cabinets; ++cabinet) {
    for (int module = 0; module < formats::kModulesPerCabinet; ++module) {
      const auto index = static_cast<std::size_t>(cabinet * formats::kModulesPerCabinet + module);
      if (!figured[index]) continue;
      const Place place = ModulePlace(cabinet, module, f.columns);
      const auto& gb = f.before.gains[static_cast<std::size_t>(cabinet)][static_cast<std::size_t>(module)];
      const auto& ga = f.after.gains[static_cast<std::size_t>(cabinet)][static_cast<std::size_t>(module)];
      const calibration::ModuleFigures b = calibration::FiguresOf(f.before.whites[index], f.target);
      const calibration::ModuleFigures a = calibration::FiguresOf(f.after.whites[index], f.target);
      out << cabinet << ',' << module << ',' << place.column << ',' << place.row << ',' << gb.red << ',' << gb.green
          << ',' << gb.blue << ',' << ga.red << ',' << ga.green << ',' << ga.blue << ',' << f.before.whites[index].Y
          << ',' << f.after.whites[index].Y << ',' << b.luminanceErrorPercent << ',' << a.luminanceErrorPercent << ','
          << b.deltaUv << ',' << a.deltaUv << ',' << b.deltaE00 << ',' << a.deltaE00 << ','
          << (short_.contains({cabinet, module}) ? 1 : 0) << platform::kLineEnd;
    }
  }
  return out.str();
}

// Luminance (to each side's mean) and Δu'v' (to the target) maps of both
// sides, on one scale each, so that the pictures compare at a glance.
std::vector<std::pair<std::string, Heatmap>> Heatmaps(const CalibrationFigures& f) {
  const WallWhites* sides[2] = {&f.before, &f.after};
  const char* names[2] = {"before", "after"};
  std::vector<double> luminance[2], deltaUv[2];
  double largestStep = f.tolerances.luminancePercent;
  double largestUv = f.tolerances.deltaUv;
  const std::vector<bool> figured = Figured(f);
  const auto count = static_cast<double>(std::count(figured.begin(), figured.end(), true));
  for (int side = 0; side < 2; ++side) {
    const std::vector<Xyz>& whites = sides[side]->whites;
    double mean = 0;
    for (std::size_t i = 0; i < whites.size(); ++i) mean += figured[i] ? whites[i].Y / count : 0;
    for (std::size_t i = 0; i < whites.size(); ++i) {
      // A module without figures shows as on the mean and the target.
      const Xyz& white = whites[i];
      luminance[side].push_back(mean > 0 && figured[i] ? (white.Y / mean - 1) * 100 : 0);
      const double uv = figured[i] ? calibration::FiguresOf(white, f.target).deltaUv : 0;
      deltaUv[side].push_back(std::isfinite(uv) ? uv : 0);
      largestStep = std::max(largestStep, std::abs(luminance[side].back()));
      largestUv = std::max(largestUv, deltaUv[side].back());
    }
  }
  std::vector<std::pair<std::string, Heatmap>> maps;
  for (int side = 0; side < 2; ++side) {
    const std::string when = std::string(names[side]) + " (" + sides[side]->source + ")";
    maps.push_back({std::string("luminance-") + names[side] + ".png",
                    {luminance[side], f.columns, largestStep, true, "White luminance to the wall's mean, " + when,
                     "-" + Fixed(largestStep, 1) + " % .. +" + Fixed(largestStep, 1) + " %"}});
    maps.push_back({std::string("duv-") + names[side] + ".png",
                    {deltaUv[side], f.columns, largestUv, false, "Δu'v' to the target white, " + when,
                     "0 .. " + Fixed(largestUv, 4)}});
  }
  return maps;
}

}  // namespace

nlohmann::json FiguresJson(const CalibrationFigures& f) {
  const calibration::UniformityReport before = Uniformity(f, f.before);
  const calibration::UniformityReport after = Uniformity(f, f.after);
  return {{"before", UniformityJson(before, f.before.source)},
          {"after", UniformityJson(after, f.after.source)},
          {"tolerances", {{"luminancePercent", f.tolerances.luminancePercent}, {"deltaUv", f.tolerances.deltaUv}}},
          {"pass", after.pass()}};
}

nlohmann::json MeasuredFiguresJson(const CalibrationFigures& f) {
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
  constexpr std::size_t kLabel = 40, kColumn = 14;
  std::vector<std::string> lines{Padded("", kLabel) + Padded("before", kColumn) + "after (" +
                                 after["source"].get<std::string>() + ")"};
  for (const FigureRow& row : kFigureRows) {
    lines.push_back(Padded(row.label, kLabel) + Padded(row.format(before[row.key]), kColumn) +
                    row.format(after[row.key]));
  }
  const auto& t = figures["tolerances"];
  lines.push_back(Line("tolerances: luminance ±", Fixed(t["luminancePercent"], 1), " %, Δu'v' ",
                       Fixed(t["deltaUv"], 4), " to the target"));
  lines.push_back("before: " + Verdict(before) + "; after: " + Verdict(after));
  return lines;
}

nlohmann::json WriteReportFiles(const CalibrationFigures& f, const nlohmann::json& summary, const std::string& folder) {
  if (!platform::CreateFolder(folder)) throw Failure("cannot make the report folder " + folder);
  nlohmann::json files = nlohmann::json::object();
  const std::string modules = platform::JoinPath(folder, file::kModules);
  WriteText(modules, ModulesCsv(f));
  files["modules"] = modules;
  std::vector<std::pair<std::string, std::string>> pngs;
  if (PicturesBuilt()) {
    for (const auto& [name, map] : Heatmaps(f)) {
      const std::string path = platform::JoinPath(folder, name);
      DrawHeatmap(map, path);
      pngs.push_back({map.title, ReadWhole(path)});
      files["heatmaps"].push_back(path);
    }
  }
  const std::string html = platform::JoinPath(folder, file::kHtml);
  WriteText(html, HtmlReport(summary, FiguresLines(summary["figures"]), pngs));
  files["html"] = html;
  return files;
}

}  // namespace wallctl
