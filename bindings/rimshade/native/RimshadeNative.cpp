// Rimshade's native side: one C entry per managed method, each forwarding to
// the EdgeCorrectionPort operation of the same name in Ferrox with the same
// arguments (or giving its failure value when there is no object), plus the
// default construction and destruction that Rimshade builds from the shared
// declaration (Ferrox exports neither).
#include <new>

#include "bindings/NativeCall.h"
#include "bindings/rimshade/EdgeCorrectionPort.h"
#include "bindings/rimshade/rimshade_native_export.h"

using shim::Byte;
using shim::Forward;
using shim::FromByte;
using shim::ToByte;

extern "C" {

// Default construction: only the strings, the controls and the one member
// declared with a value get one; the engine calls nothing. Null when the
// native heap has no room.
RIMSHADE_NATIVE_EXPORT EdgeCorrectionPort* SHIM_CALL rimshade_new() { return new (std::nothrow) EdgeCorrectionPort; }

// Nothing in the system calls this: a Rimshade keeps its engine object for
// the rest of the process.
RIMSHADE_NATIVE_EXPORT void SHIM_CALL rimshade_delete(EdgeCorrectionPort* port) { delete port; }

// Construction leaves the device index, the edge tables and the on-the-fly flag without a value,
// so this has to run before the entries that use them. With a null port nothing happens, and the
// void return gives the managed side no sign of it.
RIMSHADE_NATIVE_EXPORT void SHIM_CALL rimshade_Init(EdgeCorrectionPort* port) {
  Forward(port, &EdgeCorrectionPort::Init);
}

// Has no result to carry a failure: a call on a null port returns just as a completed one does.
RIMSHADE_NATIVE_EXPORT void SHIM_CALL rimshade_ConnectUSB(EdgeCorrectionPort* port) {
  Forward(port, &EdgeCorrectionPort::ConnectUSB);
}

// The bool becomes exactly 0 or 1 on the way out. A null port also gives 0, so the caller cannot
// tell a missing object from an operation that returned false.
RIMSHADE_NATIVE_EXPORT Byte SHIM_CALL rimshade_OpenCabinetConnection(EdgeCorrectionPort* port) {
  return ToByte(Forward(port, &EdgeCorrectionPort::OpenCabinetConnection));
}

// The edges travel in Side order: top, bottom, left, right. All six values are plain ints, so two
// swapped arguments would still compile and reach the wrong edge or module; keep this order the
// same here, in the declaration and in the managed import.
RIMSHADE_NATIVE_EXPORT void SHIM_CALL rimshade_ResetModuleCorrection(EdgeCorrectionPort* port, int cabinet, int module,
                                                                     int edgeTop, int edgeBottom, int edgeLeft,
                                                                     int edgeRight) {
  Forward(port, &EdgeCorrectionPort::ResetModuleCorrection, cabinet, module, edgeTop, edgeBottom, edgeLeft, edgeRight);
}

// Shares its parameter list with the reset and write entries around it, so naming the wrong member
// here would compile without complaint. The operation's name is the one thing that tells the three
// apart.
RIMSHADE_NATIVE_EXPORT void SHIM_CALL rimshade_ImportWriteModuleCorrection(EdgeCorrectionPort* port, int cabinet,
                                                                           int module, int edgeTop, int edgeBottom,
                                                                           int edgeLeft, int edgeRight) {
  Forward(port, &EdgeCorrectionPort::ImportWriteModuleCorrection, cabinet, module, edgeTop, edgeBottom, edgeLeft,
          edgeRight);
}

// No range check happens on this side: cabinet, module and edge values reach the engine exactly as
// the managed caller gave them.
RIMSHADE_NATIVE_EXPORT void SHIM_CALL rimshade_WriteModuleCorrection(EdgeCorrectionPort* port, int cabinet, int module,
                                                                     int edgeTop, int edgeBottom, int edgeLeft,
                                                                     int edgeRight) {
  Forward(port, &EdgeCorrectionPort::WriteModuleCorrection, cabinet, module, edgeTop, edgeBottom, edgeLeft, edgeRight);
}

// Takes one int fewer than the module entries because there is no module number; the four edges
// follow the cabinet directly.
RIMSHADE_NATIVE_EXPORT void SHIM_CALL rimshade_WriteLumitrim(EdgeCorrectionPort* port, int cabinetId, int edgeTop,
                                                             int edgeBottom, int edgeLeft, int edgeRight) {
  Forward(port, &EdgeCorrectionPort::WriteLumitrim, cabinetId, edgeTop, edgeBottom, edgeLeft, edgeRight);
}

// cabinetEdge selects one side by its Side number, so 2 asks for the left edge. A null port gives
// -1, the same number as kRefused, so a caller cannot distinguish the two.
RIMSHADE_NATIVE_EXPORT int SHIM_CALL rimshade_ReadCabinetEdge(EdgeCorrectionPort* port, int cabinetId,
                                                              int cabinetEdge) {
  return Forward(port, &EdgeCorrectionPort::ReadCabinetEdge, cabinetId, cabinetEdge);
}

// Works like the cabinet read with a module number added in the middle; sideTBLR uses the same
// numbering, so 3 asks for the right edge.
RIMSHADE_NATIVE_EXPORT int SHIM_CALL rimshade_ReadModuleEdge(EdgeCorrectionPort* port, int cabinetID, int moduleID,
                                                             int sideTBLR) {
  return Forward(port, &EdgeCorrectionPort::ReadModuleEdge, cabinetID, moduleID, sideTBLR);
}

// Both flags arrive as one byte each, and every nonzero byte counts as true: 1 and 255 both become
// true, 0 becomes false.
RIMSHADE_NATIVE_EXPORT void SHIM_CALL rimshade_ShowEdgeCorrection(EdgeCorrectionPort* port, Byte isEnabled,
                                                                  Byte isCabinetMode) {
  Forward(port, &EdgeCorrectionPort::ShowEdgeCorrection, FromByte(isEnabled), FromByte(isCabinetMode));
}

// The percentage stays a double all the way, with no rounding or clamping here: 37.5 arrives as
// 37.5. A null port gives -1. The six other entries that take a percentage follow the same
// pattern.
RIMSHADE_NATIVE_EXPORT int SHIM_CALL rimshade_OnBPatternWhiteAny(EdgeCorrectionPort* port, double percent) {
  return Forward(port, &EdgeCorrectionPort::OnBPatternWhiteAny, percent);
}

RIMSHADE_NATIVE_EXPORT int SHIM_CALL rimshade_OnBPatternRedAny(EdgeCorrectionPort* port, double percent) {
  return Forward(port, &EdgeCorrectionPort::OnBPatternRedAny, percent);
}

RIMSHADE_NATIVE_EXPORT int SHIM_CALL rimshade_OnBPatternGreenAny(EdgeCorrectionPort* port, double percent) {
  return Forward(port, &EdgeCorrectionPort::OnBPatternGreenAny, percent);
}

RIMSHADE_NATIVE_EXPORT int SHIM_CALL rimshade_OnBPatternBlueAny(EdgeCorrectionPort* port, double percent) {
  return Forward(port, &EdgeCorrectionPort::OnBPatternBlueAny, percent);
}

RIMSHADE_NATIVE_EXPORT int SHIM_CALL rimshade_OnBPatternYellowAny(EdgeCorrectionPort* port, double percent) {
  return Forward(port, &EdgeCorrectionPort::OnBPatternYellowAny, percent);
}

RIMSHADE_NATIVE_EXPORT int SHIM_CALL rimshade_OnBPatternMagentaAny(EdgeCorrectionPort* port, double percent) {
  return Forward(port, &EdgeCorrectionPort::OnBPatternMagentaAny, percent);
}

RIMSHADE_NATIVE_EXPORT int SHIM_CALL rimshade_OnBPatternCyanAny(EdgeCorrectionPort* port, double percent) {
  return Forward(port, &EdgeCorrectionPort::OnBPatternCyanAny, percent);
}

// Takes three ints for the colour instead of a percentage, so it fits none of the other pattern
// entries' signatures; the channel order is red, green, blue.
RIMSHADE_NATIVE_EXPORT int SHIM_CALL rimshade_OnBPatternAny50(EdgeCorrectionPort* port, int red, int green, int blue) {
  return Forward(port, &EdgeCorrectionPort::OnBPatternAny50, red, green, blue);
}

// Unlike the entries that show a pattern, this one returns nothing, so the managed import must be
// declared void.
RIMSHADE_NATIVE_EXPORT void SHIM_CALL rimshade_OnBPatternBypass(EdgeCorrectionPort* port) {
  Forward(port, &EdgeCorrectionPort::OnBPatternBypass);
}

// The value comes before the cabinet and module numbers here, while the module write entries put
// the numbers first. All three are ints, so code copied from those entries would compile with the
// arguments mixed up. The side is fixed by the entry's name and is not passed.
RIMSHADE_NATIVE_EXPORT void SHIM_CALL rimshade_PreviewTop(EdgeCorrectionPort* port, Byte isCabinetMode, int value,
                                                          int cabinetID, int moduleID) {
  Forward(port, &EdgeCorrectionPort::PreviewTop, FromByte(isCabinetMode), value, cabinetID, moduleID);
}

RIMSHADE_NATIVE_EXPORT void SHIM_CALL rimshade_PreviewBottom(EdgeCorrectionPort* port, Byte isCabinetMode, int value,
                                                             int cabinetID, int moduleID) {
  Forward(port, &EdgeCorrectionPort::PreviewBottom, FromByte(isCabinetMode), value, cabinetID, moduleID);
}

RIMSHADE_NATIVE_EXPORT void SHIM_CALL rimshade_PreviewLeft(EdgeCorrectionPort* port, Byte isCabinetMode, int value,
                                                           int cabinetID, int moduleID) {
  Forward(port, &EdgeCorrectionPort::PreviewLeft, FromByte(isCabinetMode), value, cabinetID, moduleID);
}

RIMSHADE_NATIVE_EXPORT void SHIM_CALL rimshade_PreviewRight(EdgeCorrectionPort* port, Byte isCabinetMode, int value,
                                                            int cabinetID, int moduleID) {
  Forward(port, &EdgeCorrectionPort::PreviewRight, FromByte(isCabinetMode), value, cabinetID, moduleID);
}

// No cabinet or module can be chosen through this call: the engine gets the object alone and has
// to work from its own state.
RIMSHADE_NATIVE_EXPORT Byte SHIM_CALL rimshade_ResetModule(EdgeCorrectionPort* port) {
  return ToByte(Forward(port, &EdgeCorrectionPort::ResetModule));
}

// The first argument is a number, not a flag: kAllEdges is 1 and kOuterEdges is 2, and it is
// handed on unchecked. The two bytes after it are flags. For example 2, 0, 1, 5 reaches the engine
// as 2, false, true, 5.
RIMSHADE_NATIVE_EXPORT Byte SHIM_CALL rimshade_ResetCabinet(EdgeCorrectionPort* port, int AllEdges1_OuterEdges2,
                                                            Byte PixelPitch33_4K, Byte allCabinets,
                                                            int singleCabinetID) {
  return ToByte(Forward(port, &EdgeCorrectionPort::ResetCabinet, AllEdges1_OuterEdges2, FromByte(PixelPitch33_4K),
                        FromByte(allCabinets), singleCabinetID));
}

RIMSHADE_NATIVE_EXPORT Byte SHIM_CALL rimshade_CheckConnection(EdgeCorrectionPort* port) {
  return ToByte(Forward(port, &EdgeCorrectionPort::CheckConnection));
}

// There is neither an on/off argument nor a result, so the call itself does not tell the managed
// side what the setting is afterwards.
RIMSHADE_NATIVE_EXPORT void SHIM_CALL rimshade_OnTheFly(EdgeCorrectionPort* port) {
  Forward(port, &EdgeCorrectionPort::OnTheFly);
}

}  // extern "C"
