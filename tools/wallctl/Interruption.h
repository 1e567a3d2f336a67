#pragma once
// Ctrl-C, SIGTERM or SIGHUP (on Windows the console closed too) during a
// job on the wall. The libraries' operations cannot be cut
// short from outside, but every one of them paces the wall with waits: the
// run stops at the start of the next wait, after sleeping the time the last
// transfer needs, so the wall is never left mid-transfer. What reached the
// wall stays there; the run says what has been written and what not.

#include <functional>
#include <string>

#include "tools/wallctl/JobTable.h"
#include "tools/wallctl/Session.h"

namespace wallctl {

class InterruptWatch {
 public:
  // `stop` is called once, at the wait where the request is first seen,
  // with what the job had done by then; it must end the process. A job that
  // stops itself (Session::stopsItself) is left to do so.
  InterruptWatch(const JobRow& row, long long budgetMs, const Session& session,
                 std::function<void(const std::string& howFar)> stop);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

 private:
  static void Observe(int milliseconds, void* self);

  const JobRow& row_;
  long long budget_;
  const Session& session_;
  std::function<void(const std::string&)> stop_;
  int handle_ = -1;
  long long done_ = 0;  // waits made before the one that is starting, in ms
};

// The exit code of a run stopped by the request: 128 + its signal number,
// as the shells count a process the signal ended.
ExitCode InterruptedExitCode();

// What a job has written to the wall when it stops after `waitsDoneMs` of
// its `budgetMs` of waits.
std::string HowFar(const JobRow& row, long long budgetMs, long long waitsDoneMs);

}  // namespace wallctl
