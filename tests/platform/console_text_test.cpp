// Text for a Windows console leaves in whole UTF-8 characters: a character
// split between two writes waits for its further bytes.
#include <gtest/gtest.h>

#include <string>

#include "platform/ConsoleText.h"
#include "tests/support/TableRows.h"

namespace {

struct PrefixCase {
  const char* name;
  std::string text;
  std::size_t whole;
};

void PrintTo(const PrefixCase& row, std::ostream* out) { *out << row.name; }

class WholeUtf8Prefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(WholeUtf8Prefix, EndsOnAWholeCharacter) {
  EXPECT_EQ(platform::WholeUtf8Prefix(GetParam().text), GetParam().whole);
}

// Δ is CE 94, ² is C2 B2, € is E2 82 AC, 𝄞 is F0 9D 84 9E.
INSTANTIATE_TEST_SUITE_P(
    Texts, WholeUtf8Prefix,
    ::testing::Values(PrefixCase{"Empty", "", 0}, PrefixCase{"Ascii", "cd/m", 4},
                      PrefixCase{"TwoByteWhole", "u'v' \xCE\x94", 7}, PrefixCase{"TwoByteLeadOnly", "a\xCE", 1},
                      PrefixCase{"ThreeByteWhole", "\xE2\x82\xAC", 3}, PrefixCase{"ThreeByteOneMissing", "x\xE2\x82", 1},
                      PrefixCase{"FourByteWhole", "\xF0\x9D\x84\x9E", 4},
                      PrefixCase{"FourByteOneMissing", "\xF0\x9D\x84", 0},
                      PrefixCase{"ContinuationsOnly", "\x82\xAC", 2},
                      PrefixCase{"TooManyContinuations", "\xCE\x94\x94\x94\x94", 5},
                      PrefixCase{"LatinOneByteAtTheEnd", "cd/m\xB2", 5}),
    walltest::RowName);

}  // namespace
