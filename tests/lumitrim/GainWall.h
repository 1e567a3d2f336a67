#pragma once
// Set-up and inspection of a cabinet's live matrix and gain pages, shared by
// the gain tests, and row names for their tables.

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/WallFixture.h"

namespace walltest {

using Matrix = std::array<int, 9>;  // Matrix0 .. Matrix8
using Words = std::array<int, 3>;   // red, green, blue

constexpr int kAllCabinets = 1000;
constexpr int kMatrixRegister0 = 86;

// A live matrix with bits above bit 13 set in two entries, and the same
// matrix as the operations keep it: 14 bits each.
constexpr Matrix kLiveMatrix = {0xC001, 2, 3, 0x4004, 5, 6, 7, 8, 0x3FFF};
constexpr Matrix kLiveMatrix14Bits = {0x0001, 2, 3, 0x0004, 5, 6, 7, 8, 0x3FFF};
constexpr int kPageCount = 32;

class GainWallTest : public WallTest {
 protected:
  void SetLiveMatrix(int cabinet, const Matrix& m) {
    for (std::size_t i = 0; i < m.size(); ++i) {
      wall().cabinet(cabinet).setReg(kMatrixRegister0 + static_cast<int>(i), static_cast<std::uint16_t>(m[i]));
    }
  }
  void SetLiveMatrixEverywhere(const Matrix& m) {
    for (int c = 0; c < wall().cabinetCount(); ++c) SetLiveMatrix(c, m);
  }
  // Gives every module of the cabinet gains of its own: m + 1, m + 30, m + 60.
  void SetDistinctModuleGains(int cabinet) {
    for (int m = 0; m < 24; ++m) wall().cabinet(cabinet).setModuleGains(m, {m + 1, m + 30, m + 60});
  }
  std::vector<sim::FlashPage> Pages(int cabinet) {
    std::vector<sim::FlashPage> pages;
    for (int page = 0; page < kPageCount; ++page) pages.push_back(wall().cabinet(cabinet).page(page));
    return pages;
  }
};

}  // namespace walltest

