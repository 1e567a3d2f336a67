// The light the simulated wall emits: primaries drawn from the seed around
// typical LED primaries, scaled by the gains the screen shows, stored gains
// seen after ApplyChanges and a preview seen at once.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "lumitrim/LumitrimPort.h"
#include "lumitrim/TestPattern.h"
#include "sim/CabinetRegisters.h"
#include "tests/sim/BridgeCalls.h"
#include "tests/support/WallFixture.h"

namespace {

using namespace simtest;
namespace reg = sim::reg;

// Compares what the simulated wall emits with light worked out from a module's own primaries, so a
// wrong gain, drive or module index appears as a mismatch in XYZ. The fixture rebuilds a small
// wall before a test; the test changes gains through the port or the registers, then reads the
// result back from wall(). Two parameterised fixtures inherit that set-up and run tables of cases.
// The closing tests switch on the pattern generator, where showing() yields light while a pattern
// is on and nothing otherwise.
constexpr int kCabinets = 3;
// Passed as a cabinet number to address the whole wall; it lies far above the ids 0 to 2 used
// here.
constexpr int kAllCabinets = 1000;
constexpr sim::Drive kWhite{1, 1, 1};
constexpr sim::Drive kRed{1, 0, 0};

// Dividing X or Y by this sum gives the chromaticity x or y. A black colour has the sum 0, so this
// serves lit colours.
double Sum(const sim::Xyz& xyz) { return xyz.X + xyz.Y + xyz.Z; }

::testing::AssertionResult Near(const sim::Xyz& expected, const sim::Xyz& actual, double relative = 1e-12) {
  // The tolerance scales with the expected value but has a floor of 1: an expected 1000 allows
  // 1e-9, an expected 0 still allows 1e-12. A NaN makes the comparison false and so counts as a
  // mismatch.
  const auto close = [relative](double a, double b) { return std::abs(a - b) <= relative * std::max(1.0, std::abs(a)); };
  if (close(expected.X, actual.X) && close(expected.Y, actual.Y) && close(expected.Z, actual.Z)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "expected XYZ " << expected.X << " " << expected.Y << " " << expected.Z
                                       << ", got " << actual.X << " " << actual.Y << " " << actual.Z;
}

struct Spread {
  double mean = 0, sigma = 0;
};

// Needs at least two values, because the sigma divides by the count less one. For {2, 4} the mean
// is 3 and the sigma is the square root of 2 / 1, about 1.414.
Spread SpreadOf(const std::vector<double>& values) {
  Spread spread;
  for (double v : values) spread.mean += v;
  spread.mean /= static_cast<double>(values.size());
  // The mean has to be final before this second pass, as each deviation is taken from it.
  for (double v : values) spread.sigma += (v - spread.mean) * (v - spread.mean);
  spread.sigma = std::sqrt(spread.sigma / static_cast<double>(values.size() - 1));
  return spread;
}

class LightTest : public walltest::WallTest {
 protected:
  void SetUp() override {
    WallTest::SetUp();
    // Comes after the base set-up because it replaces the wall. The light settings keep their
    // defaults, which the repeatability test relies on.
    ResetWall({.cabinetCount = kCabinets});
  }

  // What a module with its own primaries emits at these gains.
  sim::Xyz Expected(int cabinet, int module, sim::Gains gains, sim::Drive drive = kWhite) {
    // The primaries come from the wall but the gains from the caller, so the result is independent
    // of the gains the cabinet shows.
    return sim::Emitted(wall().cabinet(cabinet).primaries(module), gains, drive);
  }

  LumitrimPort port_;
};

TEST_F(LightTest, TypicalPrimariesAddUpToTheWhitePoint) {
  const sim::Primaries typical = sim::TypicalPrimaries(1000);
  const sim::Xyz white{typical.red.X + typical.green.X + typical.blue.X,
                       typical.red.Y + typical.green.Y + typical.blue.Y,
                       typical.red.Z + typical.green.Z + typical.blue.Z};
  EXPECT_NEAR(white.Y, 1000, 1e-9);
  // With Y at 1000 and y at 0.3290, the sum is about 3039.5, so X must be about 950.5 for x to
  // reach 0.3127.
  EXPECT_NEAR(white.X / Sum(white), 0.3127, 1e-12);
  EXPECT_NEAR(white.Y / Sum(white), 0.3290, 1e-12);
  EXPECT_NEAR(typical.red.X / Sum(typical.red), 0.690, 1e-12);
  EXPECT_NEAR(typical.green.Y / Sum(typical.green), 0.700, 1e-12);
  EXPECT_NEAR(typical.blue.Y / Sum(typical.blue), 0.055, 1e-12);
}

// A default wall of 96 cabinets: white near 1,000 cd/m², the module spread
// per primary (3 % with the 2 % batch), the batch shared by a cabinet, and
// the chromaticity spread of 0.0015.
TEST_F(LightTest, DefaultWallSpreadsAroundTheTypicalPrimaries) {
  // Replaces the three cabinets of the set-up, since the sigma of so few would scatter too much
  // for the limits below.
  ResetWall({});
  std::vector<double> white, red, green, greenX, cabinetRed;
  for (int id = 0; id < wall().cabinetCount(); ++id) {
    double cabinetSum = 0;
    for (int module = 0; module < sim::kModulesPerCabinet; ++module) {
      const sim::Primaries& p = wall().cabinet(id).primaries(module);
      white.push_back(wall().emitted(id, module, kWhite).Y);
      red.push_back(p.red.Y);
      green.push_back(p.green.Y);
      greenX.push_back(p.green.X / Sum(p.green));
      // Averaging a cabinet's modules nearly cancels their own spread and leaves the part that the
      // cabinet shares.
      cabinetSum += p.red.Y;
    }
    cabinetRed.push_back(cabinetSum / sim::kModulesPerCabinet);
  }
  const sim::Primaries typical = sim::TypicalPrimaries(1000);

  EXPECT_NEAR(SpreadOf(white).mean, 1000, 10);
  EXPECT_NEAR(SpreadOf(red).mean / typical.red.Y, 1, 0.01);
  // Independent spreads add as squares: the root of 0.03² + 0.02² is about 0.036.
  EXPECT_NEAR(SpreadOf(red).sigma / typical.red.Y, 0.036, 0.006);
  EXPECT_NEAR(SpreadOf(green).sigma / typical.green.Y, 0.036, 0.006);
  // The 3 % module spread shrinks by the root of 24 modules to about 0.6 %. Together with the 2 %
  // batch that gives a root of 0.02² + 0.0061², about 0.021.
  EXPECT_NEAR(SpreadOf(cabinetRed).sigma / typical.red.Y, 0.021, 0.006);
  EXPECT_NEAR(SpreadOf(greenX).mean, 0.170, 0.0003);
  EXPECT_NEAR(SpreadOf(greenX).sigma, 0.0015, 0.0003);
}

TEST_F(LightTest, DrawIsRepeatableFromTheSeed) {
  // These walls stand apart from the fixture's wall, so equal primaries can come only from equal
  // settings.
  sim::Wall same, other, smaller;
  same.reset({.cabinetCount = kCabinets});
  other.reset({.cabinetCount = kCabinets, .light = {.seed = 2}});
  smaller.reset({.cabinetCount = 2});
  for (int module = 0; module < sim::kModulesPerCabinet; ++module) {
    EXPECT_EQ(same.cabinet(2).primaries(module), wall().cabinet(2).primaries(module));
    EXPECT_NE(other.cabinet(2).primaries(module), wall().cabinet(2).primaries(module));
    // The draw for a cabinet must not depend on how many cabinets follow it; a wall of two agrees
    // with the first two of three.
    EXPECT_EQ(smaller.cabinet(1).primaries(module), wall().cabinet(1).primaries(module));
  }
  // Guards against one draw being reused for a whole cabinet or for the same module position in
  // different cabinets.
  EXPECT_NE(wall().cabinet(0).primaries(0), wall().cabinet(0).primaries(1));
  EXPECT_NE(wall().cabinet(0).primaries(0), wall().cabinet(1).primaries(0));
}

TEST_F(LightTest, WithoutSpreadEveryModuleHasTheTypicalPrimaries) {
  // All three sigmas have to be 0 for the exact comparison below; any one left at its default
  // would move the primaries.
  ResetWall({.cabinetCount = 2,
             .light = {.luminanceSigma = 0, .batchSigma = 0, .chromaSigma = 0, .whiteLuminance = 500}});
  for (int module = 0; module < sim::kModulesPerCabinet; ++module) {
    EXPECT_EQ(wall().cabinet(1).primaries(module), sim::TypicalPrimaries(500)) << "module " << module;
  }
  EXPECT_NEAR(wall().emitted(1, 23, kWhite).Y, 500, 1e-9);
}

TEST_F(LightTest, SettingsBeyondTheirLimitsAreBroughtIn) {
  // Each doubtful field fails in its own way: above its limit, below 0, not a number, and far too
  // bright. The seed has no limit to break.
  const sim::LightSettings wild{.seed = 3, .luminanceSigma = 5, .batchSigma = -1, .chromaSigma = NAN,
                                .whiteLuminance = 1e12};
  EXPECT_FALSE(sim::IsValid(wild));
  EXPECT_TRUE(sim::IsValid(sim::LightSettings{}));
  ResetWall({.cabinetCount = 1, .light = wild});

  const sim::LightSettings& light = wall().settings().light;
  EXPECT_EQ(light.seed, 3u);
  EXPECT_EQ(light.luminanceSigma, sim::kMaxLuminanceSigma);
  // A negative sigma and a NaN both end at 0, while values that are too large end at their
  // maximum. NaN needs care because every ordered comparison with it is false.
  EXPECT_EQ(light.batchSigma, 0);
  EXPECT_EQ(light.chromaSigma, 0);
  EXPECT_EQ(light.whiteLuminance, sim::kMaxWhiteLuminance);
  for (int module = 0; module < sim::kModulesPerCabinet; ++module) {
    const sim::Primaries& p = wall().cabinet(0).primaries(module);
    for (const sim::Xyz& c : {p.red, p.green, p.blue}) {
      // Even at the largest permitted luminance sigma, a draw may not turn a primary dark or
      // negative. Z may be exactly 0.
      EXPECT_GT(c.Y, 0);
      EXPECT_GE(c.Z, 0);
    }
  }
}

// The drive goes to the wall; the three shares are what should come out, written separately so
// that limiting can be tested.
struct DriveCase {
  const char* name;
  sim::Drive drive;
  double red, green, blue;  // share of each primary's light
};

class DriveTest : public LightTest, public ::testing::WithParamInterface<DriveCase> {};

// A fresh module has full gains of 127, so its light is the plain weighted sum of its primaries.
TEST_P(DriveTest, AFreshModuleEmitsItsPrimariesByDrive) {
  const DriveCase& c = GetParam();
  const sim::Primaries& p = wall().cabinet(1).primaries(9);
  // The pointer to member picks X, Y or Z, so one formula serves all three axes.
  const auto mix = [&](double sim::Xyz::*axis) { return c.red * p.red.*axis + c.green * p.green.*axis + c.blue * p.blue.*axis; };
  EXPECT_TRUE(Near({mix(&sim::Xyz::X), mix(&sim::Xyz::Y), mix(&sim::Xyz::Z)}, wall().emitted(1, 9, c.drive)));
}

// The last row shows the limits of a drive: 2 counts as 1, while -1 and NaN count as 0, leaving
// plain red.
INSTANTIATE_TEST_SUITE_P(Drives, DriveTest,
                         ::testing::Values(DriveCase{"White", {1, 1, 1}, 1, 1, 1}, DriveCase{"Red", {1, 0, 0}, 1, 0, 0},
                                           DriveCase{"Blue", {0, 0, 1}, 0, 0, 1},
                                           DriveCase{"Greys", {0.5, 0.25, 0.125}, 0.5, 0.25, 0.125},
                                           DriveCase{"Black", {0, 0, 0}, 0, 0, 0},
                                           DriveCase{"BeyondTheEnds", {2, -1, NAN}, 1, 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LightTest, OutsideTheWallNothingIsEmitted) {
  // Ids start at 0, so kCabinets and 24 are the first values past the end. The answer is zero
  // light, not a failure.
  for (const auto& [cabinet, module] : std::vector<std::pair<int, int>>{{-1, 0}, {kCabinets, 0}, {0, -1}, {0, 24}}) {
    EXPECT_EQ(wall().emitted(cabinet, module, kWhite), sim::Xyz{}) << cabinet << "/" << module;
  }
}

TEST_F(LightTest, HalfTheGainHalvesTheChannelsLight) {
  // Sets an even red gain, so that 60 is exactly half of it, and shows at once without the apply
  // calls.
  port_.Lumitrim(1, 120, 100, 127);
  const sim::Xyz before = wall().emitted(1, 6, kRed);
  const sim::Xyz green = wall().emitted(1, 6, {0, 1, 0});

  port_.ModuleCorrection(1, 6, 60, 100, 127);
  // The false call followed by the true call makes the change that applies stored gains; a
  // ModuleCorrection alone leaves the screen as it was.
  port_.DisplayChangesCC(false);
  port_.DisplayChangesCC(true);

  EXPECT_TRUE(Near(before, Expected(1, 6, {120, 100, 127}, kRed)));
  EXPECT_TRUE(Near({before.X / 2, before.Y / 2, before.Z / 2}, wall().emitted(1, 6, kRed)));
  EXPECT_TRUE(Near(green, wall().emitted(1, 6, {0, 1, 0})));
  // The neighbouring module keeps the cabinet's gains from Lumitrim, and the next line checks that
  // cabinet 0 was not touched at all.
  EXPECT_TRUE(Near(Expected(1, 7, {120, 100, 127}), wall().emitted(1, 7, kWhite)));
  EXPECT_TRUE(Near(Expected(0, 6, {127, 127, 127}), wall().emitted(0, 6, kWhite)));
}

TEST_F(LightTest, StoredGainsShowAfterApplyChangesOnly) {
  port_.ModuleCorrection(2, 11, 10, 20, 30);
  // The correction is already stored here, yet the screen must still show the earlier 127s.
  EXPECT_TRUE(Near(Expected(2, 11, {127, 127, 127}), wall().emitted(2, 11, kWhite)));

  port_.DisplayChangesCC(false);
  port_.DisplayChangesCC(true);
  EXPECT_TRUE(Near(Expected(2, 11, {10, 20, 30}), wall().emitted(2, 11, kWhite)));
}

// The job runs first; cabinet and module then say where to look, which may be a place the job
// should have left alone.
struct PreviewCase {
  const char* name;
  std::function<void(LumitrimPort&)> job;
  int cabinet;
  int module;
  sim::Gains shown;
  bool previewing;
};

class PreviewTest : public LightTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(PreviewTest, ShowsWhatTheScreenShows) {
  const PreviewCase& c = GetParam();
  c.job(port_);
  // Checking the flag, the gains and the light separately tells a wrong preview state from wrong
  // light arithmetic.
  EXPECT_EQ(wall().cabinet(c.cabinet).previewing(), c.previewing);
  EXPECT_EQ(wall().cabinet(c.cabinet).shownGains(c.module), c.shown);
  EXPECT_TRUE(Near(Expected(c.cabinet, c.module, c.shown), wall().emitted(c.cabinet, c.module, kWhite)));
}

void Preview(LumitrimPort& port) { port.LumitrimPreview(1, 64, 32, 127); }

// Writes straight to the cabinet's bus, without the flash commands that the port's preview brings
// along.
void WriteMatrix(int cabinet, int number, int value) { WriteWord(CabinetBus(cabinet), number, value); }

// The rows cover where a preview reaches, what ends it and what fails to start it. Once it ends,
// stored and applied gains return, so 127s mean that nothing new was applied.
INSTANTIATE_TEST_SUITE_P(
    Previews, PreviewTest,
    ::testing::Values(
        PreviewCase{"OnEveryModuleOfTheCabinet", Preview, 1, 0, {64, 32, 127}, true},
        PreviewCase{"OnTheOddModulesToo", Preview, 1, 23, {64, 32, 127}, true},
        PreviewCase{"NotOnOtherCabinets", Preview, 2, 5, {127, 127, 127}, false},
        PreviewCase{"OfAllCabinets", [](LumitrimPort& port) { port.LumitrimPreview(kAllCabinets, 1, 2, 3); }, 2, 5,
                    {1, 2, 3}, true},
        PreviewCase{"EndedByLumitrimWithItsStoredGains",
                    [](LumitrimPort& port) {
                      Preview(port);
                      port.Lumitrim(1, 100, 90, 80);
                    },
                    1, 4, {100, 90, 80}, false},
        PreviewCase{"EndedByAModuleCorrectionThatIsNotYetApplied",
                    [](LumitrimPort& port) {
                      Preview(port);
                      port.ModuleCorrection(1, 3, 10, 20, 30);
                    },
                    1, 3, {127, 127, 127}, false},
        PreviewCase{"EndedByApplyChanges",
                    [](LumitrimPort& port) {
                      Preview(port);
                      port.DisplayChangesCC(false);
                      port.DisplayChangesCC(true);
                    },
                    1, 0, {127, 127, 127}, false},
        PreviewCase{"FollowsLaterMatrixWrites",
                    [](LumitrimPort& port) {
                      Preview(port);
                      // One matrix word holds the gains of an even and an odd module for one
                      // colour. The odd module 7 takes the low part, 11, as its red; its green and
                      // blue stay at the previewed 32 and 127.
                      WriteMatrix(1, reg::Matrix0, 10 << sim::kEvenGainShift | 11);
                    },
                    1, 7, {11, 32, 127}, true},
        PreviewCase{"NotStartedOutsideTheFlashBracket",
                    [](LumitrimPort&) {
                      for (int number = reg::Matrix0; number <= reg::Matrix8; ++number) WriteMatrix(1, number, 0);
                    },
                    1, 0, {127, 127, 127}, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The light an outside instrument reads follows the pattern generator as
// Lumitrim drives it; while the cabinets show the picture there is none to
// read, and the colorimeter's own drive is never in the way.
TEST_F(LightTest, PatternGeneratorShowsItsColourOnEveryModule) {
  // Gives one module gains of its own, so the pattern is also checked where it is not shown at
  // full gain.
  wall().cabinet(1).setModuleGains(4, {100, 90, 80});
  EXPECT_FALSE(wall().showing(1, 4));
  ASSERT_TRUE(lumitrim::ShowTestPattern(port_, {1023, 0, 0}));
  for (int cabinet = 0; cabinet < kCabinets; ++cabinet) {
    for (int module = 0; module < sim::kModulesPerCabinet; ++module) {
      const auto shown = wall().showing(cabinet, module);
      // Must stop the test when empty, because the next line dereferences the value.
      ASSERT_TRUE(shown) << cabinet << "-" << module;
      EXPECT_TRUE(Near(wall().emitted(cabinet, module, kRed), *shown)) << cabinet << "-" << module;
    }
  }
  EXPECT_TRUE(Near(Expected(1, 4, wall().cabinet(1).shownGains(4), kRed), *wall().showing(1, 4)));
  // A drive passed to emitted() still counts while the red pattern is on.
  EXPECT_TRUE(Near(Expected(1, 4, wall().cabinet(1).shownGains(4)), wall().emitted(1, 4, kWhite)));
  lumitrim::EndTestPattern(port_);
  EXPECT_FALSE(wall().showing(0, 0));
  EXPECT_FALSE(wall().showing(kCabinets, 0));
}

// The generator's own registers, as another host might set them: a window
// lights the modules whose centre it holds, the rest black; levels are
// fractions of 1023 and no more than full.
TEST_F(LightTest, PatternGeneratorWindowAndLevels) {
  sim::Cabinet& cabinet = wall().cabinet(2);
  // Sets registers directly in the cabinet, bypassing the bus and the port.
  const auto set = [&cabinet](int number, int value) { cabinet.setReg(number, static_cast<std::uint16_t>(value)); };
  set(reg::PatternMode, 1);
  set(reg::PatternLeft, 25);
  set(reg::PatternTop, 25);
  set(reg::PatternWidth, 50);
  set(reg::PatternHeight, 50);
  set(reg::PatternRed, 2000);
  set(reg::PatternGreen, 0);
  set(reg::PatternBlue, 341);
  set(reg::PatternBypass, 0);
  const sim::Gains gains = cabinet.shownGains(0);
  // 4 x 6 modules: columns 1 and 2 (centres at 37.5 and 62.5 %), rows 1 to 3
  // (centres at 25, 41.7 and 58.3 %).
  for (int module = 0; module < sim::kModulesPerCabinet; ++module) {
    // Modules run row by row, four to a row: module 5 is column 1, row 1 and lit, module 4 is
    // column 0 and dark. Row 1 has its centre on the window's near edge at 25 % and is in; row 4
    // sits on the far edge at 75 % and is out.
    const bool lit = (module % 4 == 1 || module % 4 == 2) && module / 4 >= 1 && module / 4 <= 3;
    // Red at 2000 is held to full, and 341 / 1023 is one third. An unlit module gives a reading of
    // zero, which differs from having no reading.
    const sim::Drive drive = lit ? sim::Drive{1, 0, 341.0 / 1023} : sim::Drive{};
    ASSERT_TRUE(cabinet.shownGains(module) == gains);
    EXPECT_TRUE(Near(Expected(2, module, gains, drive), *wall().showing(2, module))) << module;
  }
  EXPECT_FALSE(wall().showing(1, 5));  // the other cabinets show the picture

  set(reg::PatternBypass, 1);
  // Either register alone ends the pattern: bypass set with the mode on, then the mode off with
  // bypass cleared.
  EXPECT_FALSE(wall().showing(2, 5));
  set(reg::PatternBypass, 0);
  set(reg::PatternMode, 0);
  EXPECT_FALSE(wall().showing(2, 5));
}

}  // namespace
