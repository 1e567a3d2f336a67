#pragma once
// The median the calibration takes its wall-wide references from: robust to
// the few odd modules a wall has.

#include <algorithm>
#include <cstddef>
#include <vector>

namespace calibration {

// Of a non-empty list; of an even count the mean of the middle two.
inline double Median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  if (values.size() % 2 != 0) return *middle;
  return (*middle + *std::max_element(values.begin(), middle)) / 2;
}

}  // namespace calibration
