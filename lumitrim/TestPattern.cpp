// The test-pattern generator: a full-screen colour on every cabinet, and the
// picture back. Register writes only: the generator follows them at once.
#include "lumitrim/TestPattern.h"

#include "lumitrim/CabinetAccess.h"
#include "lumitrim/Procedures.h"
#include "transport/BusMap.h"

namespace lumitrim {
namespace {

namespace pattern = controller::pattern;

// Both ends are allowed: 0 and kMaxPatternLevel pass, -1 and kMaxPatternLevel + 1 do not.
bool IsLevel(int level) { return level >= 0 && level <= kMaxPatternLevel; }

void FillWholeScreen(const Transfers& t) {
  t.Write(t.port.PatternMode, pattern::ColourWindow);
  t.Write(t.port.PatternSetting1, 0);
  t.Write(t.port.PatternSetting2, 0);
  t.Write(t.port.PatternSetting3, pattern::WholeScreenPercent);
  t.Write(t.port.PatternSetting4, pattern::WholeScreenPercent);
}

void SetLevels(const Transfers& t, const PatternLevels& levels) {
  t.Write(t.port.PatternRed, levels.red);
  t.Write(t.port.PatternGreen, levels.green);
  t.Write(t.port.PatternBlue, levels.blue);
}

}  // namespace

// The bypass write comes last because the generator follows each register at once: mode, settings
// and levels must already be in place when the pattern replaces the picture.
void ShowFullScreenColour(const Transfers& t, const PatternLevels& levels) {
  FillWholeScreen(t);
  SetLevels(t, levels);
  t.Write(t.port.PatternBypass, pattern::ShowPattern);
}

// Reverse order of showing: the picture returns first, so switching the generator off is not seen
// on the screen.
void ShowPictureAgain(const Transfers& t) {
  t.Write(t.port.PatternBypass, pattern::ShowPicture);
  t.Write(t.port.PatternMode, pattern::Off);
}

bool ShowTestPattern(LumitrimPort& port, const PatternLevels& levels) {
  // All three levels are checked before the port is touched, so one bad level refuses the whole
  // colour.
  if (!IsLevel(levels.red) || !IsLevel(levels.green) || !IsLevel(levels.blue)) return false;
  // Must precede the writes, since Transfers takes the bus address from the port at each one.
  AddressCabinet(port, transport::kAllCabinetsId);
  HardwareSink hardware;
  ShowFullScreenColour({port, hardware}, levels);
  return true;
}

void EndTestPattern(LumitrimPort& port) {
  AddressCabinet(port, transport::kAllCabinetsId);
  HardwareSink hardware;
  ShowPictureAgain({port, hardware});
}

}  // namespace lumitrim
