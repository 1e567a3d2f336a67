#pragma once
// The version record the controller's EEPROM holds, as a host shows it.

#include <optional>
#include <string>

#include "quillon/Quillon.h"

namespace quillon {

// The record checked as CheckVersion does, then its text read; nothing when
// the record is not valid.
QUILLON_EXPORT std::optional<std::string> ReadVersionRecord(Quillon& quillon);

}  // namespace quillon
