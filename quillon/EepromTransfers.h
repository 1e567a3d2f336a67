#pragma once
// How the EEPROM image moves over the bus: read in blocks of 128 bytes,
// written in blocks of 256 (128 words), each transfer followed by the
// EEPROM's pause (wait::Eeprom).

#include "quillon/ImageFormat.h"
#include "transport/BusMap.h"

namespace quillon::eeprom {

constexpr int kReadBlockBytes = 128;
constexpr int kWriteBlockBytes = 256;
constexpr int kWriteBlockWords = kWriteBlockBytes / transport::kWordBytes;

constexpr int kReadBlocks = image::kImageSize / kReadBlockBytes;
constexpr int kWriteBlocks = image::kImageSize / kWriteBlockBytes;

}  // namespace quillon::eeprom
