// The edge-correction engine: edge values per cabinet, module and side kept
// in the object, test patterns on the wall's pattern generator, and the
// bridge connection. Every call is journalled first, refused or not.
#include "bindings/rimshade/EdgeCorrectionPort.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "ferrox/Journal.h"
#include "ferrox/PatternRegisters.h"
#include "transport/BusMap.h"
#include "transport/CUSB_I2C.h"

namespace ferrox {

// Pairs a pattern's display name with the primaries it lights. It sits outside the unnamed
// namespace because the member ShowColour takes it as a parameter, so it has to be the same type
// that the class declaration names.
struct Colour {
  const wchar_t* name;
  bool red, green, blue;
};

namespace {

constexpr Colour kWhite{L"white", true, true, true};
constexpr Colour kRed{L"red", true, false, false};
constexpr Colour kGreen{L"green", false, true, false};
constexpr Colour kBlue{L"blue", false, false, true};
constexpr Colour kYellow{L"yellow", true, true, false};
constexpr Colour kMagenta{L"magenta", true, false, true};
constexpr Colour kCyan{L"cyan", false, true, true};

bool IsCabinet(int id) { return id >= 0 && id < kCabinetCount; }
bool IsModule(int id) { return id >= 0 && id < kModulesPerCabinet; }
// The sides index the last dimension of both edge tables, so this check has to pass before a
// caller's side number is used there.
bool IsSide(int side) { return side >= Top && side < kSideCount; }
bool IsEdgeValue(int value) { return value >= kMinEdge && value <= kMaxEdge; }
bool IsLevel(int level) { return level >= 0 && level <= pattern::MaxLevel; }

// Taking the array by reference keeps its length in the type, so a list that isn't exactly
// kSideCount long won't compile. One value out of range fails the whole set.
bool AreEdgeValues(const int (&edges)[kSideCount]) {
  return std::all_of(std::begin(edges), std::end(edges), IsEdgeValue);
}

// The generator's level for a percentage, or kRefused outside 0..100 (NaN too).
int LevelOf(double percent) {
  // Written as a negated range test because NaN fails both comparisons; testing for "below or
  // above" instead would let NaN through to lround.
  if (!(percent >= 0.0 && percent <= pattern::MaxPercent)) return kRefused;
  // Maps 0 to 0 and MaxPercent to MaxLevel. lround takes halves away from zero, so 50 percent of
  // an odd MaxLevel gives the upper of the two middle levels.
  return static_cast<int>(std::lround(percent * pattern::MaxLevel / pattern::MaxPercent));
}

// Addresses all cabinets at once, so a pattern can't differ from cabinet to cabinet. No bus result
// is handed back to the callers.
void WriteRegister(int reg, int value) { CUSB_I2C().WriteWord(reg, value, transport::kAllCabinetsSlave); }

// The generator is set up completely before it is shown, so that no
// half-made pattern reaches the screen.
void ShowPattern(const pattern::Window& window, int red, int green, int blue) {
  WriteRegister(reg::PatternMode, pattern::ColourWindow);
  WriteRegister(reg::PatternSetting1, window.left);
  WriteRegister(reg::PatternSetting2, window.top);
  WriteRegister(reg::PatternSetting3, window.width);
  WriteRegister(reg::PatternSetting4, window.height);
  WriteRegister(reg::PatternRed, red);
  WriteRegister(reg::PatternGreen, green);
  WriteRegister(reg::PatternBlue, blue);
  // This write has to stay last. The qualified name is the register value, not the function being
  // defined here.
  WriteRegister(reg::PatternBypass, pattern::ShowPattern);
}

}  // namespace
}  // namespace ferrox

using namespace ferrox;

// Discards every stored edge value, so a second call loses the current corrections. It doesn't
// open the bridge; that takes ConnectUSB or OpenCabinetConnection.
void EdgeCorrectionPort::Init() {
  Journal("Init");
  deviceIndex = 0;
  for (int cabinet = 0; cabinet < kCabinetCount; ++cabinet) {
    // The private helpers are used rather than ResetCabinet, which would add a journal entry of
    // its own and test Ready() before initialised is set.
    ResetCabinetEdges(cabinet);
    ResetModuleEdges(cabinet);
  }
  onTheFly = false;
  initialised = 1;
}

