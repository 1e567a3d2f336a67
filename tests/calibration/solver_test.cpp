// The gain solver on modules whose primaries are known: the gains it finds,
// the target it picks, the modules it names, and what it refuses.
#include <cstdio>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "calibration/Solver.h"
#include "tests/calibration/SyntheticModules.h"
#include "tests/support/TableRows.h"

namespace {

using namespace calibrationtest;
using calibration::ModuleResult;
using calibration::Solution;
using calibration::SolverOptions;

std::vector<ModuleId> Ids(const std::vector<ModuleResult>& results) {
  std::vector<ModuleId> ids;
  for (const ModuleResult& r : results) ids.push_back(r.id);
  return ids;
}

// A target that a module with TypicalPrimaries makes exactly at `gains`: the
// solver must find them again, whatever gains it was measured at.
struct RecoveryRow {
  // The exact gains are whole numbers, so rounding has nothing to lose and the test can ask for
  // equality instead of closeness.
  const char* name;
  Gains measuredAt;
  Gains exact;
};

class ExactRecovery : public ::testing::TestWithParam<RecoveryRow> {};

TEST_P(ExactRecovery, FindsTheGainsThatMakeTheTarget) {
  const NativePrimaries primaries = TypicalPrimaries();
  const Xyz target = WhiteAt(primaries, GetParam().exact);
  SolverOptions options;
  // The solver takes the target as a chromaticity and a luminance, so the XYZ is split here and
  // put together again inside. That round trip costs a few last digits, which the small tolerances
  // below allow for.
  options.white = calibration::ToChromaticity(target);
  options.luminance = target.Y;
  // Readings taken at a lower gain hold only part of a primary's light. Red read at gain 64 shows
  // 64/127 of its full light, and the solver has to undo that before it looks for the target.
  const std::vector<ModuleInput> modules = {Measured({3, 7}, primaries, GetParam().measuredAt)};

  const Solution s = calibration::Solve(modules, options);

  ASSERT_TRUE(s.ok()) << s.error;
  const ModuleResult& r = s.modules.at(0);
  EXPECT_EQ(r.gains, GetParam().exact);
  EXPECT_NEAR(r.figures.luminanceErrorPercent, 0, 1e-9);
  EXPECT_NEAR(r.figures.deltaUv, 0, 1e-12);
  EXPECT_NEAR(r.figures.deltaE00, 0, 1e-6);
  // Y is left out here because the luminance error above already covers it.
  EXPECT_NEAR(r.predicted.X, target.X, 1e-9);
  EXPECT_NEAR(r.predicted.Z, target.Z, 1e-9);
  EXPECT_FALSE(r.clipped || r.unreachable);
  EXPECT_TRUE(r.withinTolerance);
  EXPECT_TRUE(s.shortfall.empty());
}

// Gain 1 is the lowest a primary can be read at, as 0 is refused, and its readings are scaled up
// 127 times. At the low target one step of green, from 2 to 3, adds half of its light again, so a
// gain off by one could not hide in the tolerances.
INSTANTIATE_TEST_SUITE_P(
    Solver, ExactRecovery,
    ::testing::Values(RecoveryRow{"measured_at_full_gains", {127, 127, 127}, {101, 93, 117}},
                      RecoveryRow{"measured_at_other_gains", {64, 100, 33}, {101, 93, 117}},
                      RecoveryRow{"measured_at_gain_1", {1, 1, 1}, {120, 77, 64}},
                      RecoveryRow{"target_at_full_gains", {90, 90, 90}, {127, 127, 127}},
                      RecoveryRow{"target_at_low_gains", {127, 127, 127}, {3, 2, 5}}),
    walltest::RowName);

// Three modules alike but for their brightness and white point.
std::vector<ModuleInput> ThreeModules() {
  // The first argument of Measured is the id, the last the gains the module was read at. The
  // factor sets how bright a module can get, which makes 0:1 the dimmest at 0.90; the unequal
  // gains give the white readings different chromaticities, so that a median has something to
  // choose from.
  return {Measured({0, 0}, TypicalPrimaries(1.00), {127, 120, 110}),
          Measured({0, 1}, TypicalPrimaries(0.90), {127, 127, 127}),
          Measured({0, 2}, TypicalPrimaries(1.10), {100, 127, 127})};
}

TEST(Solver, DefaultTargetIsTheMedianWhiteAtTheLuminanceEveryModuleReaches) {
  const std::vector<ModuleInput> modules = ThreeModules();
  std::vector<double> xs;
  std::vector<double> ys;
  for (const ModuleInput& m : modules) {
    // The median is taken for x and y separately, each sorted on its own, so the target white may
    // be a pair that no single module was read at.
    xs.push_back(calibration::ToChromaticity(m.readings.white).x);
    ys.push_back(calibration::ToChromaticity(m.readings.white).y);
  }
  std::sort(xs.begin(), xs.end());
  std::sort(ys.begin(), ys.end());

  const Solution s = calibration::Solve(modules);

  ASSERT_TRUE(s.ok()) << s.error;
  EXPECT_DOUBLE_EQ(s.target.white.x, xs[1]);
  EXPECT_DOUBLE_EQ(s.target.white.y, ys[1]);
  // The dimmest module, at full drive of its limiting primary, sets the level.
  const ModuleResult& dimmest = s.modules[1];
  // At a target that this module just reaches, one of its primaries has to run at full gain; a
  // lower top gain would mean light left unused.
  EXPECT_EQ(std::max({dimmest.gains.red, dimmest.gains.green, dimmest.gains.blue}), 127);
  // With neither a luminance nor a clip share asked for, the target is the level that every module
  // reaches.
  EXPECT_DOUBLE_EQ(s.target.luminance, s.target.reachableLuminance);
  // Gains are whole steps, so the predicted white cannot hit the target exactly; half a percent
  // leaves room for that rounding.
  EXPECT_NEAR(dimmest.predicted.Y, s.target.luminance, 0.005 * s.target.luminance);
  EXPECT_TRUE(s.shortfall.empty());
  for (const ModuleResult& r : s.modules) {
    EXPECT_TRUE(r.withinTolerance) << r.id.module;
    EXPECT_LT(r.figures.deltaUv, 0.001) << r.id.module;
  }
}

TEST(Solver, MedianOfAnEvenCountIsTheMeanOfTheMiddleTwo) {
  std::vector<ModuleInput> modules = ThreeModules();
  // The same primaries as module 0:0 but read with green at 100, which gives the fourth white a
  // chromaticity of its own.
  modules.push_back(Measured({0, 3}, TypicalPrimaries(), {127, 100, 127}));
  std::vector<double> xs;
  for (const ModuleInput& m : modules) xs.push_back(calibration::ToChromaticity(m.readings.white).x);
  std::sort(xs.begin(), xs.end());

  const Solution s = calibration::Solve(modules);

  ASSERT_TRUE(s.ok()) << s.error;
  // Four sorted values have their middle two at indexes 1 and 2.
  EXPECT_DOUBLE_EQ(s.target.white.x, (xs[1] + xs[2]) / 2);
}

TEST(Solver, ClipShareLetsTheDimmestFallShortAndNamesThem) {
  SolverOptions options;
  // Both runs get the same fixed white, so that their luminances differ through the clip share
  // alone.
  options.white = calibration::Chromaticity{0.3127, 0.3290};
  // 34 % of three modules is 1.02, enough for one whole module; 33 % would be 0.99, just short of
  // it.
  options.clipPercent = 34;  // one module of three
  SolverOptions noClip;
  noClip.white = options.white;
  const Solution everyone = calibration::Solve(ThreeModules(), noClip);
  const Solution s = calibration::Solve(ThreeModules(), options);

  ASSERT_TRUE(s.ok()) << s.error;
  EXPECT_EQ(s.shortfall, (std::vector<ModuleId>{{0, 1}}));
  // The reachable luminance still reports the level that all modules reach, whatever share is
  // allowed to clip.
  EXPECT_DOUBLE_EQ(s.target.reachableLuminance, everyone.target.luminance);
  // With the module at 0.90 given up, the next dimmest, at 1.00, sets the level: 1.00 / 0.90 is
  // about 1.11 times as bright.
  EXPECT_NEAR(s.target.luminance / everyone.target.luminance, 1.00 / 0.90, 1e-9);
  const ModuleResult& dim = s.modules[1];
  // Clipped and unreachable are separate verdicts: clipped means too little light for the target,
  // unreachable means that its colour cannot be mixed from this module's primaries.
  EXPECT_TRUE(dim.clipped);
  EXPECT_FALSE(dim.unreachable);
  EXPECT_FALSE(dim.withinTolerance);
  // A module with 0.90 of the light the target asks for ends 10 % low; the half percent is for
  // rounding to whole gains. The colour holds, so the gains must come down together, not just the
  // one that would pass 127.
  EXPECT_NEAR(dim.figures.luminanceErrorPercent, -10, 0.5);
  EXPECT_LT(dim.figures.deltaUv, 0.001);  // short of light, not of colour
  EXPECT_EQ(std::max({dim.gains.red, dim.gains.green, dim.gains.blue}), 127);
  EXPECT_FALSE(s.modules[0].clipped || s.modules[2].clipped);
}

TEST(Solver, LuminanceAboveWhatModulesReachClipsAndNamesThoseModules) {
  SolverOptions options;
  options.luminance = 1050;
  const Solution s = calibration::Solve(ThreeModules(), options);

  ASSERT_TRUE(s.ok()) << s.error;
  // An explicit luminance is kept as given and is not lowered to what the modules can do; the ones
  // that fall short are named instead.
  EXPECT_EQ(s.target.luminance, 1050);
  // The shortfall follows the order of the modules, not the size of the gap: 0:0 comes first
  // although 0:1 is dimmer.
  EXPECT_EQ(s.shortfall, (std::vector<ModuleId>{{0, 0}, {0, 1}}));
  EXPECT_TRUE(s.modules[0].clipped && s.modules[1].clipped && !s.modules[2].clipped);
  for (const ModuleResult& r : s.modules) {
    for (const int g : {r.gains.red, r.gains.green, r.gains.blue}) EXPECT_TRUE(g >= 0 && g <= 127) << g;
  }
}

// A module whose gamut misses the target white, and one whose green is dead:
// each gets gains within 0..127 and is named.
TEST(Solver, ModulesThatCannotShowTheTargetAreNamedAndKeptInRange) {
  NativePrimaries yellowish = TypicalPrimaries();
  // Blue moved up to x 0.30, y 0.35 leaves the target below the gamut. The line from there to a
  // red near x 0.690, y 0.305 passes x 0.3127 at y 0.3485, above the target's 0.3290, so no mix of
  // the three gets there.
  yellowish.blue = calibration::FromChromaticity({0.30, 0.35}, 70);
  NativePrimaries noGreen = TypicalPrimaries();
  // Without green only colours on the line between red and blue remain, and the target white is
  // not one of them.
  noGreen.green = {};
  ModuleInput deadGreen = Measured({1, 5}, noGreen, {127, 127, 127});
  // The first module is sound and serves as the control: the faulty two must change neither its
  // result nor the luminance that it sets.
  const std::vector<ModuleInput> modules = {Measured({1, 3}, TypicalPrimaries(), {127, 127, 127}),
                                            Measured({1, 4}, yellowish, {127, 127, 127}), deadGreen};
  SolverOptions options;
  options.white = calibration::Chromaticity{0.3127, 0.3290};

  const Solution s = calibration::Solve(modules, options);

  ASSERT_TRUE(s.ok()) << s.error;
  EXPECT_EQ(s.shortfall, (std::vector<ModuleId>{{1, 4}, {1, 5}}));
  EXPECT_FALSE(s.modules[0].unreachable);
  EXPECT_TRUE(s.modules[0].withinTolerance);
  for (std::size_t i = 1; i < 3; ++i) {
    const ModuleResult& r = s.modules[i];
    EXPECT_TRUE(r.unreachable) << i;
    EXPECT_FALSE(r.withinTolerance) << i;
    for (const int g : {r.gains.red, r.gains.green, r.gains.blue}) EXPECT_TRUE(g >= 0 && g <= 127) << g;
  }
  // Only the module that can show the target sets the luminance.
  EXPECT_NEAR(s.modules[0].predicted.Y, s.target.luminance, 0.005 * s.target.luminance);
  // A dead primary adds no light at any gain; its gain is expected to be 0, not some arbitrary
  // value within range.
  EXPECT_EQ(s.modules[2].gains.green, 0);
}

// The real gains that make `target` exactly, by Cramer's rule.
std::array<double, 3> ExactGains(const NativePrimaries& p, const Xyz& t) {
  // The determinant of the matrix with a, b and c as columns and X, Y and Z as rows, expanded
  // along the X row.
  const auto det = [](const Xyz& a, const Xyz& b, const Xyz& c) {
    return a.X * (b.Y * c.Z - b.Z * c.Y) - b.X * (a.Y * c.Z - a.Z * c.Y) + c.X * (a.Y * b.Z - a.Z * b.Y);
  };
  const double d = det(p.red, p.green, p.blue);
  // Each gain comes from putting the target in place of that primary's column. The ratio is the
  // share of full drive, and 127 turns it into a gain: a share of 0.5 is 63.5, between two steps.
  // The primaries must be linearly independent, or d is 0.
  return {127 * det(t, p.green, p.blue) / d, 127 * det(p.red, t, p.blue) / d, 127 * det(p.red, p.green, t) / d};
}

// Random modules around the typical primaries, targets between gain steps.
std::vector<NativePrimaries> RandomPrimaries(int count) {
  // The seed makes runs repeatable, but the standard leaves the algorithm of normal_distribution
  // open, so another library may draw other modules. The limits in the test using them have to
  // hold for any reasonable draw.
  std::mt19937 random(14);
  std::normal_distribution<double> factor(1.0, 0.03);
  std::normal_distribution<double> shift(0.0, 0.0015);
  // Red lies next to the spectrum locus: keep it on the diagram.
  const auto near = [&](double x, double y, double luminance) {
    x += shift(random);
    // Red at x 0.690, y 0.305 leaves only 0.005 before x + y reaches 1, where Z would turn
    // negative. Two shifts of 0.0015 can use that up within 200 modules. The cap uses the x
    // already shifted, and keeps at least 0.001 for z.
    y = std::min(y + shift(random), 0.999 - x);
    return calibration::FromChromaticity({x, y}, luminance * factor(random));
  };
  std::vector<NativePrimaries> all;
  for (int i = 0; i < count; ++i) {
    all.push_back({near(0.690, 0.305, 250), near(0.170, 0.700, 680), near(0.135, 0.055, 70)});
  }
  return all;
}

TEST(Solver, RoundingKeepsEachGainNextToItsExactValueAndTheLuminanceFlat) {
  const std::vector<NativePrimaries> primaries = RandomPrimaries(200);
  std::vector<ModuleInput> modules;
  for (std::size_t i = 0; i < primaries.size(); ++i) {
    // Ids must differ, since a module given twice is refused. Counting 24 to a cabinet, the last
    // index, 199, becomes cabinet 8, module 7.
    modules.push_back(Measured({static_cast<int>(i / 24), static_cast<int>(i % 24)}, primaries[i], {127, 127, 127}));
  }

  const Solution s = calibration::Solve(modules);

  ASSERT_TRUE(s.ok()) << s.error;
  EXPECT_TRUE(s.shortfall.empty());
  EXPECT_EQ(Ids(s.modules).size(), modules.size());
  double worstLuminance = 0;
  double worstUv = 0;
  for (std::size_t i = 0; i < modules.size(); ++i) {
    const ModuleResult& r = s.modules[i];
    EXPECT_EQ(r.id, modules[i].id);
    // The predicted white is what the light model gives at these gains.
    const Xyz model = WhiteAt(primaries[i], r.gains);
    // The exact gains are worked out apart from the solver, from the true primaries and the target
    // that it chose, so a mistake in its own arithmetic cannot confirm itself.
    const std::array<double, 3> exact = ExactGains(primaries[i], s.target.xyz);
    const std::array<int, 3> found = {r.gains.red, r.gains.green, r.gains.blue};
    for (std::size_t c = 0; c < 3; ++c) {
      // An exact gain of 92.4 may become 92 or 93 but nothing further off. The nearer one is not
      // required, as rounding one primary the other way can make up for the error of another.
      EXPECT_TRUE(found[c] == std::floor(exact[c]) || found[c] == std::ceil(exact[c])) << i << ": " << exact[c];
    }
    EXPECT_NEAR(r.predicted.Y, model.Y, 1e-9);
    // The reported error has to match the white of the rounded gains, not that of the exact ones,
    // which would be zero.
    EXPECT_NEAR(r.figures.luminanceErrorPercent, (model.Y - s.target.luminance) / s.target.luminance * 100, 1e-9);
    worstLuminance = std::max(worstLuminance, std::abs(r.figures.luminanceErrorPercent));
    worstUv = std::max(worstUv, r.figures.deltaUv);
  }
  // One gain step of green moves the white by about 0.55 %: rounding every
  // gain down would leave up to twice this.
  EXPECT_LT(worstLuminance, 0.4);
  EXPECT_LT(worstUv, 0.001);
  EXPECT_LT(worstUv, 0.0015);
}

// Below the instrument's noise a new solution only moves the error about:
// a module whose present gains already lie well within the tolerances keeps
// them, the others are solved from their readings.
TEST(Solver, DeadbandKeepsPresentGainsWellWithinTheTolerances) {
  const NativePrimaries primaries = TypicalPrimaries();
  const Gains exact{101, 93, 117};
  const Xyz target = WhiteAt(primaries, exact);
  SolverOptions options;
  options.white = calibration::ToChromaticity(target);
  options.luminance = target.Y;
  // The first two were read at full gains and get other present gains below, so their present
  // white has to be worked out from the readings. The third gets none, which makes the gains it
  // was read at its present ones.
  std::vector<ModuleInput> modules = {Measured({0, 0}, primaries, {127, 127, 127}),
                                      Measured({0, 1}, primaries, {127, 127, 127}),
                                      Measured({0, 2}, primaries, exact)};
  modules[0].present = Gains{101, 93, 118};  // one blue step off: far inside
  modules[1].present = Gains{90, 93, 117};   // about 3 % dim: outside

  const Solution kept = calibration::Solve(modules, options);
  // A deadband of 0 turns the keeping off, so the same modules show what a fresh solution gives.
  options.deadband = 0;
  const Solution anew = calibration::Solve(modules, options);

  ASSERT_TRUE(kept.ok()) << kept.error;
  ASSERT_TRUE(anew.ok()) << anew.error;
  // The solver would find 117 for blue; 118 stays because its error is small enough, and the
  // prediction checked below has to be for 118.
  EXPECT_EQ(kept.modules[0].gains, (Gains{101, 93, 118}));
  EXPECT_TRUE(kept.modules[0].kept);
  EXPECT_TRUE(kept.modules[0].withinTolerance);
  EXPECT_NEAR(kept.modules[0].predicted.Y, WhiteAt(primaries, {101, 93, 118}).Y, 1e-9);
  EXPECT_EQ(kept.modules[1].gains, exact);
  EXPECT_FALSE(kept.modules[1].kept);
  // Without present gains a module holds those it was read at.
  EXPECT_EQ(kept.modules[2].gains, exact);
  EXPECT_TRUE(kept.modules[2].kept);
  for (const ModuleResult& r : anew.modules) {
    EXPECT_EQ(r.gains, exact) << r.id.module;
    // Even the module that already held the exact gains counts as solved here, not kept: the flag
    // tells how the gains came about, not whether they changed.
    EXPECT_FALSE(r.kept) << r.id.module;
  }
}

struct RefusalRow {
  const char* name;
  void (*spoil)(std::vector<ModuleInput>&, SolverOptions&);
  // Only a part of the message, searched for within the error; rows that concern one module
  // include its cabinet and module number.
  const char* reason;
};

class Refusals : public ::testing::TestWithParam<RefusalRow> {};

TEST_P(Refusals, SaysWhyAndSolvesNothing) {
  // These modules solve with default options, as the tests above show, so a refusal here comes
  // from what the row spoils.
  std::vector<ModuleInput> modules = ThreeModules();
  SolverOptions options;
  GetParam().spoil(modules, options);

  const Solution s = calibration::Solve(modules, options);

  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.error.find(GetParam().reason), std::string::npos) << s.error;
  // One bad module stops the whole solution: no results are handed out for the sound ones either.
  EXPECT_TRUE(s.modules.empty());
}

