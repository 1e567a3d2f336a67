// Opens the installed simulated wall through both ports, and reads the
// wall's gains and the operations' waits through the installed headers.
#include <cstdio>
#include <memory>

#include "lumitrim/LumitrimPort.h"
#include "lumitrim/PagePlan.h"
#include "lumitrim/ProcedureWaits.h"
#include "quillon/ProcedureWaits.h"
#include "quillon/Quillon.h"
#include "quillon/VersionRecord.h"

int main() {
  LumitrimPort port;
  if (!port.isCabinetConnectionOpen()) return 1;
  auto modes = std::make_unique<Quillon>();
  if (!modes->CheckEn()) return 1;
  const lumitrim::WallModuleGains wall = lumitrim::ReadWallGains(port, 2);
  if (!lumitrim::PagesThatDiffer(wall, wall).empty()) return 1;
  std::printf("package host: bridge %d open, screen answers; a cabinet correction waits %lld ms, an EEPROM read %lld ms\n",
              port.deviceIndex, lumitrim::CabinetCorrectionWaits(), quillon::EepromReadWaits());
  return 0;
}
