/*
 * Sums the waits reported by the platform clock and draws a text bar for one long operation on
 * standard error. Waits arrive through Observe, which adds to the running total and may redraw the
 * bar. In real time a ticker thread also redraws it during a long wait; on virtual time there is
 * no such thread. One mutex guards the shared counters, and the methods ending in Locked expect
 * the caller to hold it.
 */
#include "tools/wallctl/Progress.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "platform/Clock.h"

namespace wallctl {
namespace {

constexpr long long kBarThresholdMs = 1000;
constexpr int kBarCells = 30;
// How often a bar is redrawn: while waits come one after another, and while
// one long real wait runs.
constexpr auto kRedrawInterval = std::chrono::milliseconds(100);
constexpr auto kTickInterval = std::chrono::milliseconds(250);

// Rounds down to whole seconds and never turns minutes into hours: 3725000 ms gives "62:05".
std::string Clock(long long milliseconds) {
  const long long seconds = std::max(0LL, milliseconds) / 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%lld:%02lld", seconds / 60, seconds % 60);
  return text;
}

}  // namespace

WaitWatch::WaitWatch(bool draw) : draw_(draw) {
  handle_ = platform::AddWaitObserver(&WaitWatch::Observe, this);
}

WaitWatch::~WaitWatch() {
  endBar();
  platform::RemoveWaitObserver(handle_);
}

long long WaitWatch::total() const {
  std::lock_guard lock(mutex_);
  return total_;
}

void WaitWatch::Observe(int milliseconds, void* self) { static_cast<WaitWatch*>(self)->observe(milliseconds); }

void WaitWatch::observe(int milliseconds) {
  std::lock_guard lock(mutex_);
  total_ += milliseconds;
  currentStart_ = platform::Now();
  currentLength_ = milliseconds;
  if (barOn_ && (percentLocked() != drawnPercent_ || std::chrono::steady_clock::now() - lastDraw_ >= kRedrawInterval)) {
    drawLocked();
  }
}

// Waits done since the bar started, the running one counted as far as it
// got; or the time since it started.
long long WaitWatch::doneLocked() const {
  if (onClock_) return platform::Now() - barTimeBase_;
  const long long running = std::clamp<long long>(platform::Now() - currentStart_, 0, currentLength_);
  return total_ - currentLength_ + running - barWaitBase_;
}

void WaitWatch::startBar(const std::string& label, long long expectedMs, bool onClock) {
  if (!draw_ || expectedMs <= kBarThresholdMs) return;
  std::lock_guard lock(mutex_);
  barOn_ = true;
  label_ = label;
  expected_ = expectedMs;
  onClock_ = onClock;
  barWaitBase_ = total_;
  // Drops the previous wait, so the count starts at exactly 0.
  currentLength_ = 0;
  barTimeBase_ = platform::Now();
  drawLocked();
  if (!platform::IsVirtualTime()) {
    tickerStop_ = false;
    ticker_ = std::thread([this] { tick(); });
  }
}

void WaitWatch::endBar() {
  {
    std::lock_guard lock(mutex_);
    if (!barOn_) return;
    drawLocked();
    barOn_ = false;
    tickerStop_ = true;
  }
  // The mutex is released before the join because tick() needs it to see the stop flag and leave.
  tickerWake_.notify_all();
  if (ticker_.joinable()) ticker_.join();
  std::cerr << '\r' << std::string(drawnWidth_, ' ') << '\r' << std::flush;
  drawnWidth_ = 0;
}

long long WaitWatch::percentLocked() const {
  const long long done = doneLocked();
  const long long expected = std::max(expected_, done);
  return expected > 0 ? done * 100 / expected : 100;
}

void WaitWatch::drawLocked() {
  const long long done = doneLocked();
  // An overrun stretches the expectation, so the bar stays at 100% instead of outgrowing its
  // cells.
  const long long expected = std::max(expected_, done);
  const long long cells = expected > 0 ? done * kBarCells / expected : kBarCells;
  std::string line = "  " + label_ + " [" + std::string(static_cast<size_t>(cells), '#') +
                     std::string(static_cast<size_t>(kBarCells - cells), '-') + "] ";
  char percent[8];
  drawnPercent_ = percentLocked();
  std::snprintf(percent, sizeof percent, "%3lld%%", drawnPercent_);
  line += percent;
  // The added 999 rounds the remaining time up: 1 ms left shows 0:01, none left 0:00.
  line += "  elapsed " + Clock(platform::Now() - barTimeBase_) + "  remaining " + Clock(expected - done + 999);
  const size_t width = line.size();
  if (line.size() < drawnWidth_) line += std::string(drawnWidth_ - line.size(), ' ');
  drawnWidth_ = std::max(drawnWidth_, width);
  std::cerr << '\r' << line << std::flush;
  lastDraw_ = std::chrono::steady_clock::now();
}

void WaitWatch::tick() {
  std::unique_lock lock(mutex_);
  while (!tickerStop_) {
    // The wait releases the mutex, so observe() can run between redraws.
    tickerWake_.wait_for(lock, kTickInterval);
    if (!tickerStop_) drawLocked();
  }
}

}  // namespace wallctl
