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

}  // namespace

int LumitrimPort::ReadCabinetFlashdata() {
  platform::CreateFolder(backup::FolderPath());
  const bool written = backup::Write(backup::FilePath(), [this](int cabinet) {
    AddressBackupCabinet(*this, cabinet);
    return ReadCabinetGains(*this);
  });
  return written ? doneCode : failCode;
}

int LumitrimPort::WriteCabinetFlashData() {
  static_assert(kModulesPerGainPage * kGainPageCount == formats::kModulesPerCabinet);
  backup::WallGains wall{};
  if (backup::Read(backup::FilePath(), wall)) return failCode;
  for (int cabinet = 0; cabinet < backup::kCabinets; ++cabinet) {
    AddressBackupCabinet(*this, cabinet);
    for (int k = 0; k < kGainPageCount; ++k) {
      const int page = GainPageOfPair(k);
      WriteGainPage(*this, page, PageWords(wall[static_cast<size_t>(cabinet)], page));
    }
    // Makes the cabinet show the pages just stored.
    PulseApplyChanges(*this);
  }
  return doneCode;
}
