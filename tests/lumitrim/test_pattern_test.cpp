// The test-pattern generator: a full-screen colour to every cabinet at once,
// set up whole before it is shown, and the picture back.
#include <gtest/gtest.h>

#include <string>

#include "lumitrim/LumitrimPort.h"
#include "lumitrim/TestPattern.h"
#include "tests/support/WallFixture.h"

namespace {

using sim::Write;
using walltest::WallTest;

// Every cabinet at bus address 18: PatternMode 1 (a colour window), the
// window 0, 0, 100, 100 %, the levels, then PatternBypass 0.
sim::Trace ShownTrace(int red, int green, int blue) {
  return {Write(18, 36, 1),   Write(18, 37, 0),     Write(18, 38, 0),    Write(18, 39, 100), Write(18, 40, 100),
          Write(18, 41, red), Write(18, 42, green), Write(18, 43, blue), Write(18, 4, 0)};
}

struct PatternCase {
  const char* name;
  lumitrim::PatternLevels levels;
};

void PrintTo(const PatternCase& row, std::ostream* out) { *out << row.name; }

class TestPatternShown : public WallTest, public ::testing::WithParamInterface<PatternCase> {};

TEST_P(TestPatternShown, SetsUpTheWholeScreenThenShowsIt) {
  LumitrimPort port;
  port.cabinetId = 5;
  port.CabinetSlaveAddressSet();
  const lumitrim::PatternLevels& l = GetParam().levels;
  ASSERT_TRUE(lumitrim::ShowTestPattern(port, l));
  EXPECT_TRACE(ShownTrace(l.red, l.green, l.blue), trace());
  EXPECT_EQ(port.cabinetId, 1000);
  EXPECT_EQ(wall().cabinet(95).reg(41), l.red);
  EXPECT_EQ(wall().cabinet(95).reg(4), 0);
}

INSTANTIATE_TEST_SUITE_P(Colours, TestPatternShown,
                         ::testing::Values(PatternCase{"White", {1023, 1023, 1023}}, PatternCase{"Red", {1023, 0, 0}},
                                           PatternCase{"Black", {0, 0, 0}}, PatternCase{"Grey", {512, 511, 510}}));

TEST_F(WallTest, TestPatternEndsWithThePictureThenTheGeneratorOff) {
  LumitrimPort port;
  ASSERT_TRUE(lumitrim::ShowTestPattern(port, {1023, 0, 0}));
  wall().clearTrace();
  lumitrim::EndTestPattern(port);
  EXPECT_TRACE((sim::Trace{Write(18, 4, 1), Write(18, 36, 0)}), trace());
}

// A level the generator cannot take reaches no cabinet: the screen keeps
// what it showed.
TEST_F(WallTest, TestPatternRefusesALevelOutsideTheGenerators) {
  LumitrimPort port;
  for (const lumitrim::PatternLevels levels : {lumitrim::PatternLevels{1024, 0, 0}, lumitrim::PatternLevels{0, -1, 0},
                                               lumitrim::PatternLevels{0, 0, 65535}}) {
    EXPECT_FALSE(lumitrim::ShowTestPattern(port, levels));
  }
  EXPECT_TRACE(sim::Trace{}, trace());
}

}  // namespace
