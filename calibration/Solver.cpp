// Per module: the native primaries from its red, green and blue readings,
// the drive that makes the target white from them, and the integer gains
// nearest that drive in colour and luminance.
#include "calibration/Solver.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "calibration/Median.h"

namespace calibration {

namespace {

using Matrix3 = Eigen::Matrix3d;
using Vector3 = Eigen::Vector3d;
// Up to three primaries of a module, held in place: the solver's inner loop
// takes nothing from the heap.
using SubsetColumns = Eigen::Matrix<double, 3, Eigen::Dynamic, Eigen::ColMajor, 3, 3>;
using SubsetDrive = Eigen::Matrix<double, Eigen::Dynamic, 1, Eigen::ColMajor, 3, 1>;

constexpr int kChannels = 3;
// A module that reaches the target but for rounding of the arithmetic does
// reach it: its limiting gain is 127 either way.
constexpr double kLuminanceSlack = 1e-9;
// Luminance error counts this many times its share of the tolerance: on
// walls of typical modules the gain steps then leave a luminance spread near
// 0.7 % while every module stays within 0.001 of the target in u'v', so
// that neighbours differ by less than 0.002.
constexpr double kLuminanceWeight = 1.25;

Vector3 ToVector(const Xyz& xyz) { return {xyz.X, xyz.Y, xyz.Z}; }
Xyz ToXyz(const Vector3& v) { return {v[0], v[1], v[2]}; }

std::string NameOf(const ModuleId& id) {
  return "cabinet " + std::to_string(id.cabinet) + " module " + std::to_string(id.module);
}

using formats::IsGain;

std::array<int, kChannels> ChannelsOf(const Gains& g) { return {g.red, g.green, g.blue}; }

// A primary read at gain 0 says nothing about the module's native primary.
std::string CheckModule(const ModuleInput& m) {
  for (const Pattern& p : kPatterns) {
    if (!IsValidXyz(m.readings.*p.reading)) return NameOf(m.id) + ": a reading is not a finite non-negative XYZ";
  }
  for (const int gain : ChannelsOf(m.gains)) {
    if (!IsGain(gain)) return NameOf(m.id) + ": gain " + std::to_string(gain) + " is outside 0..127";
    if (gain == 0) return NameOf(m.id) + ": a primary was read at gain 0";
  }
  if (m.present) {
    for (const int gain : ChannelsOf(*m.present)) {
      if (!IsGain(gain)) return NameOf(m.id) + ": present gain " + std::to_string(gain) + " is outside 0..127";
    }
  }
  return {};
}

std::string CheckInput(std::span<const ModuleInput> modules) {
  if (modules.empty()) return "no modules to solve";
  std::vector<ModuleId> ids;
  ids.reserve(modules.size());
  for (const ModuleInput& m : modules) {
    if (std::string error = CheckModule(m); !error.empty()) return error;
    ids.push_back(m.id);
  }
  std::sort(ids.begin(), ids.end());
  if (const auto twice = std::adjacent_find(ids.begin(), ids.end()); twice != ids.end()) {
    return NameOf(*twice) + " appears twice";
  }
  return {};
}

std::string CheckOptions(const SolverOptions& o) {
  if (o.white && !IsValidChromaticity(*o.white)) return "the target white is not a chromaticity (x > 0, y > 0, x + y < 1)";
  if (o.luminance && !(std::isfinite(*o.luminance) && *o.luminance > 0)) return "the target luminance must be above 0";
  if (!(o.clipPercent >= 0 && o.clipPercent < 100)) return "the clip share must be at least 0 and below 100 %";
  if (o.luminance && o.clipPercent > 0) return "a target luminance and a clip share exclude each other";
  if (!(o.tolerances.luminancePercent > 0 && o.tolerances.deltaUv > 0)) return "the tolerances must be above 0";
  if (!(o.deadband >= 0 && o.deadband <= 1)) return "the deadband must be at least 0 and at most 1 (of the tolerances)";
  return {};
}

// Columns: the module's red, green and blue at full drive and gain 127.
Matrix3 NativePrimaries(const ModuleInput& m) {
  Matrix3 p;
  p.col(0) = ToVector(m.readings.red) * (kMaxGain / static_cast<double>(m.gains.red));
  p.col(1) = ToVector(m.readings.green) * (kMaxGain / static_cast<double>(m.gains.green));
  p.col(2) = ToVector(m.readings.blue) * (kMaxGain / static_cast<double>(m.gains.blue));
  return p;
}

// The median x and median y of the modules' whites; a module showing no
// light has no chromaticity and no say.
std::optional<Chromaticity> MedianWhite(std::span<const ModuleInput> modules) {
  std::vector<double> xs;
  std::vector<double> ys;
  xs.reserve(modules.size());
  ys.reserve(modules.size());
  for (const ModuleInput& m : modules) {
    if (!HasChromaticity(m.readings.white)) continue;
    const Chromaticity xy = ToChromaticity(m.readings.white);
    xs.push_back(xy.x);
    ys.push_back(xy.y);
  }
  if (xs.empty()) return std::nullopt;
  return Chromaticity{Median(xs), Median(ys)};
}

// How a module makes the target chromaticity: the drive for luminance 1 and
// the highest luminance it reaches there (its largest drive at 1).
struct Reach {
  bool inGamut = false;
  Vector3 unitDrive = Vector3::Zero();
  double maxLuminance = 0;
};

Reach ReachOf(const Matrix3& primaries, const Vector3& unitTarget) {
  const Eigen::FullPivLU<Matrix3> lu(primaries);
  if (!lu.isInvertible()) return {};
  const Vector3 drive = lu.solve(unitTarget);
  if (drive.minCoeff() < 0) return {};
  return {true, drive, 1 / drive.maxCoeff()};
}

// The drive of at most full drive per primary, none negative, nearest the
// target in XYZ, for a module whose gamut misses the target: the non-negative
// least-squares solution, found over every subset of primaries.
Vector3 NearestDrive(const Matrix3& primaries, const Vector3& target) {
  Vector3 best = Vector3::Zero();
  double bestResidual = target.norm();
  for (int subset = 1; subset < (1 << kChannels); ++subset) {
    std::array<int, kChannels> used{};
    Eigen::Index count = 0;
    for (int c = 0; c < kChannels; ++c) {
      if (subset & (1 << c)) used[static_cast<std::size_t>(count++)] = c;
    }
    SubsetColumns columns(kChannels, count);
    for (Eigen::Index i = 0; i < count; ++i) columns.col(i) = primaries.col(used[static_cast<std::size_t>(i)]);
    const SubsetDrive part = columns.colPivHouseholderQr().solve(target);
    if (!part.allFinite() || part.minCoeff() < 0) continue;
    Vector3 drive = Vector3::Zero();
    for (Eigen::Index i = 0; i < count; ++i) drive[used[static_cast<std::size_t>(i)]] = part[i];
    const double residual = (primaries * drive - target).norm();
    if (residual < bestResidual) {
      best = drive;
      bestResidual = residual;
    }
  }
  if (best.maxCoeff() > 1) best /= best.maxCoeff();
  return best;
}

Xyz Emitted(const Matrix3& primaries, const Gains& gains) {
  const std::array<int, kChannels> g = ChannelsOf(gains);
  const Vector3 drive(g[0], g[1], g[2]);
  return ToXyz(primaries * (drive / kMaxGain));
}

// How far candidates lie from the aim: luminance and chromaticity each in
// units of a scale, luminance weighed up. Colour differences weigh luminance
// too little for a flat wall: rounding by them alone leaves green's gain
// steps showing as luminance patches.
class RoundingCost {
 public:
  RoundingCost(const Xyz& aim, const Tolerances& t)
      : aimY_(aim.Y),
        aimUv_(HasChromaticity(aim) ? ToUv(aim) : Uv{}),
        luminanceScale_(kLuminanceWeight / (aim.Y * t.luminancePercent / 100)),
        uvScale_(1 / t.deltaUv) {}

