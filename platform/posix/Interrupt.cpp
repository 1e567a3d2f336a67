#include "platform/Interrupt.h"

#include <csignal>
#include <initializer_list>

namespace platform {
namespace {

static_assert(static_cast<int>(StopSignal::Hangup) == SIGHUP && static_cast<int>(StopSignal::Interrupt) == SIGINT &&
              static_cast<int>(StopSignal::Terminate) == SIGTERM);

volatile std::sig_atomic_t received = 0;

extern "C" void OnStopSignal(int signal) {
  if (received == 0) received = signal;
}

}  // namespace

void CatchInterrupt() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Calls under way go on; the host looks at the flag between them.
  action.sa_flags = SA_RESTART;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool Interrupted() { return received != 0; }

StopSignal InterruptSignal() { return static_cast<StopSignal>(received); }

}  // namespace platform
