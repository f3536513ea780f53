#pragma once
// The sound output "none": nothing is heard, but the sampler's engine is driven in real time as
// a device would drive it (periods of 10 ms on the steady clock), so voices end, streams play
// through their data, commands are taken from the queues and the meters move as with a device.

#include <atomic>
#include <memory>
#include <thread>

#include "playback/AudioOutput.h"
#include "playback/AudioPeriods.h"

namespace davuvi {

class NullAudioBackend final : public AudioOutput {
 public:
  static constexpr int kPeriodFrames = 441;

  NullAudioBackend() = default;
  ~NullAudioBackend() override;
  NullAudioBackend(const NullAudioBackend&) = delete;
  NullAudioBackend& operator=(const NullAudioBackend&) = delete;

  std::string open(AudioRenderer& renderer) override;
  void close() override;
  bool isOpen() const override { return thread_.joinable(); }
  AudioStreamInfo info() const override;
  void beginRun(std::chrono::steady_clock::time_point songZero) override {
    placement_.place(songZero, 2 * kPeriodFrames);
  }
  void endRun() override { placement_.clear(); }
  std::string lostReason() const override { return {}; }

 private:
  void loop();

  AudioPeriods periods_;
  RunPlacement placement_;
  std::unique_ptr<float[]> scratch_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

}  // namespace davuvi
