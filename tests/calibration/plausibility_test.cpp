// Readings no real module gives, as engineers have handed them in: each is
// refused by module with its numbers, and a sound wall read with the
// instrument's everyday noise passes whole.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "calibration/Plausibility.h"
#include "sim/Colorimeter.h"
#include "tests/support/TableRows.h"

namespace {

using calibration::ModuleInput;
using calibration::Readings;
using calibration::Refusal;
using calibration::Xyz;

// The spoiled module sits in cabinet 2, so the wall needs at least three cabinets. The expected
// reasons quote medians taken over the wall, and those figures belong to this size.
constexpr int kCabinets = 4;

// A simulated wall of four cabinets read at its own gains with the default
// instrument noise, as `wallctl measure` reads it.
std::vector<ModuleInput> NoisyWall(std::uint64_t seed = 1) {
  sim::Wall wall;
  wall.reset({.cabinetCount = kCabinets});
  std::vector<sim::Drive> drives;
  // One drive per pattern in the order of kPatterns; the copying loop below relies on r[p] being
  // the reading of kPatterns[p].
  for (const calibration::Pattern& p : calibration::kPatterns) drives.push_back({p.drive.red, p.drive.green, p.drive.blue});
  sim::InstrumentNoise noise;
  noise.seed = seed;
  std::vector<ModuleInput> modules;
  for (const sim::PatternReadings& r : sim::MeasureWall(wall, kCabinets, drives, noise)) {
    ModuleInput& m = modules.emplace_back();
    // The new entry is already in the vector, hence the minus 1. Division and remainder then turn
    // the running index into an id: 2 * kModulesPerCabinet + 3 becomes cabinet 2, module 3. This
    // needs the readings to come cabinet by cabinet.
    const int index = static_cast<int>(modules.size()) - 1;
    m.id = {index / sim::kModulesPerCabinet, index % sim::kModulesPerCabinet};
    for (std::size_t p = 0; p < calibration::kPatterns.size(); ++p) {
      // The pattern's reading is a pointer to a member of Readings, so each pattern says which
      // field it fills. The subscript and the dot bind tighter than .*, so kPatterns[p].reading is
      // looked up before it is applied to m.readings.
      m.readings.*calibration::kPatterns[p].reading = {r[p].X, r[p].Y, r[p].Z};
    }
  }
  return modules;
}

TEST(Plausibility, NoisyWallOfSoundModulesPasses) {
  // Three seeds, so that a pass does not rest on one lucky draw of the noise.
  for (const std::uint64_t seed : {1u, 2u, 3u}) {
    const std::vector<Refusal> refused = calibration::ImplausibleModules(NoisyWall(seed));
    // GoogleTest evaluates the streamed text only when the expectation fails, and then refused has
    // at least one entry for front() to read.
    EXPECT_TRUE(refused.empty()) << seed << ": " << refused.front().reason;
  }
}

// The spoil functions are lambdas without captures, which convert to a plain function pointer; a
// row's fault must therefore be written out in full inside its lambda.
struct FaultRow {
  const char* name;
  void (*spoil)(Readings&);
  const char* reason;  // the whole reason given for module 3 of cabinet 2
};

class Implausible : public ::testing::TestWithParam<FaultRow> {};

TEST_P(Implausible, RefusesThatModuleAloneWithItsNumbers) {
  // The default seed matters here: the digits in the expected reasons come from the noise of seed
  // 1.
  std::vector<ModuleInput> modules = NoisyWall();
  // A reference into the vector, so the fault is made in place and the other modules stay sound.
  // They must not be refused because of one bad neighbour, even though they are judged against
  // medians that include it.
  ModuleInput& spoiled = modules[2 * sim::kModulesPerCabinet + 3];
  GetParam().spoil(spoiled.readings);

  const std::vector<Refusal> refused = calibration::ImplausibleModules(modules);

  ASSERT_EQ(refused.size(), 1u) << refused.back().reason;
  // The extra parentheses keep the comma within the braces from splitting the macro's arguments.
  EXPECT_EQ(refused[0].id, (calibration::ModuleId{2, 3}));
  EXPECT_EQ(refused[0].reason, GetParam().reason);
}

// Module 2:3 of the fixture reads white X 955.3, Y 1006.2, Z 1080.6 (the
// sum of its primaries within the noise), red at x 0.6885, y 0.3033, green
// at x 0.1690, y 0.7024, blue at x 0.1329, y 0.0563.
INSTANTIATE_TEST_SUITE_P(
    Plausibility, Implausible,
    ::testing::Values(
        FaultRow{"red_y_beyond_any_instrument", [](Readings& r) { r.red.Y = 1e308; },
                 "red Y 1e+308 is beyond any instrument's range (1e+07 cd/m²)"},
        FaultRow{"not_a_number", [](Readings& r) { r.blue.Z = NAN; }, "blue Z nan is not a finite non-negative number"},
        FaultRow{"white_read_dark", [](Readings& r) { r.white = {}; },
                 "white is not the sum of its primaries within 3.0 %: X 0 where red + green + blue give 955.277 "
                 "(100.0 % off), Y 0 where red + green + blue give 1006.19 (100.0 % off), Z 0 where red + green + "
                 "blue give 1080.62 (100.0 % off)"},
        FaultRow{"primary_read_dark", [](Readings& r) { r.green = {}; }, "green shows no light"},
        FaultRow{"red_and_green_rows_swapped", [](Readings& r) { std::swap(r.red, r.green); },
                 "red has x 0.1690 (green 0.6885, blue 0.1329), not the largest x; green has y 0.3033 (red 0.7024, "
                 "blue 0.0563), not the largest y; red at x 0.1690, y 0.7024 lies more than 0.05 from the wall's "
                 "median red (x 0.6901, y 0.3053); green at x 0.6885, y 0.3033 lies more than 0.05 from the wall's "
                 "median green (x 0.1699, y 0.7000)"},
        FaultRow{"x_and_y_columns_swapped",
                 [](Readings& r) {
                   // White is swapped along with the primaries, so it remains their sum and the
                   // sum check stays silent. Only the colour checks speak: red goes from x 0.6885,
                   // y 0.3033 to x 0.3033, y 0.6885.
                   for (Xyz* xyz : {&r.white, &r.red, &r.green, &r.blue}) std::swap(xyz->X, xyz->Y);
                 },
                 "red has x 0.3033 (green 0.7024, blue 0.0563), not the largest x; green has y 0.1690 (red 0.6885, "
                 "blue 0.1329), not the largest y; red at x 0.3033, y 0.6885 lies more than 0.05 from the wall's "
                 "median red (x 0.6901, y 0.3053); green at x 0.7024, y 0.1690 lies more than 0.05 from the wall's "
                 "median green (x 0.1699, y 0.7000); blue at x 0.0563, y 0.1329 lies more than 0.05 from the wall's "
                 "median blue (x 0.1351, y 0.0556)"},
        FaultRow{"white_a_tenth_too_bright", [](Readings& r) { r.white.Y *= 1.1; },
                 "white is not the sum of its primaries within 3.0 %: Y 1112.07 where red + green + blue give "
                 "1006.19 (10.5 % off)"},
        FaultRow{"red_of_another_make",
                 [](Readings& r) {
                   // This red still has the largest x, so the order of the primaries raises no
                   // complaint. It lies 0.0501 in x and 0.0247 in y from the median, about 0.056
                   // in all, just past the limit of 0.05.
                   r.red = calibration::FromChromaticity({0.64, 0.33}, r.red.Y);
                   // Keeping Y while moving the chromaticity changes red's X: x / y drops from
                   // about 2.27 to 1.94. White is summed anew, or it would be off by more than 3 %
                   // and add a second reason to the expected one.
                   r.white = {r.red.X + r.green.X + r.blue.X, r.red.Y + r.green.Y + r.blue.Y,
                              r.red.Z + r.green.Z + r.blue.Z};
                 },
                 "red at x 0.6400, y 0.3300 lies more than 0.05 from the wall's median red (x 0.6901, y 0.3053)"}),
    walltest::RowName);

}  // namespace
