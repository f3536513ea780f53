#pragma once
// A sound output driven by the test: each period() asks the renderer for the next frames on the
// calling thread, as a device's callback would, and keeps them with the run frame each period
// was given. It can fail to open and can go away.

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "playback/AudioOutput.h"
#include "playback/AudioPeriods.h"

namespace davuvi::testing {

class ManualAudioOutput final : public AudioOutput {
 public:
  explicit ManualAudioOutput(int rate = kAudioEngineRate, int periodFrames = 256)
      : rate_(rate), periodFrames_(periodFrames) {}

  std::string open(AudioRenderer& renderer) override {
    if (!failOpen.empty()) return failOpen;
    periods_.prepare(rate_, periodFrames_);
    periods_.setRenderer(&renderer);
    open_.store(true);
    ++opens;
    return {};
  }
  void close() override {
    if (!open_.exchange(false)) return;
    periods_.setRenderer(nullptr);
    placement_.clear();
    ++closes;
  }
  bool isOpen() const override { return open_.load(); }
  AudioStreamInfo info() const override {
    return {.name = "manual",
            .deviceRate = rate_,
            .periodFrames = periodFrames_,
            .latencyFrames = 0,
            .scheduleFrames = 2 * periodFrames_};
  }
  void beginRun(std::chrono::steady_clock::time_point songZero) override {
    placement_.place(songZero, 2 * periodFrames_);
  }
  void endRun() override { placement_.clear(); }
  std::string lostReason() const override {
    std::lock_guard lock(mutex_);
    return lost_;
  }
  void lose(std::string reason) {
    std::lock_guard lock(mutex_);
    lost_ = std::move(reason);
  }

  // One period, now.
  void period() {
    if (!open_.load()) return;
    const std::int64_t runFrame =
        placement_.runFrame(deviceFrame_, std::chrono::steady_clock::now(), rate_);
    const std::size_t at = frames.size();
    frames.resize(at + 2 * static_cast<std::size_t>(periodFrames_));
    periods_.render(frames.data() + at, periodFrames_, runFrame);
    runFrames.push_back(runFrame);
    deviceFrame_ += periodFrames_;
  }
  // Periods at the pace of a device, for the given time.
  void playFor(std::chrono::milliseconds time) {
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0;; ++n) {
      const auto due =
          start + std::chrono::microseconds(std::int64_t{n} * periodFrames_ * 1000000 / rate_);
      if (due - start >= time) break;
      std::this_thread::sleep_until(due);
      period();
    }
  }
  int periodFrames() const { return periodFrames_; }

  std::vector<float> frames;            // interleaved, every period so far
  std::vector<std::int64_t> runFrames;  // per period: its run frame or kFreeRunning
  std::string failOpen;                 // open() fails with this
  int opens = 0;
  int closes = 0;

 private:
  int rate_;
  int periodFrames_;
  AudioPeriods periods_;
  RunPlacement placement_;
  std::atomic<bool> open_{false};
  std::int64_t deviceFrame_ = 0;
  mutable std::mutex mutex_;
  std::string lost_;
};

}  // namespace davuvi::testing
