#pragma once
// Questions several jobs ask the wall.

#include <optional>
#include <string>
#include <vector>

#include "lumitrim/LumitrimPort.h"
#include "quillon/Quillon.h"
#include "tools/wallctl/BackupFile.h"

namespace wallctl {

// Whether a cabinet answers at its own address: its EnableStatus reads set.
bool CabinetAnswers(const LumitrimPort& port, int cabinetId);

// A single cabinet that does not answer would take writes without a trace
// and read as zeros: JobError (NoConnection). All cabinets at once are not
// checked, since the shared address answers for whichever cabinets are there.
void RequireCabinet(const LumitrimPort& port, int cabinetId);

// ApplyChanges 0, then 1 at the port's current address: the cabinets show
// what was just stored.
void PulseApplyChanges(LumitrimPort& port);

// A module's stored gains.
ModuleGains ReadModule(LumitrimPort& port, int cabinetId, int module);

// IDs 0 .. count - 1 of the cabinets that answer.
std::vector<int> AnsweringCabinets(const LumitrimPort& port, int count);

// The version text of the EEPROM's version record, when the record is valid.
std::optional<std::string> ReadVersionRecord(Quillon& quillon);

// A register read at a cabinet's own address.
int ReadCabinetRegister(int cabinetId, int reg);

}  // namespace wallctl
