#pragma once
// Watches the platform clock's waits: sums them for the job's report and,
// on a terminal, draws a progress bar with the elapsed and remaining time of
// a long operation against the waits it is known to make.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace wallctl {

class WaitWatch {
 public:
  // draw: a bar may be drawn on standard error (a terminal, not --quiet).
  explicit WaitWatch(bool draw);
  ~WaitWatch();
  WaitWatch(const WaitWatch&) = delete;
  WaitWatch& operator=(const WaitWatch&) = delete;

  // Sum of the waits started so far, in ms.
  long long total() const;

  // Shows a bar for an operation whose waits add up to about expectedMs, or
  // with `onClock` one that takes about expectedMs on the clock (a schedule
  // whose bus time is most of it); operations of a second or less get none.
  void startBar(const std::string& label, long long expectedMs, bool onClock = false);
  void endBar();

 private:
  static void Observe(int milliseconds, void* self);
  void observe(int milliseconds);
  long long doneLocked() const;
  long long percentLocked() const;
  void drawLocked();
  void tick();

  const bool draw_;
  int handle_ = -1;
  mutable std::mutex mutex_;
  long long total_ = 0;
  long long currentStart_ = 0;
  int currentLength_ = 0;

  bool barOn_ = false;
  std::string label_;
  long long expected_ = 0;
  bool onClock_ = false;
  long long barWaitBase_ = 0;
  long long barTimeBase_ = 0;
  std::chrono::steady_clock::time_point lastDraw_{};
  size_t drawnWidth_ = 0;
  long long drawnPercent_ = -1;

  std::thread ticker_;
  std::condition_variable tickerWake_;
  bool tickerStop_ = false;
};

// A bar for the length of one operation.
class ProgressScope {
 public:
  ProgressScope(WaitWatch& watch, const std::string& label, long long expectedMs, bool onClock = false)
      : watch_(watch) {
    watch_.startBar(label, expectedMs, onClock);
  }
  ~ProgressScope() { watch_.endBar(); }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

 private:
  WaitWatch& watch_;
};

}  // namespace wallctl
