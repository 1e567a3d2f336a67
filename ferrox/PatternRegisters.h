#pragma once
// The cabinet controller's registers as the edge-correction engine uses them,
// and the values of its test-pattern generator. All go to every cabinet at once.

namespace ferrox {

namespace reg {
constexpr int PatternBypass = 4;
constexpr int EnableStatus = 19;
constexpr int PatternMode = 36;
constexpr int PatternSetting1 = 37;  // window left, in percent of the screen width
constexpr int PatternSetting2 = 38;  // window top, in percent of the screen height
constexpr int PatternSetting3 = 39;  // window width, in percent
constexpr int PatternSetting4 = 40;  // window height, in percent
constexpr int PatternRed = 41;
constexpr int PatternGreen = 42;
constexpr int PatternBlue = 43;
}  // namespace reg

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
