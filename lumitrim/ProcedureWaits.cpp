// Each query runs its operation's procedure against a wait tally, on a port
// of its own, so that the figures are the procedure's and nothing else's.
#include "lumitrim/ProcedureWaits.h"

#include <vector>

#include "formats/BackupFile.h"
#include "lumitrim/GainPage.h"
#include "lumitrim/Procedures.h"
#include "lumitrim/RegisterMap.h"

namespace lumitrim {
namespace {

// Any cabinet, page and values: the figures do not depend on them.
constexpr int kCabinet = 0;
constexpr int kModule = 0;
constexpr int kRecordPage = 0;
constexpr int kRegister = 0;

template <class Procedure>
HardwareFigures FiguresOf(Procedure procedure) {
  LumitrimPort port;
  WaitTally tally;
  procedure(Transfers{port, tally});
  return tally.figures();
}

}  // namespace

HardwareFigures CabinetCorrectionFigures() {
  return FiguresOf([](const Transfers& t) { StoreCabinetGains(t, kCabinet, 0, 0, 0); });
}

long long CabinetCorrectionWaits() { return CabinetCorrectionFigures().waitMs; }

HardwareFigures CabinetPreviewFigures() {
  return FiguresOf([](const Transfers& t) { PreviewCabinetGains(t, kCabinet, 0, 0, 0); });
}

HardwareFigures ModuleCorrectionFigures() {
  return FiguresOf([](const Transfers& t) { StoreModuleGains(t, kCabinet, kModule, 0, 0, 0); });
}

long long ModuleCorrectionWaits() { return ModuleCorrectionFigures().waitMs; }

HardwareFigures ModuleGainReadFigures() {
  return FiguresOf([](const Transfers& t) { ReadModulePage(t, kCabinet, kModule); });
}

long long GainPageWriteWaits() {
  return FiguresOf([](const Transfers& t) { WriteGainPage(t, GainPageOfPair(0), {}); }).waitMs;
}

HardwareFigures ApplyChangesPulseFigures() {
  return FiguresOf([](const Transfers& t) { PulseApplyChanges(t); });
}

long long ApplyChangesPulseWaits() { return ApplyChangesPulseFigures().waitMs; }

HardwareFigures RegisterReadFigures() {
  return FiguresOf([](const Transfers& t) { t.Read(kRegister); });
}

HardwareFigures RegisterWriteFigures() {
  return FiguresOf([](const Transfers& t) { t.Write(kRegister, 0); });
}

HardwareFigures FlashBackupFigures() {
  return FiguresOf([](const Transfers& t) {
    for (int cabinet = 0; cabinet < formats::backup::kCabinets; ++cabinet) ReadCabinetGains(t);
  });
}

HardwareFigures FlashRestoreFigures() {
  return FiguresOf([](const Transfers& t) {
    const std::vector<CabinetModuleGains> wall(formats::backup::kCabinets);
    RestoreWallGains(t, wall);
  });
}

long long FlashRestoreWaits() { return FlashRestoreFigures().waitMs; }

HardwareFigures SerialNumberWriteFigures() {
  return FiguresOf([](const Transfers& t) {
    const char sn[record::SerialLength] = {};
    WriteSerialRecord(t, kCabinet, kRecordPage, sn);
  });
}

long long SerialNumberWriteWaits() { return SerialNumberWriteFigures().waitMs; }

HardwareFigures SerialNumberReadFigures() {
  return FiguresOf([](const Transfers& t) {
    char sn[record::SerialLength];
    ReadSerialRecord(t, kCabinet, kRecordPage, sn);
  });
}

long long SerialNumberReadWaits() { return SerialNumberReadFigures().waitMs; }

HardwareFigures PcRecordWriteFigures() {
  return FiguresOf([](const Transfers& t) { WritePcRecord(t, kCabinet, kRecordPage, {}); });
}

long long PcRecordWriteWaits() { return PcRecordWriteFigures().waitMs; }

HardwareFigures PcRecordReadFigures() {
  return FiguresOf([](const Transfers& t) {
    char pc[record::PcTextLength];
    ReadPcText(t, kCabinet, kRecordPage, pc);
  });
}

long long PcRecordReadWaits() { return PcRecordReadFigures().waitMs; }

}  // namespace lumitrim
