#pragma once
// Rows of parameterized test tables carry a `name`: the test's name gets it,
// and GoogleTest prints a row as its name rather than as raw bytes.

#include <ostream>
#include <string>

namespace walltest {

// For INSTANTIATE_TEST_SUITE_P: names each row after its `name` field.
inline constexpr auto RowName = [](const auto& row) { return std::string(row.param.name); };

}  // namespace walltest

// The row types live in each test file's unnamed namespace; GoogleTest finds a
// printer only there, so this one joins it.
namespace {
template <typename Row>
  requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}
}  // namespace
