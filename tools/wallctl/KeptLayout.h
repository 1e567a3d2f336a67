#pragma once
// The wall's cabinets per row, kept with the wall so that no job needs
// --width again: beside the simulated wall's state file
// ("simulated-wall-layout.txt" for "simulated-wall.txt"), or on hardware
// beside the flash backups (FlashDataFiles/wall-layout.txt). The file holds
// one line, "cabinets-per-row N".

#include <optional>
#include <string>

#include "tools/wallctl/Session.h"

namespace wallctl {

// Cabinets per row a wall can have, as `picture wall` draws it.
constexpr int kMaxLayoutColumns = 64;

std::string KeptLayoutPath(const Session& session);
// The kept cabinets per row; none when nothing is kept. A damaged file is a
// Failure naming it.
std::optional<int> KeptColumns(const std::string& path);
// Keeps the layout (the earlier file whole unless the new one is written);
// 0 forgets it, for a new wall whose layout nobody gave.
void KeepLayout(const Session& session, int columns);
// --width as given (0: not given), else the kept layout, else 12.
int LayoutColumns(const Session& session, int given);

}  // namespace wallctl