  double operator()(const Vector3& xyz) const {
    if (aimY_ <= 0) return xyz[1];
    const double luminance = (xyz[1] - aimY_) * luminanceScale_;
    const Xyz light = ToXyz(xyz);
    if (!HasChromaticity(light)) return INFINITY;
    const Uv uv = ToUv(light);
    const double du = (uv.u - aimUv_.u) * uvScale_;
    const double dv = (uv.v - aimUv_.v) * uvScale_;
    return luminance * luminance + du * du + dv * dv;
  }

 private:
  double aimY_;
  Uv aimUv_;
  double luminanceScale_;
  double uvScale_;
};

// Each gain rounded down or up: the one of the eight sets nearest the aim.
Gains RoundGains(const Matrix3& primaries, const Vector3& drive, const Tolerances& t) {
  const RoundingCost cost(ToXyz(primaries * drive), t);
  const Matrix3 perStep = primaries / kMaxGain;
  Vector3 down;
  for (int c = 0; c < kChannels; ++c) {
    down[c] = std::floor(std::clamp(drive[c] * kMaxGain, 0.0, static_cast<double>(kMaxGain)));
  }
  Gains best{};
  double bestCost = INFINITY;
  for (int pick = 0; pick < (1 << kChannels); ++pick) {
    const Vector3 up((pick & 1) != 0, (pick & 2) != 0, (pick & 4) != 0);
    const Vector3 gains = (down + up).cwiseMin(kMaxGain);
    const double c = cost(perStep * gains);
    if (c < bestCost) {
      best = {static_cast<int>(gains[0]), static_cast<int>(gains[1]), static_cast<int>(gains[2])};
      bestCost = c;
    }
  }
  return best;
}

// The luminance every module reaches, or the level the dimmest share may fall
// short of.
double ReachableLuminance(const std::vector<Reach>& reaches, double clipPercent, double* everyModule) {
  std::vector<double> levels;
  levels.reserve(reaches.size());
  for (const Reach& r : reaches) {
    if (r.inGamut) levels.push_back(r.maxLuminance);
  }
  if (levels.empty()) return 0;
  std::sort(levels.begin(), levels.end());
  *everyModule = levels.front();
  const auto shortOnes = static_cast<std::size_t>(std::floor(clipPercent / 100 * static_cast<double>(levels.size())));
  return levels[std::min(shortOnes, levels.size() - 1)];
}

// The chromaticities a module shows are the triangle of its primaries, and
// those every module shows their intersection; in u'v' (where straight lines
// stay straight) the point of it nearest the target, for a refusal to
// suggest. None when the modules share no chromaticity.
using UvPolygon = std::vector<Uv>;
constexpr double kSuggestionInset = 0.0005;  // in u'v'; the printed x, y round by at most 0.00005

// The part of `polygon` on the inner side of the edge a -> b of a triangle
// whose third corner is `inside`.
UvPolygon ClippedBy(const UvPolygon& polygon, const Uv& a, const Uv& b, const Uv& inside) {
  const auto side = [&](const Uv& p) { return (b.u - a.u) * (p.v - a.v) - (b.v - a.v) * (p.u - a.u); };
  const double inner = side(inside) >= 0 ? 1 : -1;
  UvPolygon kept;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Uv& p = polygon[i];
    const Uv& q = polygon[(i + 1) % polygon.size()];
    const double sp = inner * side(p), sq = inner * side(q);
    if (sp >= 0) kept.push_back(p);
    if ((sp >= 0) != (sq >= 0)) {
      const double t = sp / (sp - sq);
      kept.push_back({p.u + t * (q.u - p.u), p.v + t * (q.v - p.v)});
    }
  }
  return kept;
}

Uv NearestOnSegment(const Uv& p, const Uv& a, const Uv& b) {
  const double du = b.u - a.u, dv = b.v - a.v;
  const double length = du * du + dv * dv;
  const double t = length > 0 ? std::clamp(((p.u - a.u) * du + (p.v - a.v) * dv) / length, 0.0, 1.0) : 0.0;
  return {a.u + t * du, a.v + t * dv};
}

Chromaticity FromUv(const Uv& uv) {
  const double d = 6 * uv.u - 16 * uv.v + 12;
  return {9 * uv.u / d, 4 * uv.v / d};
}

std::optional<Chromaticity> NearestSharedWhite(const std::vector<Matrix3>& primaries, const Chromaticity& target) {
  UvPolygon shared;
  for (const Matrix3& p : primaries) {
    std::array<Uv, kChannels> corner;
    for (int c = 0; c < kChannels; ++c) {
      const Xyz xyz{p(0, c), p(1, c), p(2, c)};
      if (!HasChromaticity(xyz)) return std::nullopt;
      corner[static_cast<std::size_t>(c)] = ToUv(xyz);
    }
    if (shared.empty()) {
      shared.assign(corner.begin(), corner.end());
      continue;
    }
    for (std::size_t e = 0; e < corner.size() && !shared.empty(); ++e) {
      shared = ClippedBy(shared, corner[e], corner[(e + 1) % kChannels], corner[(e + 2) % kChannels]);
    }
    if (shared.empty()) return std::nullopt;
  }
  const Uv want = ToUv(target);
  std::optional<Uv> nearest;
  double best = INFINITY;
  for (std::size_t i = 0; i < shared.size(); ++i) {
    const Uv at = NearestOnSegment(want, shared[i], shared[(i + 1) % shared.size()]);
    const double d = DeltaUv(at, want);
    if (d < best) {
      best = d;
      nearest = at;
    }
  }
  if (!nearest) return std::nullopt;
  // A little inside the shared gamut, so that the white suggested, as
  // printed, is one every module reaches.
  Uv centre;
  for (const Uv& corner : shared) {
    centre.u += corner.u / static_cast<double>(shared.size());
    centre.v += corner.v / static_cast<double>(shared.size());
  }
  const double toCentre = DeltaUv(centre, *nearest);
  const double step = toCentre > 0 ? std::min(1.0, kSuggestionInset / toCentre) : 0.0;
  return FromUv({nearest->u + step * (centre.u - nearest->u), nearest->v + step * (centre.v - nearest->v)});
}

std::string NoModuleShows(const std::vector<Matrix3>& primaries, const Chromaticity& target) {
  std::string error = "no module can show the target white";
  const std::optional<Chromaticity> nearest = NearestSharedWhite(primaries, target);
  if (!nearest) return error + ", and the modules share no chromaticity";
  char text[96];
  std::snprintf(text, sizeof text, "; the nearest white every module shows is x %.4f, y %.4f", nearest->x, nearest->y);
  return error + text;
}

bool IsWithin(const ModuleFigures& f, const Tolerances& t, double share) {
  return std::abs(f.luminanceErrorPercent) <= share * t.luminancePercent && f.deltaUv <= share * t.deltaUv;
}

ModuleResult Predict(const ModuleInput& m, const Gains& gains, const Matrix3& primaries, const Target& target,
                     const Tolerances& t) {
  ModuleResult r;
  r.id = m.id;
  r.gains = gains;
  r.predicted = Emitted(primaries, gains);
  r.figures = FiguresOf(r.predicted, target);
  r.withinTolerance = IsWithin(r.figures, t, 1);
  return r;
}

// The module at the gains it holds now, when they already lie within the
// deadband of the target.
std::optional<ModuleResult> KeptResult(const ModuleInput& m, const Matrix3& primaries, const Target& target,
                                       const SolverOptions& o) {
  if (o.deadband <= 0) return std::nullopt;
  ModuleResult r = Predict(m, m.present.value_or(m.gains), primaries, target, o.tolerances);
  if (!IsWithin(r.figures, o.tolerances, o.deadband)) return std::nullopt;
  r.kept = true;
  return r;
}

bool IsFinite(const ModuleFigures& f) {
  return std::isfinite(f.luminanceErrorPercent) && !std::isnan(f.deltaUv) && std::isfinite(f.deltaE00);
}

// A result the arithmetic carried: valid light, finite figures, and Δu'v'
// infinite only where no light is predicted.
bool IsSolved(const ModuleResult& r) {
  return IsValidXyz(r.predicted) && IsFinite(r.figures) &&
         (std::isfinite(r.figures.deltaUv) || !HasChromaticity(r.predicted));
}

Solution Refused(std::string error) {
  Solution solution;
  solution.error = std::move(error);
  return solution;
}

std::string TooLarge(const ModuleId& id) {
  return NameOf(id) + ": the readings are beyond what the arithmetic carries (too large or too small to solve)";
}

}  // namespace