// Near neighbours differ in reason. White 0.7, 0.4 sums to 1.1 and is no chromaticity, while 0.72,
// 0.27 sums to 0.99 and is merely out of every gamut. The overflow rows start from finite numbers:
// 1.7e308 + 1e308 passes the largest double, about 1.8e308, and 1e307 read at gain 1 becomes
// 1.27e309 at full gain.
INSTANTIATE_TEST_SUITE_P(
    Solver, Refusals,
    ::testing::Values(
        RefusalRow{"no_modules", [](auto& m, auto&) { m.clear(); }, "no modules"},
        RefusalRow{"primary_read_at_gain_0", [](auto& m, auto&) { m[1].gains.blue = 0; }, "cabinet 0 module 1: a primary was read at gain 0"},
        RefusalRow{"gain_above_127", [](auto& m, auto&) { m[2].gains.red = 128; }, "cabinet 0 module 2: gain 128"},
        RefusalRow{"negative_reading", [](auto& m, auto&) { m[0].readings.green.Z = -1; }, "cabinet 0 module 0: a reading"},
        RefusalRow{"reading_not_a_number", [](auto& m, auto&) { m[0].readings.white.Y = NAN; }, "not a finite"},
        RefusalRow{"module_twice", [](auto& m, auto&) { m[2].id = m[0].id; }, "cabinet 0 module 0 appears twice"},
        RefusalRow{"white_off_the_diagram", [](auto&, auto& o) { o.white = calibration::Chromaticity{0.7, 0.4}; }, "not a chromaticity"},
        RefusalRow{"luminance_zero", [](auto&, auto& o) { o.luminance = 0.0; }, "luminance must be above 0"},
        RefusalRow{"clip_everything", [](auto&, auto& o) { o.clipPercent = 100; }, "clip share"},
        RefusalRow{"luminance_and_clip", [](auto&, auto& o) { o.luminance = 500.0; o.clipPercent = 5; }, "exclude each other"},
        RefusalRow{"no_module_shows_the_white",
                   [](auto&, auto& o) { o.white = calibration::Chromaticity{0.72, 0.27}; }, "no module can show"},
        // What the arithmetic cannot carry is refused, never solved to a non-finite plan.
        RefusalRow{"reading_sum_overflows", [](auto& m, auto&) { m[0].readings.red = {1.7e308, 1e308, 0}; }, "cabinet 0 module 0: a reading"},
        RefusalRow{"reading_overflows_at_its_gain", [](auto& m, auto&) { m[1].gains.red = 1; m[1].readings.red.X = 1e307; },
                   "cabinet 0 module 1: the readings are beyond what the arithmetic carries"},
        RefusalRow{"white_y_vanishing", [](auto&, auto& o) { o.white = calibration::Chromaticity{0.3, 1e-320}; }, "not a chromaticity"},
        RefusalRow{"luminance_infinite", [](auto&, auto& o) { o.luminance = INFINITY; }, "luminance must be above 0"},
        RefusalRow{"luminance_beyond_the_arithmetic", [](auto&, auto& o) { o.luminance = 1e308; },
                   "the target white at this luminance is beyond"},
        RefusalRow{"present_gain_above_127", [](auto& m, auto&) { m[1].present = Gains{128, 0, 0}; },
                   "cabinet 0 module 1: present gain 128 is outside 0..127"},
        RefusalRow{"deadband_negative", [](auto&, auto& o) { o.deadband = -0.1; }, "the deadband must be at least 0"},
        RefusalRow{"deadband_past_the_tolerances", [](auto&, auto& o) { o.deadband = 1.5; }, "at most 1"},
        RefusalRow{"all_modules_dark",
                   [](auto& m, auto&) { for (auto& x : m) x.readings = {}; }, "no white"}),
    walltest::RowName);

}  // namespace

