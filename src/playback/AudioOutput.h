#pragma once
// The Virtual Sampler's sound output as the core sees it: one stereo stream whose device asks,
// period by period, for the next frames. The sampler's engine always makes 44100 Hz stereo; a
// device that runs at another rate converts it (see AudioPeriods.h). The backends (JACK, RtAudio
// for PulseAudio and ALSA, a silent one and a recording double) live in src/platform.
//
// Song time and the device: a run places song time 0 on the device's frame clock (beginRun), a
// fixed delay after the moment the player starts its clock, so that whatever the player sends for
// a song time reaches the renderer before the period that sounds it. From then on every period
// tells the renderer the song frame of its first frame; an event stamped for song frame F sounds
// at device frame anchor + F.

#include <chrono>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace davuvi {

// The rate the sampler's engine runs at.
inline constexpr int kAudioEngineRate = 44100;

// The song frame of a period outside a run: no song time is placed on the device.
inline constexpr std::int64_t kFreeRunning = std::numeric_limits<std::int64_t>::min();

// Makes the sound; called on the device's real-time thread, where it must neither allocate,
// lock, wait nor touch a file.
class AudioRenderer {
 public:
  // out: frames x 2 interleaved 16-bit samples (left, right) at 44100 Hz. songFrame: the song
  // frame of out's first frame, or kFreeRunning.
  virtual void renderAudio(std::span<std::int16_t> out, std::int64_t songFrame) noexcept = 0;

 protected:
  ~AudioRenderer() = default;
};

// What the device granted, once the stream is open.
struct AudioStreamInfo {
  std::string name;        // "jack", "pulse", "alsa", "none" ... with the device
  int deviceRate = 0;      // frames per second of the device
  int periodFrames = 0;    // frames per callback (the largest when it varies)
  int latencyFrames = 0;   // what the device reports between a callback and the ear; 0 unknown
  int scheduleFrames = 0;  // the delay between the player's moment and the frame that sounds it
};

class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // Opens the stream and starts calling renderer; empty, or why the sound output is missing.
  virtual std::string open(AudioRenderer& renderer) = 0;
  // Stops calling the renderer and closes the stream; when it returns no callback runs.
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  virtual AudioStreamInfo info() const = 0;

  // Song time 0 lies at songZero on the steady clock: periods from now on carry song frames.
  virtual void beginRun(std::chrono::steady_clock::time_point songZero) = 0;
  // Periods carry kFreeRunning again.
  virtual void endRun() = 0;

  // Empty while the stream plays; why it stopped when the device went away. Any thread.
  virtual std::string lostReason() const = 0;
  // Periods the device reported as missed (underruns, xruns) since open.
  virtual int xruns() const { return 0; }
};

}  // namespace davuvi
