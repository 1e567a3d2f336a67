#pragma once
// The live correction matrix (Matrix0 .. Matrix8). A gain store loads gains
// into it, so an operation that stores saves the matrix first and writes it
// back afterwards: the screen keeps the correction it was showing.

#include <array>

#include "lumitrim/RegisterMap.h"
#include "lumitrim/Transfers.h"

namespace lumitrim {

using SavedMatrix = std::array<int, reg::MatrixCount>;

// Reads registers 86 .. 94 in ascending order, 14 bits each.
SavedMatrix SaveMatrix(const Transfers& t);
// Writes the saved values to Matrix0 .. Matrix8 of the register table, in order.
void RestoreMatrix(const Transfers& t, const SavedMatrix& saved);

}  // namespace lumitrim
