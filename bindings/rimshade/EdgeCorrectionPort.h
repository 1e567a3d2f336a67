#pragma once
// EdgeCorrectionPort: the edge-correction engine of libferrox.so / Ferrox.dll.
// It keeps edge corrections (top, bottom, left, right) per cabinet and per
// module, and shows test patterns on the wall.
//
// The engine and Rimshade share this declaration. Ferrox exports the
// operations only, not the constructor or destructor: Rimshade builds the
// default construction and destruction from this header, so every member's
// constructor and destructor must be inline here.
//
// Default construction gives the strings, the controls and `initialised` a
// value and leaves every other member without one; `Init` gives them theirs.
// Every other operation called before `Init` is refused with its failure
// value and touches nothing.

#include <cstdint>
#include <string>

#include "ferrox/FerroxExport.h"
#include "formats/PackedValues.h"
#include "transport/BusMap.h"

namespace ferrox {

// Cabinet IDs 0..kCabinetCount-1, as on the bus (slaves 16..127).
constexpr int kCabinetCount = transport::kMaxSlave - transport::kCabinetSlaveBase + 1;
using formats::kModulesPerCabinet;

// Sides in the order of the `sideTBLR` and `cabinetEdge` selectors.
enum Side : int { Top = 0, Bottom = 1, Left = 2, Right = 3 };
constexpr int kSideCount = 4;

// An edge value is the brightness of an edge's pixel row in percent of the
// rest of the module; kNeutralEdge leaves the edge as it is.
constexpr int kMinEdge = 0;
constexpr int kMaxEdge = 200;
constexpr int kNeutralEdge = 100;

// Results of the Int32 operations that report no level: done, or refused
// (arguments out of range, or called before Init).
constexpr int kDone = 1;
constexpr int kRefused = -1;

// ResetCabinet's edge choice: the cabinets' edges and all their modules'
// edges, or the cabinets' outer edges alone.
constexpr int kAllEdges = 1;
constexpr int kOuterEdges = 2;

struct Colour;

// The engine's dialog controls. The engine keeps their state itself; they
// are not attached to any window.
class WindowControl {
 public:
  bool IsAttached() const { return window_ != nullptr; }

 private:
  void* window_ = nullptr;
};

class ScrollBarControl : public WindowControl {
 public:
  int Position() const { return position_; }
  void SetPosition(int position) { position_ = position; }

 private:
  int position_ = 0;
};

class ProgressControl : public WindowControl {
 public:
  int Position() const { return position_; }
  int Range() const { return range_; }
  void Start(int range) {
    range_ = range;
    position_ = 0;
  }
  void Step() { ++position_; }

 private:
  int position_ = 0;
  int range_ = 0;
};

}  // namespace ferrox

class EdgeCorrectionPort {
 public:
  std::wstring connectionStatus;
  std::wstring patternName;
  std::wstring edgeDisplay;

  // Preview values of the four sides (Side order), then the pattern level.
  ferrox::ScrollBarControl sideBars[ferrox::kSideCount];
  ferrox::ScrollBarControl levelBar;
  ferrox::ProgressControl resetProgress;

  std::int32_t initialised = 0;
  int deviceIndex;
  int cabinetEdges[ferrox::kCabinetCount][ferrox::kSideCount];
  int moduleEdges[ferrox::kCabinetCount][ferrox::kModulesPerCabinet][ferrox::kSideCount];
  // Previews store what they show while on.
  bool onTheFly;

  FERROX_EXPORT void Init();
  FERROX_EXPORT void ConnectUSB();
  FERROX_EXPORT bool OpenCabinetConnection();
  FERROX_EXPORT void ResetModuleCorrection(int cabinet, int module, int edgeTop, int edgeBottom, int edgeLeft,
                                           int edgeRight);
  FERROX_EXPORT void ImportWriteModuleCorrection(int cabinet, int module, int edgeTop, int edgeBottom, int edgeLeft,
                                                 int edgeRight);
  FERROX_EXPORT void WriteModuleCorrection(int cabinet, int module, int edgeTop, int edgeBottom, int edgeLeft,
                                           int edgeRight);
  FERROX_EXPORT void WriteLumitrim(int cabinetId, int edgeTop, int edgeBottom, int edgeLeft, int edgeRight);
  FERROX_EXPORT int ReadCabinetEdge(int cabinetId, int cabinetEdge);
  FERROX_EXPORT int ReadModuleEdge(int cabinetID, int moduleID, int sideTBLR);
  FERROX_EXPORT void ShowEdgeCorrection(bool isEnabled, bool isCabinetMode);
  FERROX_EXPORT int OnBPatternWhiteAny(double percent);
  FERROX_EXPORT int OnBPatternRedAny(double percent);
  FERROX_EXPORT int OnBPatternGreenAny(double percent);
  FERROX_EXPORT int OnBPatternBlueAny(double percent);
  FERROX_EXPORT int OnBPatternYellowAny(double percent);
  FERROX_EXPORT int OnBPatternMagentaAny(double percent);
  FERROX_EXPORT int OnBPatternCyanAny(double percent);
  FERROX_EXPORT int OnBPatternAny50(int red, int green, int blue);
  FERROX_EXPORT void OnBPatternBypass();
  FERROX_EXPORT void PreviewTop(bool isCabinetMode, int value, int cabinetID, int moduleID);
  FERROX_EXPORT void PreviewBottom(bool isCabinetMode, int value, int cabinetID, int moduleID);
  FERROX_EXPORT void PreviewLeft(bool isCabinetMode, int value, int cabinetID, int moduleID);
  FERROX_EXPORT void PreviewRight(bool isCabinetMode, int value, int cabinetID, int moduleID);
  FERROX_EXPORT bool ResetModule();
  FERROX_EXPORT bool ResetCabinet(int AllEdges1_OuterEdges2, bool PixelPitch33_4K, bool allCabinets,
                                  int singleCabinetID);
  FERROX_EXPORT bool CheckConnection();
  FERROX_EXPORT void OnTheFly();

 private:
  bool Ready() const { return initialised != 0; }
  bool OpenBridge();
  void StoreModuleEdges(int cabinet, int module, const int (&edges)[ferrox::kSideCount]);
  void Preview(ferrox::Side side, bool isCabinetMode, int value, int cabinetID, int moduleID);
  int ShowColour(const ferrox::Colour& colour, double percent);
  void ResetCabinetEdges(int cabinet);
  void ResetModuleEdges(int cabinet);
};
