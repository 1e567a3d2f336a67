#pragma once
// Questions several jobs ask the wall, through the libraries.

#include <optional>
#include <string>
#include <vector>

#include "formats/BusTime.h"
#include "formats/PackedValues.h"
#include "lumitrim/LumitrimPort.h"

namespace wallctl {

using formats::HardwareFigures;

// Whether a cabinet answers at its own address: its EnableStatus reads set.
bool CabinetAnswers(const LumitrimPort& port, int cabinetId);

// A single cabinet that does not answer would take writes without a trace
// and read as zeros: JobError (NoConnection). All cabinets at once are not
// checked, since the shared address answers for whichever cabinets are there.
void RequireCabinet(const LumitrimPort& port, int cabinetId);

// The check that RequireCabinet makes: one register read, none for all
// cabinets.
HardwareFigures AnswerCheckFigures(int cabinetId);

// A module's stored gains.
formats::ModuleGains ReadModule(LumitrimPort& port, int cabinetId, int module);

// The wall is cabinets 0 .. N - 1 with N the highest answering ID + 1,
// within the backup's cabinets; JobError (NoConnection) when none answers.
int WallCabinets(const LumitrimPort& port);

// The flash page on which this wall's cabinets keep their serial numbers;
// the controller itself does not fix it, so the record jobs' --page chooses
// others.
constexpr int kSerialPage = 24;

// A cabinet's serial number as its record on `page` reads, made printable;
// `erased` for a page that holds none.
struct SerialNumber {
  std::string text;
  bool erased = false;
};
SerialNumber ReadSerialNumber(LumitrimPort& port, int cabinetId, int page);

// IDs 0 .. count - 1 of the cabinets that answer.
std::vector<int> AnsweringCabinets(const LumitrimPort& port, int count);
// Its register reads.
HardwareFigures AnswersFigures(int count);

}  // namespace wallctl
