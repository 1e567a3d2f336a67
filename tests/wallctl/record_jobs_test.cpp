// Serial numbers and PC records through wallctl.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/wallctl/WallctlRun.h"

namespace walltest {
namespace {

// Drives the serial and pc commands through separate wallctl runs that hand data on through the
// saved wall, so a value read back has really passed through the state file. The tests judge a run
// by its exit code, its JSON or text, and the registers of the saved wall. Refused PC records come
// from a table whose rows are appended to one fixed command line.
TEST_F(WallctlTest, SerialNumberWrittenInOneRunReadInTheNext) {
  ASSERT_EQ(wallctl({"serial", "write", "3", "SN-0042 A"}).exitCode, 0);
  const auto result = wallctl({"--json", "serial", "read", "3"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.json()["serial"], "SN-0042 A");
  EXPECT_EQ(result.json()["erased"], false);
  // No --page was given, so this pins the page that cabinet 3 uses by default.
  EXPECT_EQ(result.json()["page"], 24);
  // Two characters per register, the first in the low byte.
  EXPECT_EQ(savedWall().cabinet(3).page(24).serialWords[0], ('N' << 8) | 'S');
}

// Like a PC record, an erased page holds no serial number: the read fails.
TEST_F(WallctlTest, SerialNumberOfAnErasedPageShowsItsBytes) {
  const auto result = wallctl({"--json", "serial", "read", "3", "--page", "29"});
  ASSERT_EQ(result.exitCode, 1) << result.err;
  EXPECT_NE(result.err.find("holds no serial number"), std::string::npos) << result.err;
  EXPECT_EQ(result.json()["erased"], true);
  // Each erased byte is shown as four characters, so the first eight characters stand for two
  // bytes of 0xFF.
  EXPECT_EQ(result.json()["serial"].get<std::string>().substr(0, 8), "\\xFF\\xFF");
}

TEST_F(WallctlTest, PcRecordAsTextAndAsNumbers) {
  ASSERT_EQ(wallctl({"pc", "write", "3", "18DEC-S007"}).exitCode, 0);
  // The number is padded to three digits and the month becomes letters: 19, 1 and 42 must read
  // back as 19JAN-S042.
  ASSERT_EQ(wallctl({"pc", "write", "4", "--year", "19", "--month", "1", "--number", "42"}).exitCode, 0);
  const auto three = wallctl({"--json", "pc", "read", "3"});
  ASSERT_EQ(three.exitCode, 0) << three.err;
  EXPECT_EQ(three.json()["text"], "18DEC-S007");
  EXPECT_EQ(three.json()["year"], 18);
  EXPECT_EQ(three.json()["month"], 12);
  EXPECT_EQ(three.json()["number"], 7);
  const auto four = wallctl({"--trace", "pc", "read", "4"});
  EXPECT_NE(four.out.find("19JAN-S042"), std::string::npos) << four.out;
  // One read of the record: its page is selected once.
  const std::string pageSelect = sim::Format(sim::Write(2 * (16 + 4), 141, 25)) + "\n";
  size_t selects = 0;
  // The search restarts one past the last hit, and the newline in the pattern keeps a longer trace
  // line that merely begins the same from counting.
  for (size_t at = four.out.find(pageSelect); at != std::string::npos; at = four.out.find(pageSelect, at + 1)) ++selects;
  EXPECT_EQ(selects, 1u) << four.out;
}

struct RefusedRecord {
  const char* name;
  std::vector<std::string> args;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of its row
// type; a failing row then prints its name.
void PrintTo(const RefusedRecord& row, std::ostream* out) { *out << row.name; }

class RefusedPcRecordTest : public WallctlTest, public ::testing::WithParamInterface<RefusedRecord> {};

// A record the port would refuse is a bad argument like a badly formed
// one: refused before the wall is reached.
TEST_P(RefusedPcRecordTest, IsABadArgumentAndReachesNothing) {
  std::vector<std::string> args{"--trace", "pc", "write", "3"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  const auto result = wallctl(args);
  EXPECT_EQ(result.exitCode, 2) << result.err;
  // With --trace a frame sent to the wall would be printed, so empty output shows that none was
  // sent.
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(std::filesystem::exists(kStateFile)) << "the wall was opened";
}

// The first five rows break the text form, the last three the number form. The field rows sit just
// past a limit: year 17 before 18, month 13 after 12, number 1000 after three digits.
INSTANTIATE_TEST_SUITE_P(
    Wallctl, RefusedPcRecordTest,
    ::testing::Values(RefusedRecord{"YearBeforeTheFirst", {"17DEC-S001"}},
                      RefusedRecord{"NoSuchMonth", {"18DEX-S001"}},
                      RefusedRecord{"NumberZero", {"18DEC-S000"}},
                      RefusedRecord{"LettersForDigits", {"1ADEC-S001"}},
                      RefusedRecord{"ShortText", {"18DEC-S01"}},
                      RefusedRecord{"YearField", {"--year", "17", "--month", "1", "--number", "1"}},
                      RefusedRecord{"MonthField", {"--year", "18", "--month", "13", "--number", "1"}},
                      RefusedRecord{"NumberField", {"--year", "18", "--month", "1", "--number", "1000"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WallctlTest, PcReadOfAnUnwrittenPageFails) {
  const auto result = wallctl({"--json", "pc", "read", "3"});
  EXPECT_EQ(result.exitCode, 1);
  // The run fails but still prints its JSON, so a script can tell an unwritten page from a run
  // that broke off.
  EXPECT_EQ(result.json()["valid"], false);
  EXPECT_NE(result.err.find("no valid PC record"), std::string::npos) << result.err;
}

}  // namespace
}  // namespace walltest
