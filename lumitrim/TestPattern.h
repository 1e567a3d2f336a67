#pragma once
// The controller's test-pattern generator for hosts: one colour over the
// whole screen of every cabinet, for an outside instrument to measure, and
// the picture back.

#include "controller/Registers.h"
#include "lumitrim/LumitrimPort.h"

namespace lumitrim {

// Levels of the generator's red, green and blue outputs, 0 (off) to
// kMaxPatternLevel (full drive).
constexpr int kMaxPatternLevel = controller::pattern::MaxLevel;
struct PatternLevels {
  int red = 0, green = 0, blue = 0;
};

// Every cabinet at once shows the colour in place of the picture; the
// generator is set up whole before it is shown, so that no half-made
// pattern reaches the screen. False, and nothing written, for a level
// outside 0 .. kMaxPatternLevel.
LUMITRIM_EXPORT bool ShowTestPattern(LumitrimPort& port, const PatternLevels& levels);

// Every cabinet shows the picture again, the generator off.
LUMITRIM_EXPORT void EndTestPattern(LumitrimPort& port);

}  // namespace lumitrim
