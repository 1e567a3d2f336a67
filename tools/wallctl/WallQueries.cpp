/*
 * Answers questions about the wall by reading registers and the EEPROM. The cabinet queries all
 * rest on ReadCabinetRegister, which works on a copy of the port, so a scan does not disturb the
 * caller's addressing. The version query reads the EEPROM through the controller object instead.
 */
#include "tools/wallctl/WallQueries.h"

#include <algorithm>

#include "lumitrim/CabinetAccess.h"
#include "platform/Clock.h"
#include "quillon/ImageFormat.h"
#include "quillon/QuillonRegisters.h"
#include "tools/wallctl/Job.h"

namespace wallctl {
namespace {

namespace version = quillon::image::version;

// The version record up to the end of the longest text.
constexpr int kVersionTextRead = version::TextOffset + version::MaxLength;

}  // namespace

int ReadCabinetRegister(const LumitrimPort& port, int cabinetId, int reg) {
  LumitrimPort probe;
  // Only the copy is readdressed; a write the caller makes next still goes to the cabinet it had
  // chosen.
  probe = port;
  probe.cabinetId = cabinetId;
  probe.CabinetSlaveAddressSet();
  return lumitrim::ReadRegister(probe, reg);
}

bool CabinetAnswers(const LumitrimPort& port, int cabinetId) {
  return ReadCabinetRegister(port, cabinetId, port.EnableStatus) != 0;
}

void RequireCabinet(const LumitrimPort& port, int cabinetId) {
  if (cabinetId != kAllCabinets && !CabinetAnswers(port, cabinetId)) {
    throw JobError(ExitCode::NoConnection, "cabinet " + std::to_string(cabinetId) + " does not answer at its address");
  }
}

formats::ModuleGains ReadModule(LumitrimPort& port, int cabinetId, int module) {
  return formats::UnpackModuleGains(port.ReadModuleGain(cabinetId, module, 0));
}

// The IDs come out in ascending order; a count of 0 gives an empty list without a read.
std::vector<int> AnsweringCabinets(const LumitrimPort& port, int count) {
  std::vector<int> ids;
  for (int id = 0; id < count; ++id) {
    if (CabinetAnswers(port, id)) ids.push_back(id);
  }
  return ids;
}

std::optional<std::string> ReadVersionRecord(Quillon& quillon) {
  if (!quillon.CheckVersion()) return std::nullopt;
  // CheckVersion keeps no text: one more read fetches it, with the EEPROM's
  // pause after the transfer like every other.
  int record[kVersionTextRead] = {};
  quillon.ReadMultiData_EP(version::kFixedOffset, record, kVersionTextRead);
  platform::Wait(quillon::wait::Eeprom);
  const int* text = record + version::TextOffset;
  // Each int is narrowed to one character. The stored length is capped at MaxLength, so the copy
  // cannot run past the entries that were read.
  return std::string(text, text + std::min(record[version::Length.offset], version::MaxLength));
}

}  // namespace wallctl
