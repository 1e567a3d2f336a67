// The report an engineer hands over: one HTML file with its pictures inside.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <string_view>

#include "platform/NumberText.h"
#include "tools/wallctl/CalibrationReport.h"
#include "tools/wallctl/Report.h"

namespace wallctl {
namespace {

// Indexed by a six-bit value, 0 to 63; the '=' of the padding is not in the table, Base64 adds it
// itself.
constexpr char kBase64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Packs three bytes at a time into 24 bits and cuts them into four six-bit digits, highest first.
// A last group of one or two bytes is filled up with zero bits and marked with '='. The single
// byte "M" (0x4D) gives the group 0x4D0000, so the digits 19 and 16 and two pads: "TQ==". Empty
// input gives empty text.
std::string Base64(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups of three, since a partial group takes four digits too: 4 bytes need
  // (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    // The cast matters for bytes from 0x80 up, which PNG data is full of: where char is signed
    // they would widen to negative numbers, and in the two lines below their leading ones would be
    // ORed over the bytes already in the group.
    unsigned group = static_cast<unsigned char>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (left > 2) group |= static_cast<unsigned char>(bytes[i + 2]);
    out += kBase64Digits[(group >> 18) & 63];
    out += kBase64Digits[(group >> 12) & 63];
    out += left > 1 ? kBase64Digits[(group >> 6) & 63] : '=';
    out += left > 2 ? kBase64Digits[group & 63] : '=';
  }
  return out;
}

// Makes plain text fit for element content and for attributes in double quotes. The single quote
// passes unchanged, so an attribute filled from here must not be delimited by one. Bytes beyond
// ASCII pass through too, which suits the page's declared UTF-8.
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

// "2027-01-02 15:04:05", local time: when the report was made.
std::string LocalTimeNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  char text[32];
  // The pattern gives 19 characters and the terminator for a four-digit year, which fits the
  // buffer.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
  return text;
}

// Escapes both texts itself, so callers pass them plain; text escaped beforehand would show its
// "&amp;" to the reader.
std::string Row(const std::string& name, const std::string& value) {
  return "<tr><th>" + Escaped(name) + "</th><td>" + Escaped(value) + "</td></tr>\n";
}

// The three-column counterpart of Row, for the figures table: label, before, after.
std::string Cells(const FigureCells& row) {
  return "<tr><th>" + Escaped(row.label) + "</th><td>" + Escaped(row.before) + "</td><td>" + Escaped(row.after) +
         "</td></tr>\n";
}

// Joins the ids as cabinet-module, such as "0-3, 1-12". An empty list gives "none" and not empty
// text, so a caller that wants to drop an empty list has to test the list first, as LeftOut does.
std::string Ids(const std::vector<calibration::ModuleId>& ids) {
  std::string text;
  for (const calibration::ModuleId& id : ids) {
    text += (text.empty() ? "" : ", ") + std::to_string(id.cabinet) + "-" + std::to_string(id.module);
  }
  return text.empty() ? "none" : text;
}

// The instrument: the file given, or the simulated colorimeter with its
// noise and seed.
std::string Instrument(const nlohmann::json& summary) {
  const std::string text = summary.value("measurements", std::string("not stated"));
  if (!summary.contains("instrument")) return text;
  // From here "noise" and "seed" have to be present: operator[] on a const json does not handle a
  // missing key. Only "repeat" has a default, and a repeat of 1 is left out of the text.
  const nlohmann::json& settings = summary["instrument"];
  const int repeat = settings.value("repeat", 1);
  return text + " (noise × " + platform::ShortestText(settings["noise"].get<double>()) + ", seed " +
         std::to_string(settings["seed"].get<std::uint64_t>()) +
         (repeat > 1 ? ", every pattern the mean of " + std::to_string(repeat) + " readings" : std::string()) + ")";
}

// The cabinets' serial numbers, when the job read them: "0 A1001, 1 none".
std::string SerialsRow(const nlohmann::json& summary) {
  // Yields a whole table row or nothing, so the header has no serial row at all when the job did
  // not read the numbers. An empty list still gets its row, with "none", and a cabinet whose
  // serial is null is listed as "none" after its number.
  if (!summary.contains("serials")) return {};
  std::string text;
  for (const auto& s : summary["serials"]) {
    text += Line(text.empty() ? "" : ", ", s["cabinet"].get<int>(), " ",
                 s["serial"].is_null() ? std::string("none") : s["serial"].get<std::string>());
  }
  return Row("serial numbers", text.empty() ? "none" : text);
}

// The modules excluded and the cabinets left out, which keep their gains.
std::string LeftOut(const nlohmann::json& summary) {
  std::string text;
  // Separates the groups with "; " because the ids within a group are already separated by commas.
  const auto add = [&text](const std::string& what, const std::string& ids) {
    if (!ids.empty()) text += (text.empty() ? "" : "; ") + what + ": " + ids;
  };
  std::vector<calibration::ModuleId> excluded;
  // A summary without the key counts as one with an empty list. value() returns a copy, which the
  // range-for keeps alive until the loop ends.
  for (const auto& id : summary.value("excluded", nlohmann::json::array())) {
    excluded.push_back({id["cabinet"].get<int>(), id["module"].get<int>()});
  }
  // Tested on the list because Ids turns an empty one into "none", which add would take for an id
  // and print as "modules excluded: none".
  if (!excluded.empty()) add("modules excluded", Ids(excluded));
  // A missing key and an empty list come out the same, so neither adds a group below.
  const auto cabinets = [&summary](const char* key) {
    return summary.contains(key) ? summary[key].get<std::vector<int>>() : std::vector<int>{};
  };
  if (const std::vector<int> silent = cabinets("cabinetsSilent"); !silent.empty()) {
    add("cabinets that did not answer", Ranges(silent));
  }
  if (const std::vector<int> notAsked = cabinets("cabinetsNotAsked"); !notAsked.empty()) {
    add("cabinets not asked for", Ranges(notAsked));
  }
  return text.empty() ? "none" : text;
}

}  // namespace

