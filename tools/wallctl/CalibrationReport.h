#pragma once
// The calibration report: how even the wall's white is before and after,
// module by module and as the figures of the whole wall, told as JSON, as a
// CSV per module, as heatmaps and as one self-contained HTML page.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "calibration/Solver.h"
#include "calibration/Uniformity.h"
#include "lumitrim/PagePlan.h"

namespace wallctl {

using lumitrim::WallModuleGains;

struct WallWhites {
  std::string source;  // how the whites were had: "measured", "predicted"
  std::vector<calibration::Xyz> whites;  // cabinet * 24 + module
  WallModuleGains gains;
};

struct CalibrationFigures {
  int cabinets = 0;
  int columns = 0;  // cabinets per row, as `picture wall` draws them
  calibration::Target target;
  calibration::Tolerances tolerances;
  WallWhites before;
  WallWhites after;
  std::vector<calibration::ModuleId> shortfall;
  // Modules without figures: no readings (their cabinet left out), or
  // readings refused and excluded. Their whites are not used.
  std::vector<calibration::ModuleId> notFigured{};
};

// The whole-wall figures of before and after, with pass or fail; JobError
// when they cannot be worked out.
nlohmann::json FiguresJson(const CalibrationFigures& figures);

// The figures of one look at the wall (`after`: what an instrument read),
// as FiguresJson tells the after side: "measured", "tolerances", "pass".
nlohmann::json MeasuredFiguresJson(const CalibrationFigures& figures);

// Text lines of those figures, one line each.
std::vector<std::string> MeasuredFiguresLines(const nlohmann::json& figures);

// Text lines of the figures: one line each, before beside after.
std::vector<std::string> FiguresLines(const nlohmann::json& figures);

// One figure of the table, before beside after, as text.
struct FigureCells {
  std::string label;
  std::string before;
  std::string after;
};
std::vector<FigureCells> FigureTable(const nlohmann::json& figures);
// Pass or fail of each tolerance, before beside after ("luminance ±2.0 %").
std::vector<FigureCells> VerdictTable(const nlohmann::json& figures);
// "target white x 0.3127, y 0.3290: CCT 6504 K, Duv +0.0032"
std::string TargetText(const nlohmann::json& figures);

// The folder a calibration's report goes to: the one given, else
// calibration-report; none for a dry run that was given none.
std::string ReportFolderFor(const std::string& given, bool dryRun);

// What the report's header tells beside the figures, from the job's result
// and its lines of text (the figures' own lines left out: the report's table
// holds them).
nlohmann::json ReportSummary(const nlohmann::json& result, const std::vector<std::string>& lines);

// The report in a folder of its own inside `folder`, named by the date and
// time ("2027-01-02-150405", "-2" after it when a run took that name in the
// same second), and again in `folder`/latest: modules.csv, the heatmaps
// (when pictures are built in) and report.html. A report never replaces
// another.
nlohmann::json WriteReportFiles(const CalibrationFigures& figures, const nlohmann::json& summary,
                                const std::string& folder);

// The HTML page with the pictures embedded as data URIs: each group of
// `pngs` (title and bytes) side by side, a figure's before beside its after.
std::string HtmlReport(const CalibrationFigures& figures, const nlohmann::json& summary,
                       const std::vector<std::vector<std::pair<std::string, std::string>>>& pngs);

}  // namespace wallctl
