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

// The report's files in `folder`: modules.csv, the heatmaps (when pictures
// are built in) and report.html; their names by what they hold.
nlohmann::json WriteReportFiles(const CalibrationFigures& figures, const nlohmann::json& summary,
                                const std::string& folder);

// The HTML page with the pictures embedded as data URIs.
std::string HtmlReport(const nlohmann::json& summary, const std::vector<std::string>& figureLines,
                       const std::vector<std::pair<std::string, std::string>>& pngs);

}  // namespace wallctl
