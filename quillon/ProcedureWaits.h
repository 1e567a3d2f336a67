#pragma once
// The fixed waits, in ms, that Quillon's operations make on the hardware,
// each found by running the operation's own procedure without a bus, with a
// controller that passes every check on the first attempt: the budget a host
// states for a job and measures its progress against. Operations that verify
// and retry (gamma uploads) may wait longer on a real wall.

#include "quillon/Quillon.h"

namespace quillon {

// ReadEEPROM: every block read.
QUILLON_EXPORT long long EepromReadWaits();
// WriteEEPROM: every block written and read back; one block of it.
QUILLON_EXPORT long long EepromWriteWaits();
QUILLON_EXPORT long long EepromBlockWriteWaits();
// ReadVersionRecord (VersionRecord.h) of a valid record: the check, then the text.
QUILLON_EXPORT long long VersionRecordWaits();
// OnDgamRGB0File and the other set uploads: one gamma set.
QUILLON_EXPORT long long GammaSetWaits();
// DemoMode once the image is read: the switch with `gammaSets` (0 .. 3) sets loaded.
QUILLON_EXPORT long long DemoModeWaits(int gammaSets);

}  // namespace quillon
