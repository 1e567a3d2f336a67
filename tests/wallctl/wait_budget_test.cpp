// The wait budget each long job states (its progress bar's measure) against
// the waits the wall's trace shows it made.
#include <gtest/gtest.h>

#include <string>

#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

// Checks that the wait budget a job announces equals the waits it really makes. The fixture first
// prepares a wall on which the listed jobs can succeed, then each row runs once with --json and
// --trace, and the stated budget is compared with the sum taken from the trace and with the run's
// own count. A job without waits has a test of its own.
struct LongJob {
  const char* name;
  std::vector<std::string> args;
};

void PrintTo(const LongJob& row, std::ostream* out) { *out << row.name; }

class WaitBudgetTest : public WallctlTest, public ::testing::WithParamInterface<LongJob> {
 protected:
  void SetUp() override {
    // The base fixture comes first, because the wallctl calls below already need what it sets up.
    WallctlTest::SetUp();
    ASSERT_EQ(wallctl({"image", "build", WALLCTL_EXAMPLES "/demo-image.json", "demo.bin"}).exitCode, 0);
    // The rows that read the EEPROM need a valid image in it, or they would exit with an error
    // before their budget could be compared.
    ASSERT_EQ(wallctl({"--yes", "eeprom", "write", "demo.bin"}).exitCode, 0);
    ASSERT_EQ(wallctl({"backup"}).exitCode, 0);
    // An erased serial page makes a read fail with exit code 1, so the SerialRead row depends on
    // this write.
    ASSERT_EQ(wallctl({"serial", "write", "3", "SN-1"}).exitCode, 0);
  }
};

TEST_P(WaitBudgetTest, BudgetIsTheWaitsTheWallSaw) {
  std::vector<std::string> args{"--yes", "--json", "--trace"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const auto result = wallctl(args);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto json = result.json();
  // The object is const, and operator[] of a const nlohmann::json must not be given a missing key,
  // so the test stops here if there is no budget.
  ASSERT_TRUE(json.contains("budgetMs")) << result.out.substr(0, 400);
  // Rules out a hollow match in which budget and trace are both 0.
  EXPECT_GT(json["budgetMs"].get<long long>(), 0);
  EXPECT_EQ(json["budgetMs"].get<long long>(), TracedWaits(json));
  EXPECT_EQ(json["budgetMs"], json["waitMs"]);
}

// Variants of one command are listed where an option changes the waits to be counted, such as
// --apply, one cabinet against all, or the demo with and without gamma.
INSTANTIATE_TEST_SUITE_P(
    Wallctl, WaitBudgetTest,
    ::testing::Values(LongJob{"CabinetSet", {"cabinet", "set", "3", "1", "2", "3"}},
                      LongJob{"CabinetSetOnAll", {"cabinet", "set", "all", "1", "2", "3"}},
                      LongJob{"ModuleSet", {"module", "set", "3", "5", "1", "2", "3"}},
                      LongJob{"ModuleSetApplied", {"module", "set", "3", "5", "1", "2", "3", "--apply"}},
                      LongJob{"SerialWrite", {"serial", "write", "3", "SN-1"}},
                      LongJob{"SerialRead", {"serial", "read", "3"}},
                      LongJob{"PcWriteText", {"pc", "write", "3", "18DEC-S007"}},
                      LongJob{"PcWriteNumbers", {"pc", "write", "3", "--year", "19", "--month", "1", "--number", "2"}},
                      LongJob{"EepromRead", {"eeprom", "read"}}, LongJob{"EepromDump", {"eeprom", "dump"}},
                      LongJob{"EepromWrite", {"eeprom", "write", "demo.bin"}},
                      LongJob{"EepromVersion", {"eeprom", "version"}}, LongJob{"Status", {"status"}},
                      LongJob{"DemoWithGamma", {"demo", "1", "--image", "demo.bin"}},
                      LongJob{"DemoWithoutGamma", {"demo", "2", "--image", "demo.bin"}},
                      LongJob{"DisplayApply", {"display", "apply"}},
                      LongJob{"RegisterWriteApplied", {"register", "write", "3", "388", "0", "--apply"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A job without waits states a budget of none, and the wall saw none.
TEST_F(WallctlTest, BackupHasNoWaits) {
  // Kept out of the table above, whose test demands a budget greater than 0.
  const auto result = wallctl({"--json", "--trace", "backup"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto json = result.json();
  EXPECT_EQ(json["budgetMs"], 0);
  EXPECT_EQ(TracedWaits(json), 0);
}

}  // namespace
}  // namespace walltest
