#include "tools/wallctl/WallQueries.h"

#include "lumitrim/CabinetAccess.h"
#include "tools/wallctl/Job.h"

namespace wallctl {
int ReadCabinetRegister(const LumitrimPort& port, int cabinetId, int reg) {
  LumitrimPort probe;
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

std::vector<int> AnsweringCabinets(const LumitrimPort& port, int count) {
  std::vector<int> ids;
  for (int id = 0; id < count; ++id) {
    if (CabinetAnswers(port, id)) ids.push_back(id);
  }
  return ids;
}

}  // namespace wallctl
