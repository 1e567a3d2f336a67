#include "lumitrim/LiveMatrix.h"

#include <cstddef>

#include "lumitrim/CabinetAccess.h"

namespace lumitrim {
namespace {

// The matrix entries of the register table, Matrix0 first.
constexpr int LumitrimPort::*kMatrixEntries[reg::MatrixCount] = {
    &LumitrimPort::Matrix0, &LumitrimPort::Matrix1, &LumitrimPort::Matrix2,
    &LumitrimPort::Matrix3, &LumitrimPort::Matrix4, &LumitrimPort::Matrix5,
    &LumitrimPort::Matrix6, &LumitrimPort::Matrix7, &LumitrimPort::Matrix8};

}  // namespace

SavedMatrix SaveMatrix(LumitrimPort& port) {
  SavedMatrix saved{};
  for (int i = 0; i < reg::MatrixCount; ++i) {
    saved[static_cast<std::size_t>(i)] = ReadRegister(port, reg::Matrix0 + i) & kPairWordMask;
  }
  return saved;
}

void RestoreMatrix(LumitrimPort& port, const SavedMatrix& saved) {
  for (int i = 0; i < reg::MatrixCount; ++i) {
    WriteRegister(port, port.*kMatrixEntries[i], saved[static_cast<std::size_t>(i)]);
  }
}

}  // namespace lumitrim
