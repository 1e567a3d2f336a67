#pragma once
// The fixed waits, in ms, that Lumitrim's operations make on the hardware,
// each found by running the operation's own procedure without a bus: the
// budget a host states for a job and measures its progress against. Every
// cabinet is taken to answer.

#include "lumitrim/LumitrimPort.h"

namespace lumitrim {

// Lumitrim: the cabinet's gains stored into all its gain pages, then applied.
LUMITRIM_EXPORT long long CabinetCorrectionWaits();
// ModuleCorrection: the module's page and the page after it, each stored.
LUMITRIM_EXPORT long long ModuleCorrectionWaits();
// One gain page stored.
LUMITRIM_EXPORT long long GainPageWriteWaits();
// DisplayChangesCC off, then on.
LUMITRIM_EXPORT long long ApplyChangesPulseWaits();
// WriteCabinetFlashData: every gain page of cabinets 0 .. 95, each cabinet applied.
LUMITRIM_EXPORT long long FlashRestoreWaits();
// WriteCabinetSN and ReadCabinetSN.
LUMITRIM_EXPORT long long SerialNumberWriteWaits();
LUMITRIM_EXPORT long long SerialNumberReadWaits();
// WriteCabinetPC and ReadCabinetPC.
LUMITRIM_EXPORT long long PcRecordWriteWaits();
LUMITRIM_EXPORT long long PcRecordReadWaits();

}  // namespace lumitrim
