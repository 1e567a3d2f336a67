#pragma once
// A property a fuzz target checks beyond the sanitizers: a broken one aborts,
// which libFuzzer reports as a finding with its input.
#include <cstdlib>

inline void Require(bool holds) {
  if (!holds) std::abort();
}
