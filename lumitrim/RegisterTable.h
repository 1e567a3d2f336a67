#pragma once
// The runs of consecutive registers in the port's register table, as member
// pointers in register order, and the fill that gives run entry i the
// register first + i.

#include <cstddef>

#include "lumitrim/LumitrimPort.h"
#include "lumitrim/RegisterMap.h"

namespace lumitrim {

inline constexpr int LumitrimPort::*kMatrixEntries[reg::MatrixCount] = {
    &LumitrimPort::Matrix0, &LumitrimPort::Matrix1, &LumitrimPort::Matrix2,
    &LumitrimPort::Matrix3, &LumitrimPort::Matrix4, &LumitrimPort::Matrix5,
    &LumitrimPort::Matrix6, &LumitrimPort::Matrix7, &LumitrimPort::Matrix8};
inline constexpr int LumitrimPort::*kSerialWriteEntries[reg::SerialWordCount] = {
    &LumitrimPort::SerialWrite0, &LumitrimPort::SerialWrite1, &LumitrimPort::SerialWrite2,
    &LumitrimPort::SerialWrite3, &LumitrimPort::SerialWrite4, &LumitrimPort::SerialWrite5,
    &LumitrimPort::SerialWrite6, &LumitrimPort::SerialWrite7};
inline constexpr int LumitrimPort::*kSerialReadEntries[reg::SerialWordCount] = {
    &LumitrimPort::SerialRead0, &LumitrimPort::SerialRead1, &LumitrimPort::SerialRead2,
    &LumitrimPort::SerialRead3, &LumitrimPort::SerialRead4, &LumitrimPort::SerialRead5,
    &LumitrimPort::SerialRead6, &LumitrimPort::SerialRead7};

template <std::size_t N>
void FillRegisterRun(LumitrimPort& port, int LumitrimPort::* const (&entries)[N], int first) {
  for (std::size_t i = 0; i < N; ++i) port.*entries[i] = first + static_cast<int>(i);
}

}  // namespace lumitrim
