#pragma once
// What the managed bindings' native shims share: the C calling convention on
// every platform (the managed side imports with CallingConvention.Cdecl), and
// Booleans as one byte, 0 for false and 1 for true, in both directions.

#if defined(_WIN32)
#  define SHIM_CALL __cdecl
#else
#  define SHIM_CALL
#endif

namespace shim {

using Byte = unsigned char;

constexpr bool FromByte(Byte value) { return value != 0; }
constexpr Byte ToByte(bool value) { return value ? 1 : 0; }

}  // namespace shim
