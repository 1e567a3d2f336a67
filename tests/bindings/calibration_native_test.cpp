// The calibration's C entries as a managed host calls them: a simulated wall
// measured, solved, planned, written and read back; a write stopped part
// way; plans and files refused before the first byte reaches the wall.
#include <fstream>
#include <string>
#include <vector>

#include "bindings/calibration/native/CalibrationNative.h"
#include "bindings/wallcontrol/WallControl.h"
#include "tests/support/WallFixture.h"

namespace {

using shim::Byte;

constexpr int kCabinets = 2;
constexpr int kModules = kCabinets * 24;

constexpr calibration_options kOptions{0, 0, 0, 0, 2.0, 0.004, 0.5};

// Measured, Solved, Plan and Write chain into one calibration run. Solved also leaves its target
// in target_, which LuminanceRange reads, so Solved has to run before LuminanceRange.
class CalibrationNative : public walltest::WallTest {
 protected:
  void SetUp() override {
    WallTest::SetUp();
    sim::WallSettings settings;
    settings.cabinetCount = kCabinets;
    // With busy cycles on, a cabinet still in its cycle does not take a register write, so a write
    // that fails to wait shows up when the gains are read back.
    settings.busyCycles = true;
    ResetWall(settings);
    ASSERT_EQ(calibration_wall_open(&wall_), CALIBRATION_OK) << calibration_message();
  }
  void TearDown() override {
    calibration_wall_close(wall_);
    WallTest::TearDown();
  }

  // Lets the simulated wall write a file and reads that file back through the C entry. The checks
  // are EXPECT because googletest's ASSERT macros cannot be used in a function that returns a
  // value.
  std::vector<calibration_reading> Measured(const char* path) {
    EXPECT_EQ(wall_measure(path, kCabinets, 0, 1), 1);
    calibration_measurements* read = nullptr;
    EXPECT_EQ(calibration_measurements_read(path, kCabinets, nullptr, 0, &read), CALIBRATION_OK) << calibration_message();
    // The count comes first to size the buffer. The readings are copied out before the handle is
    // freed, so the returned vector does not depend on it.
    std::vector<calibration_reading> readings(static_cast<std::size_t>(calibration_measurements_count(read)));
    calibration_measurements_get(read, readings.data(), static_cast<int>(readings.size()));
    calibration_measurements_free(read);
    return readings;
  }

  std::vector<calibration_gains> WallGains() {
    std::vector<calibration_gains> gains(kModules);
    EXPECT_EQ(calibration_wall_read(wall_, gains.data()), CALIBRATION_OK);
    return gains;
  }

  // The solver's gains for every module, from readings at the wall's gains.
  std::vector<calibration_gains> Solved(const std::vector<calibration_reading>& readings, const char* exclude = nullptr) {
    // The gains are read from the wall now, not from the readings, so call this before a write
    // changes the wall. Otherwise the readings would be paired with gains they were not taken at.
    const std::vector<calibration_gains> takenAt = WallGains();
    calibration_solution* solution = nullptr;
    EXPECT_EQ(calibration_solve(readings.data(), takenAt.data(), nullptr, kModules, &kOptions, exclude, &solution),
              CALIBRATION_OK)
        << calibration_message();
    // Excluded modules have no entry here, so the result can be shorter than kModules. Index i
    // stands for module i only when nothing is excluded, which is what Plan needs.
    std::vector<calibration_module_result> modules(static_cast<std::size_t>(calibration_solution_count(solution)));
    calibration_solution_modules(solution, modules.data(), static_cast<int>(modules.size()));
    calibration_solution_target(solution, &target_);
    calibration_solution_free(solution);
    std::vector<calibration_gains> gains;
    for (const calibration_module_result& m : modules) gains.push_back(m.gains);
    return gains;
  }

  std::vector<calibration_page> Plan(const std::vector<calibration_gains>& wanted) {
    // Sized for a plan that touches each page of both cabinets, then cut to the count the planner
    // reports.
    std::vector<calibration_page> pages(kCabinets * CALIBRATION_PAGES_PER_CABINET);
    int count = 0;
    EXPECT_EQ(calibration_plan(WallGains().data(), wanted.data(), kCabinets, pages.data(), &count), CALIBRATION_OK);
    pages.resize(static_cast<std::size_t>(count));
    return pages;
  }

  int Write(const std::vector<calibration_page>& plan, calibration_page_starting starting) {
    // Starts from fresh entries, so a second write in one test does not show the first one's
    // results. After the call, cabinetsWritten_ says how many entries to read.
    written_.assign(kCabinets, {});
    return calibration_wall_write(wall_, plan.data(), static_cast<int>(plan.size()), 0, starting, written_.data(),
                                  &cabinetsWritten_, &mismatches_);
  }

