// Tessmoor's native side: one C entry per managed method, each forwarding to
// the Quillon operation of the same name with the same arguments (or giving
// its failure value when there is no object), plus the construction and the
// destruction of a Quillon.
#include <new>

#include "bindings/NativeCall.h"
#include "bindings/tessmoor/tessmoor_native_export.h"
#include "quillon/Quillon.h"

using shim::Byte;
using shim::Forward;
using shim::FromByte;
using shim::ToByte;

namespace {

// Paths cross as signed bytes; Quillon reads them as plain chars.
const char* PathOf(const signed char* str) { return reinterpret_cast<const char*>(str); }

}  // namespace

extern "C" {

// Null when the native heap has no room for a Quillon.
TESSMOOR_NATIVE_EXPORT Quillon* SHIM_CALL tessmoor_new() { return new (std::nothrow) Quillon; }

// Nothing in the system calls this: a Tessmoor keeps its Quillon for the
// rest of the process. Like Quillon's destructor, it leaves the bridge open.
TESSMOOR_NATIVE_EXPORT void SHIM_CALL tessmoor_delete(Quillon* quillon) { delete quillon; }

TESSMOOR_NATIVE_EXPORT Byte SHIM_CALL tessmoor_DemoMode(Quillon* quillon, int nMode, Byte isPixel25,
                                                        const signed char* str) {
  return ToByte(Forward(quillon, &Quillon::DemoMode, nMode, FromByte(isPixel25), PathOf(str)));
}

TESSMOOR_NATIVE_EXPORT Byte SHIM_CALL tessmoor_OpenCabinetConnection(Quillon* quillon) {
  return ToByte(Forward(quillon, &Quillon::OpenCabinetConnection));
}

TESSMOOR_NATIVE_EXPORT Byte SHIM_CALL tessmoor_CheckEn(Quillon* quillon) {
  return ToByte(Forward(quillon, &Quillon::CheckEn));
}

TESSMOOR_NATIVE_EXPORT Byte SHIM_CALL tessmoor_IsUseTGAM1(Quillon* quillon, int nMode) {
  return ToByte(Forward(quillon, &Quillon::IsUseTGAM1, nMode));
}

TESSMOOR_NATIVE_EXPORT Byte SHIM_CALL tessmoor_IsUseDGAM0(Quillon* quillon, int nMode) {
  return ToByte(Forward(quillon, &Quillon::IsUseDGAM0, nMode));
}

TESSMOOR_NATIVE_EXPORT Byte SHIM_CALL tessmoor_IsUseDGAM1(Quillon* quillon, int nMode) {
  return ToByte(Forward(quillon, &Quillon::IsUseDGAM1, nMode));
}

TESSMOOR_NATIVE_EXPORT void SHIM_CALL tessmoor_SendOneData(Quillon* quillon, int addr, int data) {
  Forward(quillon, &Quillon::SendOneData, addr, data);
}

TESSMOOR_NATIVE_EXPORT Byte SHIM_CALL tessmoor_OnDgamRGB1File(Quillon* quillon) {
  return ToByte(Forward(quillon, &Quillon::OnDgamRGB1File));
}

TESSMOOR_NATIVE_EXPORT Byte SHIM_CALL tessmoor_OnTgamRGB1File(Quillon* quillon) {
  return ToByte(Forward(quillon, &Quillon::OnTgamRGB1File));
}

TESSMOOR_NATIVE_EXPORT Byte SHIM_CALL tessmoor_OnDgamRGB0File(Quillon* quillon) {
  return ToByte(Forward(quillon, &Quillon::OnDgamRGB0File));
}

TESSMOOR_NATIVE_EXPORT Byte SHIM_CALL tessmoor_SendDgamLut(Quillon* quillon, int nColor, int* LUT) {
  return ToByte(Forward(quillon, &Quillon::SendDgamLut, nColor, LUT));
}

TESSMOOR_NATIVE_EXPORT Byte SHIM_CALL tessmoor_SendTgamLut(Quillon* quillon, int nColor, int* LUT) {
  return ToByte(Forward(quillon, &Quillon::SendTgamLut, nColor, LUT));
}

TESSMOOR_NATIVE_EXPORT Byte SHIM_CALL tessmoor_CheckVersion(Quillon* quillon) {
  return ToByte(Forward(quillon, &Quillon::CheckVersion));
}

TESSMOOR_NATIVE_EXPORT void SHIM_CALL tessmoor_ReadMultiData_EP(Quillon* quillon, int addr, int* data, int data_num) {
  Forward(quillon, &Quillon::ReadMultiData_EP, addr, data, data_num);
}

TESSMOOR_NATIVE_EXPORT void SHIM_CALL tessmoor_SendMultiData(Quillon* quillon, int addr, int* data, int start_index,
                                                             int data_num) {
  Forward(quillon, &Quillon::SendMultiData, addr, data, start_index, data_num);
}

TESSMOOR_NATIVE_EXPORT Byte SHIM_CALL tessmoor_ReadBinFile(Quillon* quillon, Byte isPixel25, const signed char* str) {
  return ToByte(Forward(quillon, &Quillon::ReadBinFile, FromByte(isPixel25), PathOf(str)));
}

TESSMOOR_NATIVE_EXPORT void SHIM_CALL tessmoor_WriteBinFile(Quillon* quillon) {
  Forward(quillon, &Quillon::WriteBinFile);
}

TESSMOOR_NATIVE_EXPORT Byte SHIM_CALL tessmoor_ReadEEPROM(Quillon* quillon) {
  return ToByte(Forward(quillon, &Quillon::ReadEEPROM));
}

TESSMOOR_NATIVE_EXPORT Byte SHIM_CALL tessmoor_WriteEEPROM(Quillon* quillon) {
  return ToByte(Forward(quillon, &Quillon::WriteEEPROM));
}

TESSMOOR_NATIVE_EXPORT Byte SHIM_CALL tessmoor_SaveEEPROMImage(Quillon* quillon) {
  return ToByte(Forward(quillon, &Quillon::SaveEEPROMImage));
}

TESSMOOR_NATIVE_EXPORT Byte SHIM_CALL tessmoor_PasingEEPROM(Quillon* quillon) {
  return ToByte(Forward(quillon, &Quillon::PasingEEPROM));
}

}  // extern "C"