// Builds the page as one string from top to bottom: header table, what was done, figures, modules
// left short or left out, maps. `summary` must hold "figures" and "lines"; "dryRun" may be missing
// and then counts as false. Each inner list of `pngs` is one row of maps, as pairs of caption and
// raw PNG bytes. Styles and pictures are embedded, so the page loads nothing else when it is
// opened.
std::string HtmlReport(const CalibrationFigures& f, const nlohmann::json& summary,
                       const std::vector<std::vector<std::pair<std::string, std::string>>>& pngs) {
  const nlohmann::json& figures = summary["figures"];
  const bool dryRun = summary.value("dryRun", false);
  const std::string title = dryRun ? "Predicted wall calibration report" : "Wall calibration report";
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" + title + "</title>\n"
      "<style>body{font-family:sans-serif;margin:2em;background:#fafafa}pre{background:#fff;padding:1em;"
      "border:1px solid #ddd}table{border-collapse:collapse;background:#fff;margin:0.5em 0}"
      "th,td{border:1px solid #ddd;padding:0.25em 0.6em;text-align:left}td{font-variant-numeric:tabular-nums}"
      ".prediction{background:#fff3cd;border:1px solid #e0c060;padding:0.6em}"
      ".maps{display:flex;flex-wrap:wrap;gap:1em}figure{margin:0}img{max-width:100%;border:1px solid #ccc}"
      "</style></head><body>\n<h1>" + title + "</h1>\n";
  // The reader must not take predicted after-figures for readings, so a dry run says so in the
  // title and again in this box above all the tables.
  if (dryRun) {
    html += "<p class=\"prediction\">A prediction: a dry run, nothing was written to the wall. The after-figures "
            "are the solver's prediction from the readings before.</p>\n";
  }
  // Used twice: the labels alone make the "tolerances" row of the header, and the full rows close
  // the figures table.
  const auto& tolerances = VerdictTable(figures);
  std::string tolerated;
  for (const FigureCells& row : tolerances) tolerated += (tolerated.empty() ? "" : "; ") + row.label;
  // SerialsRow goes in as it is because it is already a row of markup; passing it through Row
  // would escape its tags. The luminance is rounded to the nearest whole number, so 499.6 shows as
  // 500.
  html += "<table class=\"header\">\n" + Row("date", LocalTimeNow()) +
          Row("wall", Line(f.cabinets, " cabinets, ", f.columns, " per row")) + SerialsRow(summary) +
          Row("software", "wallctl " WALLCTL_VERSION) + Row("instrument", Instrument(summary)) +
          Row("target", TargetText(figures) + " at " + Line(std::lround(f.target.luminance)) + " cd/m²") +
          Row("tolerances", tolerated) + Row("before-figures", f.before.source) +
          Row("after-figures", f.after.source) + "</table>\n";

  html += "<h2>What was done</h2>\n<pre>";
  // Inside <pre> a plain line break is kept, so the lines need no markup of their own, but they
  // still have to be escaped.
  for (const auto& line : summary["lines"]) html += Escaped(line.get<std::string>()) + "\n";
  html += "</pre>\n";

  html += "<h2>Figures</h2>\n<table class=\"figures\">\n<tr><th></th><th>before (" + Escaped(f.before.source) +
          ")</th><th>after (" + Escaped(f.after.source) + ")</th></tr>\n";
  // The figures come first and the rows of the verdict after them; both are FigureCells, so they
  // share the three columns.
  for (const FigureCells& row : FigureTable(figures)) html += Cells(row);
  for (const FigureCells& row : tolerances) html += Cells(row);
  html += "</table>\n";

  html += "<h2>Modules left short of the target</h2>\n<p>" + Escaped(Ids(f.shortfall)) + "</p>\n";
  html += "<h2>Left out, their gains kept</h2>\n<p>" + Escaped(LeftOut(summary)) + "</p>\n";

  html += "<h2>Maps</h2>\n";
  for (const auto& group : pngs) {
    html += "<div class=\"maps\">\n";
    for (const auto& [caption, png] : group) {
      // The caption is escaped in both places because it stands once in an attribute and once as
      // content. The Base64 digits include no quote, '<' or '&', so the picture's data needs no
      // escaping.
      html += "<figure><img alt=\"" + Escaped(caption) + "\" src=\"data:image/png;base64," + Base64(png) +
              "\"><figcaption>" + Escaped(caption) + "</figcaption></figure>\n";
    }
    html += "</div>\n";
  }
  html += "</body></html>\n";
  return html;
}

}  // namespace wallctl
