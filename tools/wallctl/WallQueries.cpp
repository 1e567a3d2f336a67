#include "tools/wallctl/WallQueries.h"

#include <algorithm>

#include "platform/Clock.h"
#include "quillon/ImageFormat.h"
#include "tools/wallctl/HardwareWaits.h"
#include "tools/wallctl/Job.h"
#include "transport/BusMap.h"
#include "transport/CUSB_I2C.h"

namespace wallctl {
namespace {

namespace version = quillon::image::version;

// The version record up to the end of the longest text.
constexpr int kVersionTextRead = version::TextOffset + version::MaxLength;

}  // namespace

int ReadCabinetRegister(int cabinetId, int reg) {
  return CUSB_I2C().ReadWord(reg, transport::SlaveOfCabinet(cabinetId));
}

bool CabinetAnswers(const LumitrimPort& port, int cabinetId) {
  return ReadCabinetRegister(cabinetId, port.EnableStatus) != 0;
}

void RequireCabinet(const LumitrimPort& port, int cabinetId) {
  if (cabinetId != kAllCabinets && !CabinetAnswers(port, cabinetId)) {
    throw JobError(ExitCode::NoConnection, "cabinet " + std::to_string(cabinetId) + " does not answer at its address");
  }
}

void PulseApplyChanges(LumitrimPort& port) {
  port.DisplayChangesCC(false);
  port.DisplayChangesCC(true);
}

ModuleGains ReadModule(LumitrimPort& port, int cabinetId, int module) {
  // Three groups of three decimal digits, each 100 + a gain.
  const int packed = port.ReadModuleGain(cabinetId, module, 0);
  return {packed / 1'000'000 - 100, packed / 1000 % 1000 - 100, packed % 1000 - 100};
}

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
  platform::Wait(waits::kEepromBlock);
  const int* text = record + version::TextOffset;
  return std::string(text, text + std::min(record[version::Length.offset], version::MaxLength));
}

}  // namespace wallctl
