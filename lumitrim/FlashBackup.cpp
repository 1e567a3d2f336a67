// Flash backup and restore: the module gains of every cabinet of the wall to
// the backup file and back.
//
// Data-loss note: the restore rewrites the gain pages of all 96 cabinets
// without asking. It therefore reads and checks the whole file first; a file
// that is short, holds a line of another form or a gain outside 0..127 is
// refused before anything goes to the wall.
#include "formats/BackupFile.h"
#include "lumitrim/CabinetAccess.h"
#include "lumitrim/GainPage.h"
#include "lumitrim/LumitrimPort.h"
#include "lumitrim/Procedures.h"
#include "lumitrim/RegisterMap.h"
#include "platform/Files.h"
#include "transport/BusMap.h"

using namespace lumitrim;
namespace backup = formats::backup;

namespace {

// Backup and restore address one cabinet at a time by slave address and
// leave cabinetId alone.
void AddressBackupCabinet(LumitrimPort& port, int cabinet) {
  port.slaveAddress = transport::SlaveOfCabinet(cabinet);
  port.busAddress = transport::BusAddressOfSlave(port.slaveAddress);
}

// Every gain page of the cabinet, in page order.
PagePlan WholeCabinetPlan(const CabinetModuleGains& gains, int cabinet) {
  static_assert(kModulesPerGainPage * kGainPageCount == formats::kModulesPerCabinet);
  PagePlan plan;
  for (int k = 0; k < kGainPageCount; ++k) {
    const int page = GainPageOfPair(k);
    plan.push_back({cabinet, page, PageWords(gains, page)});
  }
  return plan;
}

}  // namespace

void lumitrim::RestoreWallGains(const Transfers& t, std::span<const CabinetModuleGains> wall) {
  for (int cabinet = 0; cabinet < static_cast<int>(wall.size()); ++cabinet) {
    AddressBackupCabinet(t.port, cabinet);
    WriteCabinetPages(t, WholeCabinetPlan(wall[static_cast<size_t>(cabinet)], cabinet), cabinet);
  }
}

int LumitrimPort::ReadCabinetFlashdata() {
  HardwareSink hardware;
  platform::CreateFolder(backup::FolderPath());
  const bool written = backup::Write(backup::FilePath(), [this, &hardware](int cabinet) {
    AddressBackupCabinet(*this, cabinet);
    return ReadCabinetGains({*this, hardware});
  });
  return written ? doneCode : failCode;
}

int LumitrimPort::WriteCabinetFlashData() {
  backup::WallGains wall{};
  if (backup::Read(backup::FilePath(), wall)) return failCode;
  HardwareSink hardware;
  RestoreWallGains({*this, hardware}, wall);
  return doneCode;
}
