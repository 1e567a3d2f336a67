#pragma once
// The live correction matrix (Matrix0 .. Matrix8). A gain store loads gains
// into it, so an operation that stores saves the matrix first and writes it
// back afterwards: the screen keeps the correction it was showing.

#include <array>

#include "lumitrim/LumitrimPort.h"
#include "lumitrim/RegisterMap.h"

namespace lumitrim {

using SavedMatrix = std::array<int, reg::MatrixCount>;

// Reads registers 86 .. 94 in ascending order, 14 bits each.
SavedMatrix SaveMatrix(LumitrimPort& port);
// Writes the saved values to Matrix0 .. Matrix8 of the register table, in order.
void RestoreMatrix(LumitrimPort& port, const SavedMatrix& saved);

}  // namespace lumitrim
