#pragma once
// What Lumitrim's operations ask of the hardware, each found by running the
// operation's own procedure without a bus: the budget a host states for a
// job and measures its progress against. Every cabinet is taken to answer.
//
// The figures give the fixed waits, the bridge calls and the bytes they put
// on the bus; formats::BusMs turns the last two into the bus's own time at a
// bridge's timing. The Waits queries are the figures' waits alone, in ms.

#include "formats/BusTime.h"
#include "lumitrim/LumitrimPort.h"

namespace lumitrim {

using formats::HardwareFigures;

// Lumitrim: the cabinet's gains stored into all its gain pages, then applied.
LUMITRIM_EXPORT HardwareFigures CabinetCorrectionFigures();
LUMITRIM_EXPORT long long CabinetCorrectionWaits();
// LumitrimPreview: the gains shown in the live matrix.
LUMITRIM_EXPORT HardwareFigures CabinetPreviewFigures();
// ModuleCorrection: the module's page and the page after it, each stored.
LUMITRIM_EXPORT HardwareFigures ModuleCorrectionFigures();
LUMITRIM_EXPORT long long ModuleCorrectionWaits();
// ReadModuleGain.
LUMITRIM_EXPORT HardwareFigures ModuleGainReadFigures();
// One gain page stored.
LUMITRIM_EXPORT long long GainPageWriteWaits();
// DisplayChangesCC off, then on.
LUMITRIM_EXPORT HardwareFigures ApplyChangesPulseFigures();
LUMITRIM_EXPORT long long ApplyChangesPulseWaits();
// One register read or write at a cabinet (CabinetRegisters.h,
// SendCabinetData), as a host's check that a cabinet answers makes it.
LUMITRIM_EXPORT HardwareFigures RegisterReadFigures();
LUMITRIM_EXPORT HardwareFigures RegisterWriteFigures();
// ReadCabinetFlashdata: every gain page of cabinets 0 .. 95 read.
LUMITRIM_EXPORT HardwareFigures FlashBackupFigures();
// WriteCabinetFlashData: every gain page of cabinets 0 .. 95, each cabinet applied.
LUMITRIM_EXPORT HardwareFigures FlashRestoreFigures();
LUMITRIM_EXPORT long long FlashRestoreWaits();
// WriteCabinetSN and ReadCabinetSN.
LUMITRIM_EXPORT HardwareFigures SerialNumberWriteFigures();
LUMITRIM_EXPORT long long SerialNumberWriteWaits();
LUMITRIM_EXPORT HardwareFigures SerialNumberReadFigures();
LUMITRIM_EXPORT long long SerialNumberReadWaits();
// WriteCabinetPC and ReadCabinetPC.
LUMITRIM_EXPORT HardwareFigures PcRecordWriteFigures();
LUMITRIM_EXPORT long long PcRecordWriteWaits();
LUMITRIM_EXPORT HardwareFigures PcRecordReadFigures();
LUMITRIM_EXPORT long long PcRecordReadWaits();

}  // namespace lumitrim