// Does the same as OpenCabinetConnection, but the outcome shows only in connectionStatus, which
// stays as it was when Ready() is false.
void EdgeCorrectionPort::ConnectUSB() {
  Journal("ConnectUSB");
  if (Ready()) OpenBridge();
}

bool EdgeCorrectionPort::OpenCabinetConnection() {
  Journal("OpenCabinetConnection");
  return Ready() && OpenBridge();
}

// Asks the hardware with a live read, and any non-zero status word counts as connected.
// connectionStatus is neither consulted nor updated.
bool EdgeCorrectionPort::CheckConnection() {
  Journal("CheckConnection");
  return Ready() && CUSB_I2C().ReadWord(reg::EnableStatus, transport::kAllCabinetsSlave) != 0;
}

// The four edge arguments are flags, not edge values, so they aren't range-checked: 0, 1, 0, 0
// resets the bottom side alone and leaves the other three as stored.
void EdgeCorrectionPort::ResetModuleCorrection(int cabinet, int module, int edgeTop, int edgeBottom, int edgeLeft,
                                               int edgeRight) {
  Journal("ResetModuleCorrection", cabinet, module, edgeTop, edgeBottom, edgeLeft, edgeRight);
  if (!Ready() || !IsCabinet(cabinet) || !IsModule(module)) return;
  // A non-zero argument picks the side to reset.
  const int picked[kSideCount] = {edgeTop, edgeBottom, edgeLeft, edgeRight};
  for (int side = 0; side < kSideCount; ++side) {
    if (picked[side] != 0) moduleEdges[cabinet][module][side] = kNeutralEdge;
  }
}

// Stores exactly as WriteModuleCorrection does; only the journal entry tells the two apart.
void EdgeCorrectionPort::ImportWriteModuleCorrection(int cabinet, int module, int edgeTop, int edgeBottom, int edgeLeft,
                                                     int edgeRight) {
  Journal("ImportWriteModuleCorrection", cabinet, module, edgeTop, edgeBottom, edgeLeft, edgeRight);
  StoreModuleEdges(cabinet, module, {edgeTop, edgeBottom, edgeLeft, edgeRight});
}

void EdgeCorrectionPort::WriteModuleCorrection(int cabinet, int module, int edgeTop, int edgeBottom, int edgeLeft,
                                               int edgeRight) {
  Journal("WriteModuleCorrection", cabinet, module, edgeTop, edgeBottom, edgeLeft, edgeRight);
  StoreModuleEdges(cabinet, module, {edgeTop, edgeBottom, edgeLeft, edgeRight});
}

// Replaces all four edges of one cabinet or, if any argument is refused, none. The values go into
// the object's table only; no register is written and the module edges stay as they are.
void EdgeCorrectionPort::WriteLumitrim(int cabinetId, int edgeTop, int edgeBottom, int edgeLeft, int edgeRight) {
  Journal("WriteLumitrim", cabinetId, edgeTop, edgeBottom, edgeLeft, edgeRight);
  // The order top, bottom, left, right must match the Side numbering, since the read calls and
  // Preview index the same table by side.
  const int edges[kSideCount] = {edgeTop, edgeBottom, edgeLeft, edgeRight};
  if (!Ready() || !IsCabinet(cabinetId) || !AreEdgeValues(edges)) return;
  std::copy(std::begin(edges), std::end(edges), cabinetEdges[cabinetId]);
}

int EdgeCorrectionPort::ReadCabinetEdge(int cabinetId, int cabinetEdge) {
  Journal("ReadCabinetEdge", cabinetId, cabinetEdge);
  if (!Ready() || !IsCabinet(cabinetId) || !IsSide(cabinetEdge)) return kRefused;
  return cabinetEdges[cabinetId][cabinetEdge];
}

int EdgeCorrectionPort::ReadModuleEdge(int cabinetID, int moduleID, int sideTBLR) {
  Journal("ReadModuleEdge", cabinetID, moduleID, sideTBLR);
  if (!Ready() || !IsCabinet(cabinetID) || !IsModule(moduleID) || !IsSide(sideTBLR)) return kRefused;
  return moduleEdges[cabinetID][moduleID][sideTBLR];
}

