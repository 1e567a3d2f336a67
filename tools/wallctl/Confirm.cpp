/*
 * Lets a job that destroys data go on, or stops it with a JobError before it has begun.
 */
#include "tools/wallctl/Confirm.h"

#include <iostream>

#include "platform/Terminal.h"
#include "tools/wallctl/Job.h"

namespace wallctl {

void Confirm(const std::string& whatIsLost, bool yes) {
  if (yes) return;
  if (!platform::IsTerminal(platform::StandardStream::Input)) {
    throw JobError(ExitCode::NotConfirmed,
                   "refused: this job " + whatIsLost + ", and there is no terminal to ask; run it with --yes");
  }
  // Asked on standard error, which keeps standard output for the job's result.
  std::cerr << "This job " << whatIsLost << ".\nGo on? [y/N] " << std::flush;
  std::string answer;
  std::getline(std::cin, answer);
  // End of input leaves the answer empty, which cancels just as a plain Enter does.
  if (answer != "y" && answer != "Y" && answer != "yes") {
    throw JobError(ExitCode::NotConfirmed, "cancelled: nothing was changed");
  }
}

}  // namespace wallctl
