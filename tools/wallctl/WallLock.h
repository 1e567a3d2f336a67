#pragma once
// One run at a time on a wall: a run holds the lock beside the simulated
// wall's state file from before it loads the state until after it saves it,
// so that two runs never both rewrite the file from what each loaded.

#include "platform/FileLock.h"
#include "tools/wallctl/Job.h"

namespace wallctl {

// Takes the wall's lock. When another run holds it: says so on standard
// error and waits, or with --no-wait refuses (JobError, NoConnection).
// JobError (Failed) when the lock file cannot be made.
platform::FileLock HoldWall(const Options& options);

}  // namespace wallctl