// Changes only the text in edgeDisplay. When isEnabled is false the text is cleared, whatever
// isCabinetMode says.
void EdgeCorrectionPort::ShowEdgeCorrection(bool isEnabled, bool isCabinetMode) {
  Journal("ShowEdgeCorrection", isEnabled, isCabinetMode);
  if (!Ready()) return;
  edgeDisplay = !isEnabled ? L"" : isCabinetMode ? L"cabinet edges" : L"module edges";
}

// Like the other single-colour calls, returns the level shown, not the percentage, or kRefused.
// Each journals under its own name before handing over to ShowColour.
int EdgeCorrectionPort::OnBPatternWhiteAny(double percent) {
  Journal("OnBPatternWhiteAny", percent);
  return ShowColour(kWhite, percent);
}

int EdgeCorrectionPort::OnBPatternRedAny(double percent) {
  Journal("OnBPatternRedAny", percent);
  return ShowColour(kRed, percent);
}

int EdgeCorrectionPort::OnBPatternGreenAny(double percent) {
  Journal("OnBPatternGreenAny", percent);
  return ShowColour(kGreen, percent);
}

int EdgeCorrectionPort::OnBPatternBlueAny(double percent) {
  Journal("OnBPatternBlueAny", percent);
  return ShowColour(kBlue, percent);
}

int EdgeCorrectionPort::OnBPatternYellowAny(double percent) {
  Journal("OnBPatternYellowAny", percent);
  return ShowColour(kYellow, percent);
}

int EdgeCorrectionPort::OnBPatternMagentaAny(double percent) {
  Journal("OnBPatternMagentaAny", percent);
  return ShowColour(kMagenta, percent);
}

int EdgeCorrectionPort::OnBPatternCyanAny(double percent) {
  Journal("OnBPatternCyanAny", percent);
  return ShowColour(kCyan, percent);
}

// Takes generator levels, not percentages; the 50 refers to the window. Success returns kDone
// rather than a level, and levelBar keeps its position.
int EdgeCorrectionPort::OnBPatternAny50(int red, int green, int blue) {
  Journal("OnBPatternAny50", red, green, blue);
  if (!Ready() || !IsLevel(red) || !IsLevel(green) || !IsLevel(blue)) return kRefused;
  ShowPattern(pattern::Centre50, red, green, blue);
  patternName = L"window 50 %";
  return kDone;
}

void EdgeCorrectionPort::OnBPatternBypass() {
  Journal("OnBPatternBypass");
  if (!Ready()) return;
  // The reverse of ShowPattern's order: the picture comes back first, so the generator is switched
  // off only when it is no longer on screen.
  WriteRegister(reg::PatternBypass, pattern::ShowPicture);
  WriteRegister(reg::PatternMode, pattern::Off);
  patternName.clear();
}

void EdgeCorrectionPort::PreviewTop(bool isCabinetMode, int value, int cabinetID, int moduleID) {
  Journal("PreviewTop", isCabinetMode, value, cabinetID, moduleID);
  Preview(Top, isCabinetMode, value, cabinetID, moduleID);
}

void EdgeCorrectionPort::PreviewBottom(bool isCabinetMode, int value, int cabinetID, int moduleID) {
  Journal("PreviewBottom", isCabinetMode, value, cabinetID, moduleID);
  Preview(Bottom, isCabinetMode, value, cabinetID, moduleID);
}

void EdgeCorrectionPort::PreviewLeft(bool isCabinetMode, int value, int cabinetID, int moduleID) {
  Journal("PreviewLeft", isCabinetMode, value, cabinetID, moduleID);
  Preview(Left, isCabinetMode, value, cabinetID, moduleID);
}

void EdgeCorrectionPort::PreviewRight(bool isCabinetMode, int value, int cabinetID, int moduleID) {
  Journal("PreviewRight", isCabinetMode, value, cabinetID, moduleID);
  Preview(Right, isCabinetMode, value, cabinetID, moduleID);
}

// Resets the modules of every cabinet, not a single one, and leaves the cabinet edges alone.
bool EdgeCorrectionPort::ResetModule() {
  Journal("ResetModule");
  if (!Ready()) return false;
  for (int cabinet = 0; cabinet < kCabinetCount; ++cabinet) ResetModuleEdges(cabinet);
  return true;
}

