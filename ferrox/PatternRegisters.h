#pragma once
// The values of the cabinet controller's test-pattern generator as the
// edge-correction engine drives it. All go to every cabinet at once.

#include "controller/Registers.h"

namespace ferrox {

namespace reg = controller::reg;

namespace pattern {
// PatternMode: the generator is off, or fills a window with one colour.
constexpr int Off = 0;
constexpr int ColourWindow = 1;

// PatternBypass: 1 passes the picture through, 0 shows the generator.
constexpr int ShowPicture = 1;
constexpr int ShowPattern = 0;

// Levels of the red, green and blue generator outputs.
constexpr int MaxLevel = 1023;

struct Window {
  int left, top, width, height;  // percent
};
constexpr Window FullScreen{0, 0, 100, 100};
// The centred window of half the width and half the height used to measure
// luminance without loading the whole wall.
constexpr Window Centre50{25, 25, 50, 50};

constexpr double MaxPercent = 100.0;
}  // namespace pattern

}  // namespace ferrox
