#pragma once
// The patterns a colorimeter measures every module at, as one table that the
// solver, the measurement files, the simulated colorimeter and wallctl's jobs
// follow. A new pattern is a row here and its reading in Readings, besides
// its part in the solver's light model.

#include <array>
#include <string_view>

#include "calibration/Colour.h"

namespace calibration {

// What the colorimeter read for one module, each pattern at full drive.
struct Readings {
  Xyz white;
  Xyz red;
  Xyz green;
  Xyz blue;
};

// The drive of each primary while a pattern shows, 0 (off) to 1 (full).
struct PatternDrive {
  double red = 0;
  double green = 0;
  double blue = 0;
};

struct Pattern {
  std::string_view name;    // as measurement files name it
  Xyz Readings::* reading;  // where a module's reading of it goes
  PatternDrive drive;       // what the wall shows for it
};

// In the order a colorimeter takes them.
inline constexpr std::array<Pattern, 4> kPatterns = {{
    {"white", &Readings::white, {1, 1, 1}},
    {"red", &Readings::red, {1, 0, 0}},
    {"green", &Readings::green, {0, 1, 0}},
    {"blue", &Readings::blue, {0, 0, 1}},
}};

}  // namespace calibration
