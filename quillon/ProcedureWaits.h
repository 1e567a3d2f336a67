#pragma once
// What Quillon's operations ask of the hardware, each found by running the
// operation's own procedure without a bus, with a controller that passes
// every check on the first attempt: the budget a host states for a job and
// measures its progress against. Operations that verify and retry (gamma
// uploads) may take longer on a real wall.
//
// The figures give the fixed waits, the bridge calls and the bytes they put
// on the bus; formats::BusMs turns the last two into the bus's own time at a
// bridge's timing. The Waits queries are the figures' waits alone, in ms.

#include "formats/BusTime.h"
#include "quillon/Quillon.h"

namespace quillon {

using formats::HardwareFigures;

// CheckEn.
QUILLON_EXPORT HardwareFigures ScreenCheckFigures();
// ReadEEPROM: every block read.
QUILLON_EXPORT HardwareFigures EepromReadFigures();
QUILLON_EXPORT long long EepromReadWaits();
// WriteEEPROM: every block written and read back; one block of it.
QUILLON_EXPORT HardwareFigures EepromWriteFigures();
QUILLON_EXPORT long long EepromWriteWaits();
QUILLON_EXPORT long long EepromBlockWriteWaits();
// ReadVersionRecord (VersionRecord.h) of a valid record with a short text:
// the check, then the text.
QUILLON_EXPORT HardwareFigures VersionRecordFigures();
QUILLON_EXPORT long long VersionRecordWaits();
// OnDgamRGB0File and the other set uploads: one gamma set.
QUILLON_EXPORT HardwareFigures GammaSetFigures();
QUILLON_EXPORT long long GammaSetWaits();
// DemoMode: the screen's check, then, once the image is read, the switch
// with `gammaSets` (0 .. 3) sets loaded and the mode's `modeWrites` (0 ..
// 255) register writes; outside those ranges the nearest count.
QUILLON_EXPORT HardwareFigures DemoModeFigures(int gammaSets, int modeWrites);
QUILLON_EXPORT long long DemoModeWaits(int gammaSets);

}  // namespace quillon
