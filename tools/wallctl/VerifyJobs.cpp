// history, verify and pattern: what the wall's calibration record holds, and
// the wall as an outside instrument reads it.
#include <iomanip>
#include <sstream>

#include "tools/wallctl/CalibrationRecord.h"
#include "tools/wallctl/Jobs.h"
#include "tools/wallctl/Report.h"
#include "tools/wallctl/Session.h"

namespace wallctl {
namespace {

// The digest as text shows it: enough to tell files apart at a glance.
constexpr std::size_t kDigestShown = 12;

std::string TargetText(double x, double y, double luminance) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(4) << "x " << x << ", y " << y << std::setprecision(1) << ", " << luminance
       << " cd/m²";
  return text.str();
}

std::string TolerancesText(double luminancePercent, double deltaUv) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(1) << "±" << luminancePercent << " %, Δu'v' " << std::setprecision(4)
       << deltaUv;
  return text.str();
}

std::string EntryText(const CalibrationEntry& e) {
  std::string line = Line(e.date, ": target ", TargetText(e.targetX, e.targetY, e.targetLuminance), " (",
                          TolerancesText(e.luminanceTolerance, e.deltaUvTolerance), "); ", e.pagesWritten,
                          " gain pages written", e.completed ? "" : ", stopped part way", "; from ", e.measurementFile);
  if (!e.measurementDigest.empty()) line += " (digest " + e.measurementDigest.substr(0, kDigestShown) + ")";
  if (!e.backup.empty()) line += "; undo: wallctl restore --from " + e.backup;
  return line;
}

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

}  // namespace

HistoryJob::Result HistoryJob::Run(Session& session, const Options&, const Plan&) {
  const std::string record = CalibrationRecordPath(session);
  return {record, ReadCalibrationRecord(record)};
}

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

}  // namespace wallctl
