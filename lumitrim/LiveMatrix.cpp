#include "lumitrim/LiveMatrix.h"

#include <cstddef>

#include "lumitrim/RegisterTable.h"

namespace lumitrim {

SavedMatrix SaveMatrix(const Transfers& t) {
  SavedMatrix saved{};
  for (int i = 0; i < reg::MatrixCount; ++i) saved[static_cast<std::size_t>(i)] = t.Read(reg::Matrix0 + i) & kPairWordMask;
  return saved;
}

void RestoreMatrix(const Transfers& t, const SavedMatrix& saved) {
  for (std::size_t i = 0; i < saved.size(); ++i) t.Write(t.port.*kMatrixEntries[i].member, saved[i]);
}

}  // namespace lumitrim