// The pitch variant is the host's to show; both variants keep the same tables.
bool EdgeCorrectionPort::ResetCabinet(int AllEdges1_OuterEdges2, bool PixelPitch33_4K, bool allCabinets,
                                      int singleCabinetID) {
  Journal("ResetCabinet", AllEdges1_OuterEdges2, PixelPitch33_4K, allCabinets, singleCabinetID);
  if (!Ready()) return false;
  if (AllEdges1_OuterEdges2 != kAllEdges && AllEdges1_OuterEdges2 != kOuterEdges) return false;
  // singleCabinetID counts only when a single cabinet is asked for; with allCabinets set it may
  // hold anything.
  if (!allCabinets && !IsCabinet(singleCabinetID)) return false;
  const int first = allCabinets ? 0 : singleCabinetID;
  const int count = allCabinets ? kCabinetCount : 1;
  // Started only after all checks, so a refused call leaves the progress untouched. The loop makes
  // one Step per cabinet, matching count: cabinet 5 alone gives first 5, count 1 and one step.
  resetProgress.Start(count);
  for (int cabinet = first; cabinet < first + count; ++cabinet) {
    ResetCabinetEdges(cabinet);
    // With kOuterEdges the module edges keep their values; only the cabinet's own four are reset.
    if (AllEdges1_OuterEdges2 == kAllEdges) ResetModuleEdges(cabinet);
    resetProgress.Step();
  }
  return true;
}

// A toggle, so two calls cancel out. While it is on, the Preview calls also store the value they
// show.
void EdgeCorrectionPort::OnTheFly() {
  Journal("OnTheFly");
  if (Ready()) onTheFly = !onTheFly;
}

bool EdgeCorrectionPort::OpenBridge() {
  if (!transport::ReopenBridge(deviceIndex)) {
    connectionStatus = L"no bridge";
    return false;
  }
  connectionStatus = L"connected";
  return true;
}

// Shared by both module write calls. A refusal is silent and leaves all four stored edges
// unchanged.
void EdgeCorrectionPort::StoreModuleEdges(int cabinet, int module, const int (&edges)[kSideCount]) {
  if (!Ready() || !IsCabinet(cabinet) || !IsModule(module) || !AreEdgeValues(edges)) return;
  std::copy(std::begin(edges), std::end(edges), moduleEdges[cabinet][module]);
}

void EdgeCorrectionPort::Preview(Side side, bool isCabinetMode, int value, int cabinetID, int moduleID) {
  if (!Ready() || !IsEdgeValue(value) || !IsCabinet(cabinetID)) return;
  // moduleID matters only in module mode; in cabinet mode it is ignored and may be out of range.
  if (!isCabinetMode && !IsModule(moduleID)) return;
  sideBars[side].SetPosition(value);
  // The side bar has moved by now in either case; without on-the-fly mode the preview ends here
  // and the stored edge keeps its value.
  if (!onTheFly) return;
  if (isCabinetMode) {
    cabinetEdges[cabinetID][side] = value;
  } else {
    moduleEdges[cabinetID][moduleID][side] = value;
  }
}

// Both checks come before the first register write, so a refused call leaves the pattern, levelBar
// and patternName as they were.
int EdgeCorrectionPort::ShowColour(const Colour& colour, double percent) {
  const int level = LevelOf(percent);
  if (!Ready() || level == kRefused) return kRefused;
  // Primaries the colour lacks are written as 0, not skipped, which clears what an earlier pattern
  // left: magenta at 100 percent sends MaxLevel, 0, MaxLevel.
  ShowPattern(pattern::FullScreen, colour.red ? level : 0, colour.green ? level : 0, colour.blue ? level : 0);
  levelBar.SetPosition(level);
  patternName = colour.name;
  return level;
}

// Doesn't check the index; callers pass a loop counter or a cabinet number they have already
// checked.
void EdgeCorrectionPort::ResetCabinetEdges(int cabinet) {
  std::fill(std::begin(cabinetEdges[cabinet]), std::end(cabinetEdges[cabinet]), kNeutralEdge);
}

void EdgeCorrectionPort::ResetModuleEdges(int cabinet) {
  // The reference is needed: a plain auto would decay each module's row to a pointer, which
  // std::begin and std::end can't take.
  for (auto& module : moduleEdges[cabinet]) std::fill(std::begin(module), std::end(module), kNeutralEdge);
}
