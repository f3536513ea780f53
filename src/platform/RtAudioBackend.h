#pragma once
// The Virtual Sampler's sound through RtAudio, on PulseAudio or ALSA, the API always named (left
// to itself RtAudio tries APIs in an order of its own). The stream asks for 44100 Hz stereo in
// periods of 10 ms; what the server grants is reported by info(). RtAudio reports its errors by
// throwing: every call into it is caught here and turned into a message.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include "playback/AudioOutput.h"
#include "playback/AudioPeriods.h"

class RtAudio;

namespace davuvi {

enum class RtAudioApi { Pulse, Alsa };

class RtAudioBackend final : public AudioOutput {
 public:
  explicit RtAudioBackend(RtAudioApi api);
  ~RtAudioBackend() override;
  RtAudioBackend(const RtAudioBackend&) = delete;
  RtAudioBackend& operator=(const RtAudioBackend&) = delete;

  std::string open(AudioRenderer& renderer) override;
  void close() override;
  bool isOpen() const override { return stream_ != nullptr; }
  AudioStreamInfo info() const override { return info_; }
  void beginRun(std::chrono::steady_clock::time_point songZero) override;
  void endRun() override { placement_.clear(); }
  std::string lostReason() const override;
  int xruns() const override { return xruns_.load(); }

  // RtAudio's callbacks.
  int callback(float* out, unsigned frames, bool underflow) noexcept;
  void failed(const std::string& text, bool warning);

 private:
  RtAudioApi api_;
  std::unique_ptr<RtAudio> stream_;
  AudioStreamInfo info_;
  AudioPeriods periods_;
  RunPlacement placement_;
  std::int64_t framesDone_ = 0;  // the callback's
  StreamWarmUp warmUp_;
  std::atomic<int> xruns_{0};
  std::atomic<bool> lost_{false};
  std::atomic<bool> streaming_{false};
  mutable std::mutex lostMutex_;
  std::string lostReason_;
};

}  // namespace davuvi
