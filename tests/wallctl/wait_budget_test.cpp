// The hardware budget each job states (its waits, its bus time and both
// together) against what the simulated wall's trace and clock show.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

struct BudgetedJob {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> timing = {};  // sim reset's options; none: the defaults
};

const std::vector<std::string> kFastBus{"--transfer-ms", "0.25", "--bus-khz", "400"};

void PrintTo(const BudgetedJob& row, std::ostream* out) { *out << row.name; }

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The first word of a trace line of that access.
std::string Verb(const sim::Access& access) {
  const std::string line = sim::Format(access);
  return line.substr(0, line.find(' ') + 1);
}

// The waits of a --trace --json document that lie before its first transfer
// on the bus or after its last: the wall's clock from the first transfer to
// the last leaves them out. Search, open and close take no bus time.
long long WaitsOutsideTheTransfers(const nlohmann::json& json) {
  const std::string wait = Verb(sim::Wait(0));
  const std::string notOnTheBus[] = {Verb(sim::Search(0)), Verb(sim::Open(0)), Verb(sim::Close(0))};
  long long before = 0;
  long long after = 0;
  bool transferSeen = false;
  for (const auto& entry : json["trace"]) {
    const std::string line = entry.get<std::string>();
    if (StartsWith(line, wait)) {
      (transferSeen ? after : before) += std::stoll(line.substr(wait.size()));
    } else if (std::none_of(std::begin(notOnTheBus), std::end(notOnTheBus),
                            [&](const std::string& verb) { return StartsWith(line, verb); })) {
      transferSeen = true;
      after = 0;
    }
  }
  return before + after;
}

class WaitBudgetTest : public WallctlTest, public ::testing::WithParamInterface<BudgetedJob> {
 protected:
  void SetUp() override {
    WallctlTest::SetUp();
    if (!GetParam().timing.empty()) {
      std::vector<std::string> reset{"--yes", "sim", "reset"};
      reset.insert(reset.end(), GetParam().timing.begin(), GetParam().timing.end());
      ASSERT_EQ(wallctl(reset).exitCode, 0);
    }
    ASSERT_EQ(wallctl({"image", "build", WALLCTL_EXAMPLES "/demo-image.json", "demo.bin"}).exitCode, 0);
    ASSERT_EQ(wallctl({"--yes", "eeprom", "write", "demo.bin"}).exitCode, 0);
    ASSERT_EQ(wallctl({"backup"}).exitCode, 0);
    ASSERT_EQ(wallctl({"serial", "write", "3", "SN-1"}).exitCode, 0);
    ASSERT_EQ(wallctl({"pc", "write", "3", "18DEC-S007"}).exitCode, 0);
  }
};

// The wall's clock counts every transfer's bus time in whole ns and every
// wait in whole ms; the budget counts the same ns for the same calls. Both
// round the bus time to the nearest ms, and whole ms of waits added to it
// change no rounding: so the clock from the first transfer to the last is
// exactly the budget less the waits outside that span.
TEST_P(WaitBudgetTest, BudgetIsWhatTheWallsClockShows) {
  std::vector<std::string> args{"--yes", "--json", "--trace"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const auto result = wallctl(args);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto json = result.json();
  ASSERT_TRUE(json.contains("budgetMs")) << result.out.substr(0, 400);
  const long long budgetMs = json["budgetMs"];
  const long long busMs = json["budgetBusMs"];
  const long long waitMs = json["budgetWaitMs"];
  EXPECT_GT(busMs, 0);
  EXPECT_EQ(budgetMs, busMs + waitMs);
  EXPECT_EQ(waitMs, TracedWaits(json));
  EXPECT_EQ(json["waitMs"], waitMs);
  EXPECT_EQ(json["busMs"], busMs);
  EXPECT_EQ(json["hardwareMs"], budgetMs - WaitsOutsideTheTransfers(json));
}

INSTANTIATE_TEST_SUITE_P(
    Wallctl, WaitBudgetTest,
    ::testing::Values(BudgetedJob{"CabinetSet", {"cabinet", "set", "3", "1", "2", "3"}},
                      BudgetedJob{"CabinetSetOnAll", {"cabinet", "set", "all", "1", "2", "3"}},
                      BudgetedJob{"CabinetPreview", {"cabinet", "preview", "3", "1", "2", "3"}},
                      BudgetedJob{"ModuleSet", {"module", "set", "3", "5", "1", "2", "3"}},
                      BudgetedJob{"ModuleSetApplied", {"module", "set", "3", "5", "1", "2", "3", "--apply"}},
                      BudgetedJob{"ModuleGet", {"module", "get", "3", "5"}}, BudgetedJob{"Backup", {"backup"}},
                      BudgetedJob{"SerialWrite", {"serial", "write", "3", "SN-1"}},
                      BudgetedJob{"SerialRead", {"serial", "read", "3"}},
                      BudgetedJob{"PcWriteText", {"pc", "write", "3", "18DEC-S007"}},
                      BudgetedJob{"PcWriteNumbers",
                                  {"pc", "write", "3", "--year", "19", "--month", "1", "--number", "2"}},
                      BudgetedJob{"PcRead", {"pc", "read", "3"}},
                      BudgetedJob{"EepromRead", {"eeprom", "read"}}, BudgetedJob{"EepromDump", {"eeprom", "dump"}},
                      BudgetedJob{"EepromWrite", {"eeprom", "write", "demo.bin"}},
                      BudgetedJob{"EepromVersion", {"eeprom", "version"}}, BudgetedJob{"Status", {"status"}},
                      BudgetedJob{"DemoWithGamma", {"demo", "1", "--image", "demo.bin"}},
                      BudgetedJob{"DemoWithoutGamma", {"demo", "2", "--image", "demo.bin"}},
                      BudgetedJob{"DisplayCorrection", {"display", "correction", "on"}},
                      BudgetedJob{"DisplayApply", {"display", "apply"}},
                      BudgetedJob{"RegisterWrite", {"register", "write", "3", "388", "0"}},
                      BudgetedJob{"RegisterWriteApplied", {"register", "write", "3", "388", "0", "--apply"}},
                      BudgetedJob{"PictureWall", {"picture", "wall", "--cabinets", "4"}},
                      // The bus time at the timing the wall was set up with.
                      BudgetedJob{"CabinetSetFastBus", {"cabinet", "set", "3", "1", "2", "3"}, kFastBus},
                      BudgetedJob{"EepromWriteFastBus", {"eeprom", "write", "demo.bin"}, kFastBus},
                      BudgetedJob{"StatusSlowBridge", {"status"}, {"--transfer-ms", "3", "--bus-khz", "50"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace walltest
