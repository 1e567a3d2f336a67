#pragma once
// Quillon's hardware procedures, each written once over a TransferSink:
// Quillon's members run them on the hardware, the wait queries
// (ProcedureWaits.h) run the same code against a wait tally.

#include <optional>
#include <span>
#include <string>

#include "quillon/GammaPorts.h"
#include "quillon/Quillon.h"
#include "quillon/Transfers.h"

namespace quillon {

// CheckEn: the screen's EnableStatus reads set.
bool ScreenAnswers(TransferSink& t);

// The whole EEPROM into `image`, block by block.
void ReadImage(TransferSink& t, unsigned char* image);
// The write block at `address` read, with the EEPROM's pause after it.
void ReadBlockBack(TransferSink& t, int address, int* bytes);
// One block of `image` written at `address`, then read back; false when it
// reads back different.
bool WriteImageBlock(TransferSink& t, const unsigned char* image, int address);
// Every block of `image`, stopping at the first that does not verify.
bool WriteImage(TransferSink& t, const unsigned char* image);

// The version record's length and checksum, and no blank or erased byte in
// its text.
bool CheckVersionRecord(TransferSink& t);
// The text of a record that checks.
std::optional<std::string> ReadVersionText(TransferSink& t);

// One gamma set's tables split and uploaded, colour by colour.
bool UploadSet(TransferSink& t, Quillon& q, const gamma::SetUpload& set);

// A demo mode switched on for the whole wall: its writes, the gamma sets it
// needs, the ApplyChanges strobe, the settling.
bool SwitchMode(TransferSink& t, Quillon& q, const Quillon::ModeRecord& mode,
                std::span<const gamma::SetUpload* const> sets);

}  // namespace quillon
