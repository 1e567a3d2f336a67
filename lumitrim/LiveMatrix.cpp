/*
 * Reads the correction matrix out by fixed register number and writes it back through the port's
 * own table fields, which are public and can hold other numbers.
 */
#include "lumitrim/LiveMatrix.h"

#include <cstddef>

#include "lumitrim/CabinetAccess.h"
#include "lumitrim/RegisterTable.h"

namespace lumitrim {

SavedMatrix SaveMatrix(LumitrimPort& port) {
  SavedMatrix saved{};
  for (int i = 0; i < reg::MatrixCount; ++i) {
    saved[static_cast<std::size_t>(i)] = ReadRegister(port, reg::Matrix0 + i) & kPairWordMask;
  }
  return saved;
}

void RestoreMatrix(LumitrimPort& port, const SavedMatrix& saved) {
  for (std::size_t i = 0; i < saved.size(); ++i) WriteRegister(port, port.*kMatrixEntries[i].member, saved[i]);
}

}  // namespace lumitrim
