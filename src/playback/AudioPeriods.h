#pragma once
// What every sound-output backend does in its callback, whatever the device: ask the renderer
// for 44100 Hz frames, convert them to the device's rate when it runs at another (a JACK server
// at 48000 Hz keeps pitch and tempo), turn them into floats, and tell the renderer which song
// frame they belong to once a run is placed on the device's frame clock.
//
// Rate conversion: the engine keeps its 44100 Hz and the device's periods pull its frames
// through a 4-point cubic interpolator (the voices' own), so that every rule of the engine stays
// in its own frames; a run's song frame F then sounds at device frame anchor + F x rate / 44100.
// The interpolator reads two engine frames ahead, so the engine is asked for them that much
// earlier.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include "playback/AudioOutput.h"

namespace davuvi {

// Where song time 0 of a run lies on a device's frame clock. place() and clear() come from the
// player's side; the callback resolves the placement against the period it is in, so no clock
// of the device is read from another thread.
class RunPlacement {
 public:
  // Song time 0 at songZero, sounding delayFrames device frames after that moment.
  void place(std::chrono::steady_clock::time_point songZero, int delayFrames);
  void clear();
  // The callback's: the run frame (device frames since song time 0) of a period that begins at
  // device frame `frame`, which the callback began at `now`; kFreeRunning outside a run.
  std::int64_t runFrame(std::int64_t frame, std::chrono::steady_clock::time_point now,
                        int rate) noexcept;

 private:
  std::atomic<std::int64_t> songZeroNs_{0};
  std::atomic<int> delayFrames_{0};
  std::atomic<bool> active_{false};
  std::atomic<std::uint64_t> generation_{0};
  // The callback's own.
  std::uint64_t seen_ = 0;
  bool placed_ = false;
  std::int64_t anchor_ = 0;
};

// A stream that stalls right after it starts (a PulseAudio sink waking up takes most of a
// second) asks for a first period, then nothing for a while, then periods at its pace. Until it
// flows, a backend fills its periods with silence without asking the engine, so the mixer is not
// yet ready and no run is placed on a clock that is about to jump.
class StreamWarmUp {
 public:
  // Not on the callback: a stream of periods of `frames` at `rate` is about to start.
  void reset(int frames, int rate);
  // The callback's, at the start of each period: true once a period followed the one before it
  // within four periods' time (at least 40 ms), and from then on.
  bool flowing(std::chrono::steady_clock::time_point now) noexcept;

 private:
  std::chrono::nanoseconds allowedGap_{0};
  std::chrono::steady_clock::time_point previous_{};
  bool started_ = false;
  bool flowing_ = false;
};

class AudioPeriods {
 public:
  AudioPeriods();
  ~AudioPeriods();
  AudioPeriods(const AudioPeriods&) = delete;
  AudioPeriods& operator=(const AudioPeriods&) = delete;

  // Not on the callback: makes room for periods of up to maxFrames at deviceRate and forgets
  // where the conversion stood.
  void prepare(int deviceRate, int maxFrames);
  // Before the stream runs or after it stopped; null renders silence.
  void setRenderer(AudioRenderer* renderer) { renderer_ = renderer; }
  int deviceRate() const { return rate_; }

  // The callback's: fills out with frames x 2 interleaved floats (left, right; full scale 1.0)
  // for a period whose first frame is runFrame device frames after song time 0 (kFreeRunning
  // outside a run). At most the prepared frames.
  void render(float* out, int frames, std::int64_t runFrame) noexcept;

 private:
  void pull(int frames, std::int64_t songFrame) noexcept;

  AudioRenderer* renderer_ = nullptr;
  int rate_ = kAudioEngineRate;
  int maxFrames_ = 0;
  std::unique_ptr<std::int16_t[]> engine_;  // the renderer's frames of one period
  int engineFrames_ = 0;
  // Rate conversion: the frames read (held_ of them, those the previous period left first) and
  // the position of the next output frame between input frames 1 and 2, as 32.32 fixed point.
  std::unique_ptr<float[]> input_;
  int held_ = 0;
  std::uint64_t fraction_ = 0;
  std::uint64_t step_ = std::uint64_t{1} << 32;
  bool placed_ = false;
  std::int64_t nextSongFrame_ = kFreeRunning;
};

}  // namespace davuvi
