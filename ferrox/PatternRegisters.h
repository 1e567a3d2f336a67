#pragma once
// The values of the cabinet controller's test-pattern generator as the
// edge-correction engine drives it. All go to every cabinet at once.

#include "controller/Registers.h"

namespace ferrox {

namespace reg = controller::reg;

namespace pattern {
// PatternMode, PatternBypass and the levels of the generator's outputs.
using controller::pattern::ColourWindow;
using controller::pattern::MaxLevel;
using controller::pattern::Off;
using controller::pattern::ShowPattern;
using controller::pattern::ShowPicture;

struct Window {
  int left, top, width, height;  // percent
};
constexpr Window FullScreen{0, 0, controller::pattern::WholeScreenPercent, controller::pattern::WholeScreenPercent};
// The centred window of half the width and half the height used to measure
// luminance without loading the whole wall.
constexpr Window Centre50{25, 25, 50, 50};

constexpr double MaxPercent = 100.0;
}  // namespace pattern

}  // namespace ferrox
