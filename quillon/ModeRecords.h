#pragma once
// The object's demo mode records as the operations walk them.

#include <algorithm>
#include <type_traits>

#include "quillon/Quillon.h"

namespace quillon {

constexpr int kModeRecords = static_cast<int>(std::extent_v<decltype(Quillon::Modes)>);
constexpr int kMaxModeWrites = static_cast<int>(std::extent_v<decltype(Quillon::ModeRecord::Registers)>);

constexpr bool IsModeIndex(int mode) { return mode >= 0 && mode < kModeRecords; }

// Write i of a mode sets Registers[i] to Values[i]; a count beyond the
// record's room is cut to it.
inline int ModeWriteCount(const Quillon::ModeRecord& mode) { return std::clamp(mode.PairCount, 0, kMaxModeWrites); }

}  // namespace quillon