  double LuminanceRange(const std::vector<calibration_reading>& readings) {
    // The 2.0 and 0.004 are the same numbers kOptions hands the solver; keep the two places in
    // step.
    calibration_uniformity figures{};
    EXPECT_EQ(calibration_uniformity_of(readings.data(), kModules, &target_, 2.0, 0.004, 12, &figures), CALIBRATION_OK);
    return figures.luminanceRange;
  }

  calibration_wall* wall_ = nullptr;
  calibration_target target_{};
  std::vector<calibration_cabinet_written> written_;
  int cabinetsWritten_ = 0;
  int mismatches_ = 0;
};

bool Equal(const std::vector<calibration_gains>& a, const std::vector<calibration_gains>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].red != b[i].red || a[i].green != b[i].green || a[i].blue != b[i].blue) return false;
  }
  return true;
}

Byte Continue(int, int) { return 0; }
// Lets the first page go (started is 0) and stops before the second (started is 1), so exactly one
// page is stored.
Byte StopAfterOnePage(int started, int) { return started >= 1 ? 1 : 0; }

TEST_F(CalibrationNative, MeasuresSolvesWritesAndReadsBackTheWall) {
  const std::vector<calibration_reading> before = Measured("before.csv");
  const std::vector<calibration_gains> wanted = Solved(before);
  const std::vector<calibration_page> plan = Plan(wanted);
  // An empty plan would let the write and the comparisons below pass without having tested a
  // write.
  ASSERT_FALSE(plan.empty());
  calibration_schedule schedule{};
  calibration_plan_schedule(plan.data(), static_cast<int>(plan.size()), 0, &schedule);
  EXPECT_GT(schedule.waitsMs, 0);

  ASSERT_EQ(Write(plan, Continue), CALIBRATION_OK) << calibration_message();
  EXPECT_EQ(cabinetsWritten_, kCabinets);
  EXPECT_EQ(mismatches_, 0);
  for (int c = 0; c < cabinetsWritten_; ++c) EXPECT_TRUE(written_[static_cast<std::size_t>(c)].applied);
  EXPECT_TRUE(Equal(WallGains(), wanted));
  // Planning compares the wanted gains with what the wall holds now, so after a complete write no
  // page is left to change.
  EXPECT_TRUE(Plan(wanted).empty());
  // Both ranges are judged against the one target that Solved left. A range of 0.08 before, for
  // example, must come out below 0.02 after.
  EXPECT_LT(LuminanceRange(Measured("after.csv")), LuminanceRange(before) / 4);
}

TEST_F(CalibrationNative, TheColorimeterReadsTheLightTheWallEmits) {
  ASSERT_EQ(wall_measure("exact.csv", kCabinets, 0, 1), 1);
  calibration_measurements* read = nullptr;
  ASSERT_EQ(calibration_measurements_read("exact.csv", kCabinets, nullptr, 0, &read), CALIBRATION_OK);
  std::vector<calibration_reading> readings(kModules);
  calibration_measurements_get(read, readings.data(), kModules);
  calibration_measurements_free(read);
  // Readings lie in wall order, 24 to a cabinet, so index 31 is cabinet 1 module 7, the module
  // wall_emitted is asked for below.
  const calibration_reading& module = readings[24 + 7];
  double white[3] = {};
  wall_emitted(1, 7, 1, 1, 1, white);
  EXPECT_DOUBLE_EQ(white[0], module.white.X);
  EXPECT_DOUBLE_EQ(white[1], module.white.Y);
  EXPECT_DOUBLE_EQ(white[2], module.white.Z);
  // Three cabinets asked of a wall of two: the measurement reports failure with 0.
  EXPECT_EQ(wall_measure("exact.csv", kCabinets + 1, 0, 1), 0);
}

TEST_F(CalibrationNative, StoppedWriteSaysWhatEachCabinetHolds) {
  const std::vector<calibration_gains> present = WallGains();
  const std::vector<calibration_page> plan = Plan(Solved(Measured("before.csv")));
  ASSERT_EQ(Write(plan, StopAfterOnePage), CALIBRATION_STOPPED);
  // A stopped write still reports both cabinets, including the one it had not reached, so a host
  // can tell what each holds.
  ASSERT_EQ(cabinetsWritten_, kCabinets);
  int stored = 0;
  for (int c = 0; c < cabinetsWritten_; ++c) {
    EXPECT_FALSE(written_[static_cast<std::size_t>(c)].applied);
    stored += written_[static_cast<std::size_t>(c)].pagesStoredCount;
  }
  EXPECT_EQ(stored, 1);
  // The page stored is the plan's first: its two modules changed, no other.
  std::vector<calibration_gains> expected = present;
  const calibration_page& first = plan.front();
  // A page is numbered by its even module and carries that module and the next. Cabinet 1 page 6
  // gives 24 + 6 = 30, so modules 30 and 31.
  const int even = first.cabinet * 24 + first.page;
  // The two changed modules are taken from the wall itself, so the comparison below fails if some
  // other module moved. The last check then shows that these two really did change.
  for (const int module : {even, even + 1}) expected[static_cast<std::size_t>(module)] = WallGains()[static_cast<std::size_t>(module)];
  EXPECT_TRUE(Equal(WallGains(), expected));
  EXPECT_FALSE(Equal(WallGains(), present));
}

