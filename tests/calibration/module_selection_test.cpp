// The lists of cabinets and modules the command line takes: what each list
// holds, and each kind of refused item in plain words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calibration/ModuleSelection.h"
#include "tests/support/TableRows.h"

namespace {

using calibration::ModuleId;
using calibration::ModuleSelection;

// Both lists are compared element by element, so a row fixes their order as well:
// "9,3,12:4,3,1:0,12:4" has to come back as cabinets 3, 9 and modules 1:0, 12:4, sorted and
// without the repeats.
struct ListRow {
  const char* name;
  const char* text;
  std::vector<int> cabinets;
  std::vector<ModuleId> modules;
};

class Lists : public ::testing::TestWithParam<ListRow> {};

TEST_P(Lists, HoldWhatTheTextNames) {
  std::string error;
  // The 20 is the highest cabinet number and is itself allowed: the row "0,20:0,20:23" parses,
  // while 21 is refused further down. The false lets CABINET:MODULE items through.
  const std::optional<ModuleSelection> s = calibration::ParseModuleSelection(GetParam().text, 20, false, &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->cabinets, GetParam().cabinets);
  EXPECT_EQ(s->modules, GetParam().modules);
  // An empty text is a valid selection that holds nothing, not an error. A selection with just
  // cabinets, such as "2-4,3-6", must not count as empty.
  EXPECT_EQ(s->empty(), GetParam().cabinets.empty() && GetParam().modules.empty());
}

// Overlaps merge: "2-4,3-6" names 3 and 4 twice and gives 2 to 6 once each. In "4:2,4" the whole
// cabinet swallows its module although the module comes first, so that merging cannot look at
// earlier items alone.
INSTANTIATE_TEST_SUITE_P(
    ModuleSelection, Lists,
    ::testing::Values(ListRow{"empty", "", {}, {}},
                      ListRow{"the_example", "5,7-9,12:3", {5, 7, 8, 9}, {{12, 3}}},
                      ListRow{"unsorted_and_repeated", "9,3,12:4,3,1:0,12:4", {3, 9}, {{1, 0}, {12, 4}}},
                      ListRow{"overlapping_ranges", "2-4,3-6", {2, 3, 4, 5, 6}, {}},
                      ListRow{"single_cabinet_range", "7-7", {7}, {}},
                      ListRow{"module_of_a_whole_cabinet", "4:2,4", {4}, {}},
                      ListRow{"spaces_around_items", " 1 , 2:23 ", {1}, {{2, 23}}},
                      ListRow{"range_ends", "0,20:0,20:23", {0}, {{20, 0}, {20, 23}}}),
    walltest::RowName);

TEST(ModuleSelection, HoldsAModuleAloneOrThroughItsCabinet) {
  std::string error;
  const std::optional<ModuleSelection> s = calibration::ParseModuleSelection("5,12:3", 20, false, &error);
  ASSERT_TRUE(s) << error;
  // Modules 0 and 23 are the two ends of cabinet 5; neither is in the modules list, so Holds must
  // look at the cabinets too.
  EXPECT_TRUE(s->Holds({5, 0}));
  EXPECT_TRUE(s->Holds({5, 23}));
  EXPECT_TRUE(s->Holds({12, 3}));
  EXPECT_FALSE(s->Holds({12, 4}));
  EXPECT_FALSE(s->Holds({6, 3}));
  EXPECT_TRUE(s->HoldsCabinet(5));
  // One selected module does not make its cabinet selected: 12:3 leaves HoldsCabinet(12) false.
  EXPECT_FALSE(s->HoldsCabinet(12));
}

struct RefusedRow {
  const char* name;
  const char* text;
  bool cabinetsOnly;
  const char* error;
};

class Refused : public ::testing::TestWithParam<RefusedRow> {};

TEST_P(Refused, NamesTheItemAndTheRange) {
  std::string error;
  EXPECT_FALSE(calibration::ParseModuleSelection(GetParam().text, 20, GetParam().cabinetsOnly, &error));
  // The whole message is compared, so a change of wording in the parser has to be made in these
  // rows too.
  EXPECT_EQ(error, GetParam().error);
}

// The rows also fix which complaint wins. "30:1" is refused for its cabinet though module 1
// exists, "9-7" for its order since both ends are within 0..20, and "-1" for its form, not its
// range. An empty item is refused even at the end of the list, unlike a wholly empty text.
INSTANTIATE_TEST_SUITE_P(
    ModuleSelection, Refused,
    ::testing::Values(
        RefusedRow{"cabinet_past_the_wall", "3,21", false, "'21': 21 is outside cabinets 0..20"},
        RefusedRow{"range_past_the_wall", "18-25", false, "'18-25': 25 is outside cabinets 0..20"},
        RefusedRow{"module_24", "12:24", false, "'12:24': 24 is outside modules 0..23"},
        RefusedRow{"module_of_a_cabinet_past_the_wall", "30:1", false, "'30:1': 30 is outside cabinets 0..20"},
        RefusedRow{"module_where_cabinets_only", "5,12:3", true,
                   "'12:3' names a module; this list takes whole cabinets only (cabinets 0..20)"},
        RefusedRow{"backwards_range", "9-7", false, "'9-7' runs backwards (write the lower cabinet first)"},
        RefusedRow{"negative", "-1", false,
                   "'-1' is not a cabinet, a range of cabinets or CABINET:MODULE (e.g. 5,7-9,12:3)"},
        RefusedRow{"word", "five", false,
                   "'five' is not a cabinet, a range of cabinets or CABINET:MODULE (e.g. 5,7-9,12:3)"},
        RefusedRow{"range_of_modules", "3:1-4", false,
                   "'3:1-4' is not a cabinet, a range of cabinets or CABINET:MODULE (e.g. 5,7-9,12:3)"},
        RefusedRow{"two_commas", "1,,2", false, "an empty item in the list (two commas, or one at an end)"},
        RefusedRow{"trailing_comma", "1,", false, "an empty item in the list (two commas, or one at an end)"},
        RefusedRow{"semicolons", "1;2", false,
                   "'1;2' is not a cabinet, a range of cabinets or CABINET:MODULE (e.g. 5,7-9,12:3)"}),
    walltest::RowName);

}  // namespace
