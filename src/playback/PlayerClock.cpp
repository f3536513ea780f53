/*
 * A steady clock records the steady-clock moment and the song time at start. The current time is
 * that base plus the whole milliseconds elapsed since. Waits sleep in kStep slices until the
 * moment is due or wake is set.
 */
#include "playback/PlayerClock.h"

#include <algorithm>
#include <thread>

namespace davuvi {

void SteadyPlayerClock::start(std::int64_t songMs) {
  started_ = std::chrono::steady_clock::now();
  baseMs_ = songMs;
}

std::int64_t SteadyPlayerClock::nowMs() const {
  const auto elapsed = std::chrono::steady_clock::now() - started_;
  return baseMs_ + std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

void SteadyPlayerClock::waitUntil(std::int64_t songMs, const std::atomic<bool>& wake) {
  // The due moment is measured from the start point, so late wake-ups add no drift.
  const auto due = started_ + std::chrono::milliseconds(songMs - baseMs_);
  while (!wake.load(std::memory_order_relaxed)) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= due) return;
    // Each sleep is at most kStep, so wake is checked at least every millisecond.
    std::this_thread::sleep_until(std::min(due, now + kStep));
  }
}

std::chrono::steady_clock::time_point SteadyPlayerClock::songZero() const {
  // Stepping back baseMs_ from the start point gives where song time 0 lies.
  return started_ - std::chrono::milliseconds(baseMs_);
}

}  // namespace davuvi