TEST_F(CalibrationNative, RefusesPlansBeforeAnyWrite) {
  struct Case {
    const char* what;
    calibration_page page;
    int result;
  };
  // Two gains of 0..127 take 7 bits each, so the largest word is 0x3FFF and 0x4000 is the first
  // one refused. A backup has cabinets 0..95, which makes 96 a bad argument, while 5 is a valid
  // number that this wall of two does not have.
  const Case cases[] = {
      {"a word beyond two gains", {0, 0, 0x4000, 0, 0}, CALIBRATION_BAD_ARGUMENT},
      {"an odd page", {0, 1, 0, 0, 0}, CALIBRATION_BAD_ARGUMENT},
      {"a page beyond the cabinet's", {0, 24, 0, 0, 0}, CALIBRATION_BAD_ARGUMENT},
      {"a cabinet beyond the backup's", {96, 0, 0, 0, 0}, CALIBRATION_BAD_ARGUMENT},
      {"a cabinet that does not answer", {5, 0, 0, 0, 0}, CALIBRATION_NO_CABINET},
  };
  for (const Case& c : cases) {
    // The trace must hold this case's accesses alone, or a write from an earlier step would be
    // blamed on it.
    wall().clearTrace();
    EXPECT_EQ(Write({c.page}, Continue), c.result) << c.what;
    EXPECT_NE(std::string(calibration_message()).find("nothing written"), std::string::npos) << c.what;
    EXPECT_TRUE(sim::Only(trace(), {sim::AccessKind::WriteWord, sim::AccessKind::WriteBlock}).empty()) << c.what;
  }
}

TEST_F(CalibrationNative, ReadsTheGainsTheFileWasTakenAtAndLeavesExcludedModulesOut) {
  const std::vector<calibration_reading> readings = Measured("before.csv");
  for (const calibration_reading& r : readings) {
    EXPECT_TRUE(r.takenAtKnown);
    EXPECT_EQ(r.takenAt.red, 127);
  }
  // The list leaves out the whole of cabinet 1 and module 5 of cabinet 0, so 48 - 24 - 1 = 23
  // modules remain.
  EXPECT_EQ(Solved(readings, "1,0:5").size(), static_cast<std::size_t>(kModules - 24 - 1));

  const std::vector<calibration_gains> takenAt = WallGains();
  calibration_solution* solution = nullptr;
  // Modules run 0..23, so 24 is one too far. The solution pointer must stay null, as there is
  // nothing to free after a refusal.
  EXPECT_EQ(calibration_solve(readings.data(), takenAt.data(), nullptr, kModules, &kOptions, "0:24", &solution),
            CALIBRATION_BAD_ARGUMENT);
  EXPECT_EQ(solution, nullptr);
  EXPECT_NE(std::string(calibration_message()).find("0..23"), std::string::npos) << calibration_message();
}

TEST_F(CalibrationNative, BadFilesAreNamedWithTheirLine) {
  std::ofstream("bad.csv") << "cabinet,module,pattern,X,Y,Z\n0,0,white,1,2,3\n0,0,purple,1,2,3\n";
  calibration_measurements* read = nullptr;
  EXPECT_EQ(calibration_measurements_read("bad.csv", 1, nullptr, 0, &read), CALIBRATION_BAD_FILE);
  EXPECT_EQ(read, nullptr);
  EXPECT_EQ(std::string(calibration_message()).rfind("bad.csv:3: ", 0), 0u) << calibration_message();

  std::ofstream("backup.txt") << "Cabinet ID : 0\n0 : 1, 2\n";
  // The backup entry takes no size, so the buffer has room for a full backup of 96 cabinets,
  // whatever the wall has.
  std::vector<calibration_gains> gains(96 * 24);
  EXPECT_EQ(calibration_backup_read("backup.txt", gains.data()), CALIBRATION_BAD_FILE);
  EXPECT_EQ(std::string(calibration_message()).rfind("backup.txt:2: ", 0), 0u) << calibration_message();
}

}  // namespace
