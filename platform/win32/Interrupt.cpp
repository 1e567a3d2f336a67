#include "platform/Interrupt.h"

#include <windows.h>

#include <atomic>

namespace platform {
namespace {

std::atomic<int> received{0};

StopSignal SignalOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return StopSignal::Interrupt;
    case CTRL_CLOSE_EVENT:
      return StopSignal::Hangup;
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      return StopSignal::Terminate;
    default:
      return StopSignal::None;
  }
}

// Runs on a thread of its own that Windows starts; true keeps the process.
// After a close, logoff or shutdown Windows ends the process as soon as
// this returns, so it returns only when the process ends or the system's
// grace period is over: the run meanwhile stops at its own point.
BOOL WINAPI OnConsoleControl(DWORD event) {
  const StopSignal signal = SignalOf(event);
  if (signal == StopSignal::None) return FALSE;
  int none = 0;
  received.compare_exchange_strong(none, static_cast<int>(signal));
  if (signal != StopSignal::Interrupt) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

void CatchInterrupt() { SetConsoleCtrlHandler(OnConsoleControl, TRUE); }

bool Interrupted() { return received != 0; }

StopSignal InterruptSignal() { return static_cast<StopSignal>(received.load()); }

}  // namespace platform
