// Each query runs its operation's procedure against a wait tally, on a port
// of its own, so that the waits are the procedure's and nothing else's.
#include "lumitrim/ProcedureWaits.h"

#include <vector>

#include "formats/BackupFile.h"
#include "lumitrim/GainPage.h"
#include "lumitrim/Procedures.h"
#include "lumitrim/RegisterMap.h"

namespace lumitrim {
namespace {

// Any cabinet, page and values: the waits do not depend on them.
constexpr int kCabinet = 0;
constexpr int kModule = 0;
constexpr int kRecordPage = 0;

template <class Procedure>
long long WaitsOf(Procedure procedure) {
  LumitrimPort port;
  WaitTally tally;
  procedure(Transfers{port, tally});
  return tally.total();
}

}  // namespace

long long CabinetCorrectionWaits() {
  return WaitsOf([](const Transfers& t) { StoreCabinetGains(t, kCabinet, 0, 0, 0); });
}

long long ModuleCorrectionWaits() {
  return WaitsOf([](const Transfers& t) { StoreModuleGains(t, kCabinet, kModule, 0, 0, 0); });
}

long long GainPageWriteWaits() {
  return WaitsOf([](const Transfers& t) { WriteGainPage(t, GainPageOfPair(0), {}); });
}

long long ApplyChangesPulseWaits() {
  return WaitsOf([](const Transfers& t) { PulseApplyChanges(t); });
}

long long FlashRestoreWaits() {
  return WaitsOf([](const Transfers& t) {
    const std::vector<CabinetModuleGains> wall(formats::backup::kCabinets);
    RestoreWallGains(t, wall);
  });
}

long long SerialNumberWriteWaits() {
  return WaitsOf([](const Transfers& t) {
    const char sn[record::SerialLength] = {};
    WriteSerialRecord(t, kCabinet, kRecordPage, sn);
  });
}

long long SerialNumberReadWaits() {
  return WaitsOf([](const Transfers& t) {
    char sn[record::SerialLength];
    ReadSerialRecord(t, kCabinet, kRecordPage, sn);
  });
}

long long PcRecordWriteWaits() {
  return WaitsOf([](const Transfers& t) { WritePcRecord(t, kCabinet, kRecordPage, {}); });
}

long long PcRecordReadWaits() {
  return WaitsOf([](const Transfers& t) {
    char pc[record::PcTextLength];
    ReadPcText(t, kCabinet, kRecordPage, pc);
  });
}

}  // namespace lumitrim
