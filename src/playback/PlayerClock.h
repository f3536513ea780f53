#pragma once
// Song time for the player, always read from a clock and never counted from wake-ups, so a late
// wake-up costs no drift. The steady clock plays in real time; the virtual clock jumps to each
// moment the player waits for, so a whole song runs in moments with the same order and times.

#include <atomic>
#include <chrono>
#include <cstdint>

namespace davuvi {

class PlayerClock {
 public:
  virtual ~PlayerClock() = default;
  // Song time songMs starts now.
  virtual void start(std::int64_t songMs) = 0;
  // Song time reached, in whole milliseconds.
  virtual std::int64_t nowMs() const = 0;
  // Returns when song time reaches songMs, or soon after wake is set.
  virtual void waitUntil(std::int64_t songMs, const std::atomic<bool>& wake) = 0;
  // Where song time 0 lies on the steady clock, for ports that place messages themselves.
  virtual std::chrono::steady_clock::time_point songZero() const = 0;
  virtual bool isVirtual() const = 0;
};

class SteadyPlayerClock final : public PlayerClock {
 public:
  // The longest single sleep, so a stop is seen quickly whatever the tempo.
  static constexpr std::chrono::milliseconds kStep{1};

  void start(std::int64_t songMs) override;
  std::int64_t nowMs() const override;
  void waitUntil(std::int64_t songMs, const std::atomic<bool>& wake) override;
  std::chrono::steady_clock::time_point songZero() const override;
  bool isVirtual() const override { return false; }

 private:
  std::chrono::steady_clock::time_point started_{};
  std::int64_t baseMs_ = 0;
};

class VirtualPlayerClock final : public PlayerClock {
 public:
  void start(std::int64_t songMs) override { nowMs_ = songMs; }
  std::int64_t nowMs() const override { return nowMs_; }
  void waitUntil(std::int64_t songMs, const std::atomic<bool>&) override {
    if (songMs > nowMs_) nowMs_ = songMs;
  }
  std::chrono::steady_clock::time_point songZero() const override { return {}; }
  bool isVirtual() const override { return true; }

 private:
  std::int64_t nowMs_ = 0;
};

}  // namespace davuvi
