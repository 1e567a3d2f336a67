#pragma once
// What the managed bindings' native shims share: the C calling convention on
// every platform (the managed side imports with CallingConvention.Cdecl),
// Booleans as one byte, 0 for false and 1 for true, in both directions, and
// the forwarding of one call to the native object.

#include <type_traits>

#if defined(_WIN32)
#  define SHIM_CALL __cdecl
#else
#  define SHIM_CALL
#endif

namespace shim {

using Byte = unsigned char;

constexpr bool FromByte(Byte value) { return value != 0; }
constexpr Byte ToByte(bool value) { return value ? 1 : 0; }

// Result of an Int32 operation called without an object.
constexpr int kNoObject = -1;

// Calls the operation on the object with the arguments as they are. A
// managed instance whose native allocation found no room holds no object:
// its calls then give the operation's failure value (false, kNoObject or
// nothing) instead of touching memory that is not there.
template <typename Object, typename Result, typename... Params, typename... Args>
Result Forward(Object* object, Result (Object::*operation)(Params...), Args... args) {
  if (object != nullptr) return (object->*operation)(args...);
  if constexpr (std::is_same_v<Result, bool>) {
    return false;
  } else if constexpr (std::is_same_v<Result, int>) {
    return kNoObject;
  } else {
    static_assert(std::is_void_v<Result>);
  }
}

}  // namespace shim