// A target outside every module's gamut is refused with the nearest white
// they all show; that white, as printed, solves with every module reaching
// it.
TEST(SolverRefusal, NamesTheNearestWhiteEveryModuleShows) {
  const std::vector<ModuleInput> modules = ThreeModules();
  SolverOptions options;
  options.white = calibration::Chromaticity{0.72, 0.27};
  const Solution refused = calibration::Solve(modules, options);
  ASSERT_FALSE(refused.ok());
  const std::string said = "the nearest white every module shows is x ";
  // Reading the numbers starts right after this phrase, so its wording and closing space must
  // match the solver's message.
  const std::size_t at = refused.error.find(said);
  ASSERT_NE(at, std::string::npos) << refused.error;
  calibration::Chromaticity nearest;
  // sscanf returns how many values it filled; anything but 2 means that the message has changed
  // its form and nearest is not usable.
  ASSERT_EQ(std::sscanf(refused.error.c_str() + at + said.size(), "%lf, y %lf", &nearest.x, &nearest.y), 2);
  // Red-ward of every white the modules show: near their reddest shared corner.
  EXPECT_GT(nearest.x, 0.6);

  // The white goes back in with only the digits that were printed. Rounding must not have pushed
  // it out of a module's gamut, or the advice in the message would itself be refused or leave a
  // module unreachable.
  options.white = nearest;
  const Solution solved = calibration::Solve(modules, options);
  ASSERT_TRUE(solved.ok()) << solved.error;
  for (const ModuleResult& m : solved.modules) EXPECT_FALSE(m.unreachable) << m.id.module;
}
