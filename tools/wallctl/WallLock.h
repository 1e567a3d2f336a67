#pragma once
// One run at a time on a wall: a run holds the lock beside the simulated
// wall's state file from before it loads the state until after it saves it,
// so that two runs never both rewrite the file from what each loaded.

#include <string>

#include "platform/FileLock.h"
#include "tools/wallctl/Job.h"

namespace wallctl {

// Takes the wall's lock for the job `jobName`, naming this run (process id,
// job, since when) in the lock file while it holds it. When another run
// holds it: says so on standard error, naming that run, and waits, or with
// --no-wait refuses (JobError, NoConnection). JobError (Failed) when the
// lock file cannot be made.
platform::FileLock HoldWall(const Options& options, const std::string& jobName);

}  // namespace wallctl