ModuleFigures FiguresOf(const Xyz& white, const Target& target) {
  ModuleFigures f;
  f.luminanceErrorPercent = (white.Y - target.luminance) / target.luminance * 100;
  f.deltaUv = HasChromaticity(white) ? DeltaUv(ToUv(white), ToUv(target.white)) : INFINITY;
  f.deltaE00 = DeltaE00(white, target.xyz, target.xyz);
  return f;
}

Solution Solve(std::span<const ModuleInput> modules, const SolverOptions& options) {
  Solution solution;
  solution.error = CheckOptions(options);
  if (solution.error.empty()) solution.error = CheckInput(modules);
  if (!solution.ok()) return solution;

  const std::optional<Chromaticity> white = options.white ? options.white : MedianWhite(modules);
  if (!white || !IsValidChromaticity(*white)) {
    solution.error = "the modules show no white to take the target from";
    return solution;
  }
  const Vector3 unitTarget = ToVector(FromChromaticity(*white, 1.0));

  std::vector<Matrix3> primaries;
  std::vector<Reach> reaches;
  primaries.reserve(modules.size());
  reaches.reserve(modules.size());
  for (const ModuleInput& m : modules) {
    primaries.push_back(NativePrimaries(m));
    if (!primaries.back().allFinite()) return Refused(TooLarge(m.id));
    reaches.push_back(ReachOf(primaries.back(), unitTarget));
  }

  Target& target = solution.target;
  target.white = *white;
  const double level = ReachableLuminance(reaches, options.clipPercent, &target.reachableLuminance);
  if (level <= 0) {
    solution.error = NoModuleShows(primaries, target.white);
    return solution;
  }
  target.luminance = options.luminance.value_or(level);
  target.xyz = FromChromaticity(*white, target.luminance);
  if (!IsValidXyz(target.xyz)) {
    return Refused("the target white at this luminance is beyond what the arithmetic carries");
  }

  solution.modules.reserve(modules.size());
  solution.shortfall.reserve(modules.size());
  for (std::size_t i = 0; i < modules.size(); ++i) {
    if (std::optional<ModuleResult> kept = KeptResult(modules[i], primaries[i], target, options)) {
      if (!IsSolved(*kept)) return Refused(TooLarge(modules[i].id));
      solution.modules.push_back(*kept);
      continue;
    }
    const Reach& reach = reaches[i];
    const bool clipped = reach.inGamut && reach.maxLuminance < target.luminance * (1 - kLuminanceSlack);
    const Vector3 drive = !reach.inGamut ? NearestDrive(primaries[i], ToVector(target.xyz))
                          : clipped      ? Vector3(reach.unitDrive * reach.maxLuminance)
                                         : Vector3(reach.unitDrive * target.luminance);
    if (!drive.allFinite()) return Refused(TooLarge(modules[i].id));
    const Gains gains = RoundGains(primaries[i], drive, options.tolerances);
    ModuleResult result = Predict(modules[i], gains, primaries[i], target, options.tolerances);
    if (!IsSolved(result)) return Refused(TooLarge(modules[i].id));
    result.clipped = clipped;
    result.unreachable = !reach.inGamut;
    if (clipped || !reach.inGamut) solution.shortfall.push_back(modules[i].id);
    solution.modules.push_back(result);
  }
  return solution;
}

}  // namespace calibration
