/*
 * Tells the registered observers of each wait, then either adds it to a virtual counter or really
 * sleeps. The mode and the counter are process-wide atomics; the observer table is a plain array
 * without a lock, so it may change only while no wait runs.
 */
#include "platform/Clock.h"

#include <atomic>
#include <chrono>

namespace platform {
namespace {

struct ObserverSlot {
  WaitObserver observer = nullptr;
  void* context = nullptr;
};

std::atomic<bool> virtualTime{false};
std::atomic<long long> virtualElapsed{0};
ObserverSlot observers[kMaxWaitObservers];

}  // namespace

void Wait(int milliseconds) {
  if (milliseconds <= 0) return;
  for (const ObserverSlot& slot : observers) {
    if (slot.observer != nullptr) slot.observer(milliseconds, slot.context);
  }
  if (virtualTime.load()) {
    virtualElapsed += milliseconds;
    return;
  }
  SleepPrecisely(milliseconds);
}

void SetVirtualTime(bool on) {
  virtualTime = on;
  virtualElapsed = 0;
}

void PassVirtualTime(int milliseconds) {
  if (milliseconds > 0 && virtualTime.load()) virtualElapsed += milliseconds;
}

bool IsVirtualTime() { return virtualTime.load(); }

long long VirtualElapsed() { return virtualElapsed.load(); }

long long Now() {
  // The two modes count from different origins, so times taken on either side of a switch cannot
  // be compared.
  if (virtualTime.load()) return virtualElapsed.load();
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int AddWaitObserver(WaitObserver observer, void* context) {
  for (int i = 0; i < kMaxWaitObservers; ++i) {
    // A null observer marks a free slot. The handle is the slot's index and is given out again
    // after removal.
    if (observers[i].observer == nullptr) {
      observers[i] = {observer, context};
      return i;
    }
  }
  return -1;
}

void RemoveWaitObserver(int handle) {
  // Ignores the -1 that a full table returned.
  if (handle >= 0 && handle < kMaxWaitObservers) observers[handle] = {};
}

}  // namespace platform
