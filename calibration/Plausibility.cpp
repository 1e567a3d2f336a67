// The light of a module adds up: its white is its red, green and blue shown
// together, each primary keeps its place on the chromaticity diagram, and a
// wall's modules of one make lie close together. Readings that break this
// came from a slip, not from the module.
#include "calibration/Plausibility.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "calibration/Median.h"

namespace calibration {

namespace {

// How far the white may stray from the sum of the primaries, as a share of
// the sum: the instrument's noise on four readings and the drive's small
// crosstalk stay well inside it.
constexpr double kWhiteSumShare = 0.03;
// How far a primary's chromaticity may lie from the wall's median of it in x
// and in y: LED bins of one make stay within about 0.02.
constexpr double kPrimarySpread = 0.05;
// Above any colorimeter's range (the brightest direct-view instruments
// stop near 10^5 cd/m²): a unit slip or a broken value.
constexpr double kBeyondAnyInstrument = 1e7;

struct Primary {
  const char* name;
  Xyz Readings::* reading;
};
constexpr Primary kRed{"red", &Readings::red};
constexpr Primary kGreen{"green", &Readings::green};
constexpr Primary kBlue{"blue", &Readings::blue};
constexpr Primary kPrimaries[] = {kRed, kGreen, kBlue};

std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6g", value);
  return text;
}

std::string Coordinate(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

std::string Percent(double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", share * 100);
  return text;
}

void Add(std::string* reasons, const std::string& reason) {
  if (reason.empty()) return;
  if (!reasons->empty()) *reasons += "; ";
  *reasons += reason;
}

// Values no instrument reads: the other rules cannot weigh them.
std::string UnreadableValues(const Readings& r) {
  std::string reasons;
  for (const Pattern& p : kPatterns) {
    const Xyz& xyz = r.*p.reading;
    const std::pair<const char*, double> values[] = {{"X", xyz.X}, {"Y", xyz.Y}, {"Z", xyz.Z}};
    for (const auto& [name, value] : values) {
      if (!std::isfinite(value) || value < 0) {
        Add(&reasons, std::string(p.name) + " " + name + " " + Number(value) + " is not a finite non-negative number");
      } else if (value > kBeyondAnyInstrument) {
        Add(&reasons, std::string(p.name) + " " + name + " " + Number(value) + " is beyond any instrument's range (" +
                          Number(kBeyondAnyInstrument) + " cd/m²)");
      }
    }
  }
  if (reasons.empty()) {
    for (const Primary& p : kPrimaries) {
      if (!HasChromaticity(r.*p.reading)) Add(&reasons, std::string(p.name) + " shows no light");
    }
  }
  return reasons;
}

std::string WhiteNotTheSum(const Readings& r) {
  const Xyz sum{r.red.X + r.green.X + r.blue.X, r.red.Y + r.green.Y + r.blue.Y, r.red.Z + r.green.Z + r.blue.Z};
  const std::pair<const char*, std::pair<double, double>> values[] = {
      {"X", {r.white.X, sum.X}}, {"Y", {r.white.Y, sum.Y}}, {"Z", {r.white.Z, sum.Z}}};
  std::string off;
  for (const auto& [name, pair] : values) {
    const auto [white, expected] = pair;
    const double share = expected > 0 ? std::abs(white - expected) / expected : (white > 0 ? INFINITY : 0);
    if (share <= kWhiteSumShare) continue;
    if (!off.empty()) off += ", ";
    off += std::string(name) + " " + Number(white) + " where red + green + blue give " + Number(expected) + " (" +
           (std::isfinite(share) ? Percent(share) : std::string("all")) + " off)";
  }
  if (off.empty()) return {};
  return "white is not the sum of its primaries within " + Percent(kWhiteSumShare) + ": " + off;
}

// Red lies furthest right on the diagram, green highest, blue lowest.
std::string PrimariesOutOfOrder(const Readings& r) {
  const Chromaticity red = ToChromaticity(r.red);
  const Chromaticity green = ToChromaticity(r.green);
  const Chromaticity blue = ToChromaticity(r.blue);
  std::string reasons;
  const auto describe = [](const char* what, const char* name, double value, const char* other1, double v1,
                           const char* other2, double v2) {
    return std::string(name) + " has " + what + " " + Coordinate(value) + " (" + other1 + " " + Coordinate(v1) + ", " +
           other2 + " " + Coordinate(v2) + ")";
  };
  if (!(red.x > green.x && red.x > blue.x)) {
    Add(&reasons, describe("x", "red", red.x, "green", green.x, "blue", blue.x) + ", not the largest x");
  }
  if (!(green.y > red.y && green.y > blue.y)) {
    Add(&reasons, describe("y", "green", green.y, "red", red.y, "blue", blue.y) + ", not the largest y");
  }
  if (!(blue.y < red.y && blue.y < green.y)) {
    Add(&reasons, describe("y", "blue", blue.y, "red", red.y, "green", green.y) + ", not the smallest y");
  }
  return reasons;
}

// The wall's median chromaticity of one primary, from the modules whose
// values can be weighed.
std::optional<Chromaticity> MedianOf(std::span<const ModuleInput> modules, const std::vector<bool>& weighed,
                                     const Primary& p) {
  std::vector<double> xs;
  std::vector<double> ys;
  for (std::size_t i = 0; i < modules.size(); ++i) {
    if (!weighed[i]) continue;
    const Chromaticity xy = ToChromaticity(modules[i].readings.*p.reading);
    xs.push_back(xy.x);
    ys.push_back(xy.y);
  }
  if (xs.empty()) return std::nullopt;
  return Chromaticity{Median(xs), Median(ys)};
}

std::string FarFromTheWall(const Readings& r, const Primary& p, const Chromaticity& median) {
  const Chromaticity xy = ToChromaticity(r.*p.reading);
  if (std::abs(xy.x - median.x) <= kPrimarySpread && std::abs(xy.y - median.y) <= kPrimarySpread) return {};
  return std::string(p.name) + " at x " + Coordinate(xy.x) + ", y " + Coordinate(xy.y) + " lies more than " +
         Number(kPrimarySpread) + " from the wall's median " + p.name + " (x " + Coordinate(median.x) + ", y " +
         Coordinate(median.y) + ")";
}

}  // namespace

std::vector<Refusal> ImplausibleModules(std::span<const ModuleInput> modules) {
  std::vector<std::string> reasons(modules.size());
  std::vector<bool> weighed(modules.size());
  for (std::size_t i = 0; i < modules.size(); ++i) {
    reasons[i] = UnreadableValues(modules[i].readings);
    weighed[i] = reasons[i].empty();
    if (!weighed[i]) continue;
    Add(&reasons[i], WhiteNotTheSum(modules[i].readings));
    Add(&reasons[i], PrimariesOutOfOrder(modules[i].readings));
  }
  for (const Primary& p : kPrimaries) {
    const std::optional<Chromaticity> median = MedianOf(modules, weighed, p);
    if (!median) continue;
    for (std::size_t i = 0; i < modules.size(); ++i) {
      if (!weighed[i]) continue;
      Add(&reasons[i], FarFromTheWall(modules[i].readings, p, *median));
    }
  }
  std::vector<Refusal> refusals;
  for (std::size_t i = 0; i < modules.size(); ++i) {
    if (!reasons[i].empty()) refusals.push_back({modules[i].id, reasons[i]});
  }
  return refusals;
}

}  // namespace calibration
