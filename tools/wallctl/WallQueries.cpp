/*
 * Answers questions about the wall by reading through the port. CabinetAnswers is the base test:
 * RequireCabinet turns its no into a JobError, and AnsweringCabinets repeats it per ID for
 * WallCabinets to size the wall. The figures functions state the cost of those register reads
 * without making them.
 */
#include "tools/wallctl/WallQueries.h"

#include <algorithm>

#include "formats/BackupFile.h"
#include "lumitrim/CabinetRegisters.h"
#include "lumitrim/ProcedureWaits.h"
#include "lumitrim/RecordFormat.h"
#include "tools/wallctl/Job.h"
#include "tools/wallctl/Report.h"

namespace wallctl {
namespace {

// What each byte of an erased flash page reads.
constexpr unsigned char kErasedByte = 0xFF;

}  // namespace

SerialNumber ReadSerialNumber(LumitrimPort& port, int cabinetId, int page) {
  char bytes[lumitrim::record::SerialLength] = {};
  port.ReadCabinetSN(cabinetId, page, bytes);
  const std::string text = FieldText(bytes, sizeof bytes);
  // all_of holds for an empty range, so empty text must be excluded or it would count as erased.
  const bool erased = !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) == kErasedByte;
  });
  return {Printable(text), erased};
}

bool CabinetAnswers(const LumitrimPort& port, int cabinetId) {
  return lumitrim::ReadCabinetRegister(port, cabinetId, port.EnableStatus) != 0;
}

void RequireCabinet(const LumitrimPort& port, int cabinetId) {
  if (cabinetId != kAllCabinets && !CabinetAnswers(port, cabinetId)) {
    throw JobError(ExitCode::NoConnection, "cabinet " + std::to_string(cabinetId) + " does not answer at its address");
  }
}

HardwareFigures AnswerCheckFigures(int cabinetId) {
  return cabinetId == kAllCabinets ? HardwareFigures{} : lumitrim::RegisterReadFigures();
}

formats::ModuleGains ReadModule(LumitrimPort& port, int cabinetId, int module) {
  return formats::UnpackModuleGains(port.ReadModuleGain(cabinetId, module, 0));
}

int WallCabinets(const LumitrimPort& port) {
  const std::vector<int> answering = AnsweringCabinets(port, formats::backup::kCabinets);
  if (answering.empty()) throw JobError(ExitCode::NoConnection, "no cabinet answers at its address");
  // IDs come in ascending order, so the last is the highest. Gaps count as part of the wall:
  // answers from 0, 1 and 5 give 6.
  return answering.back() + 1;
}

std::vector<int> AnsweringCabinets(const LumitrimPort& port, int count) {
  std::vector<int> ids;
  for (int id = 0; id < count; ++id) {
    if (CabinetAnswers(port, id)) ids.push_back(id);
  }
  return ids;
}

// Silent cabinets cost a read too, so this scales with the IDs asked.
HardwareFigures AnswersFigures(int count) { return count * lumitrim::RegisterReadFigures(); }

}  // namespace wallctl
