#pragma once
// What a host reads of the controller's EEPROM besides the whole image: the
// version record, and one write block read again.

#include <optional>
#include <string>

#include "quillon/Quillon.h"

namespace quillon {

// The record checked as CheckVersion does, then its text read; nothing when
// the record is not valid.
QUILLON_EXPORT std::optional<std::string> ReadVersionRecord(Quillon& quillon);

// Write block `block` (view::kWriteBlockBytes bytes from block times that)
// read into `bytes` as WriteEEPROM reads it back, with the EEPROM's pause.
QUILLON_EXPORT void ReadWriteBlock(Quillon& quillon, int block, int* bytes);

}  // namespace quillon
