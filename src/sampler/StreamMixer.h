#pragma once
// The sampler's stream mixer: plays the queued WaveOn streams (and, when rendering, the sampler's
// notes) into 44100 Hz 16-bit stereo, frame by frame, with up to 64 streams at a time.
//
// The mixer is made before playback starts and then only mixes: its slot buffers are allocated
// here, the stream list and parameter queues are read-only, and a mix call neither allocates nor
// locks nor touches a file (the block source does that), so it may run in an audio callback.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/Limits.h"
#include "core/Settings.h"
#include "sampler/ChannelParamQueue.h"
#include "sampler/StreamBlockSource.h"
#include "sampler/WaveOnStream.h"

namespace davuvi {

// A render block and the output clock's step per block: 16384 frames, 65536 bytes.
inline constexpr std::size_t kRenderBlockFrames = 16384;

struct MixerSettings {
  int headroom = 0;         // "Headroom": bits of headroom, 0, 1 or 2
  bool interpolate = true;  // "Interpolate": play a stream through twice-expanded blocks
};

inline MixerSettings MixerSettingsFrom(const Settings& settings) {
  return {.headroom = settings.audio.Headroom, .interpolate = settings.audio.Interpolate};
}

// What the playback engine's pre-scan builds before mixing starts. It is handed to the mixer
// whole and never changed afterwards, so the mixing thread reads it without locks.
struct StreamMixInput {
  WaveOnList streams;  // in start order
  std::array<ChannelParamQueue, kMidiChannels> queues;
  std::array<ChannelParams, kMidiChannels> startValues;  // the song state at the start point
};

// Track mutes as the user sets them during playback.
using TrackMuteFlags = std::array<std::atomic<bool>, kTrackSlots>;

// Output clock of a song time: the byte position of its frame.
std::int64_t OutputClockOfMs(double ms);

// Playback speed factor of the pitch wheel: 1.0 at rest, below 1 plays faster (higher).
double PitchWheelFactor(int bendRangeSemitones, int wheel);

class StreamMixer {
 public:
  // The source must outlive the mixer, which closes its open streams when destroyed.
  StreamMixer(std::shared_ptr<const StreamMixInput> input, StreamBlockSource& source,
              MixerSettings settings, std::int64_t startClock);
  ~StreamMixer();
  StreamMixer(const StreamMixer&) = delete;
  StreamMixer& operator=(const StreamMixer&) = delete;

  void setTrackMutes(const TrackMuteFlags* mutes) { mutes_ = mutes; }
  // The playback engine's abort flag, read at every frame.
  void setAbortFlag(const std::atomic<bool>* abort) { abort_ = abort; }

  // Mixes out.size() / 2 frames of interleaved left and right samples and advances the clock by
  // that many frames. Gives the frames mixed before the stop or abort flag was seen; the rest of
  // out is silence.
  std::size_t mix(std::span<std::int16_t> out);

  // Sets the stop flag; any thread. A running mix stops at the next frame.
  void requestStop() { stopFlag_.store(true, std::memory_order_relaxed); }
  bool stopRequested() const { return stopFlag_.load(std::memory_order_relaxed); }
  // Closes every open stream. Not from the audio callback: the source may close files.
  void closeAllStreams();

  // Byte position of the next frame; readable from any thread.
  std::int64_t clock() const { return publishedClock_.load(std::memory_order_relaxed); }
  // Streams playing now, and streams dropped so far because all 64 slots were busy.
  int activeStreams() const;
  std::size_t droppedStreams() const { return dropped_; }

 private:
  struct Slot;
  struct Channel;

  void applyDueParams(std::int64_t t);
  void startDueStreams(std::int64_t t);
  void mixSlot(int index, std::int64_t t, double& left, double& right);
  bool fetchBlock(int index, std::int32_t block);
  void endStream(int index);

  std::shared_ptr<const StreamMixInput> input_;
  StreamBlockSource& source_;
  int headroomShift_ = 0;
  bool interpolate_ = true;
  std::size_t blockBytes_ = kStreamBlockBytes;  // doubled when interpolating

  std::int64_t clock_ = 0;
  std::atomic<std::int64_t> publishedClock_{0};
  std::atomic<bool> stopFlag_{false};
  const std::atomic<bool>* abort_ = nullptr;
  const TrackMuteFlags* mutes_ = nullptr;

  std::size_t nextRecord_ = 0;
  std::int64_t nextParamPosition_ = 0;
  std::uint64_t activeMask_ = 0;
  std::size_t dropped_ = 0;

  std::unique_ptr<std::array<Channel, kMidiChannels>> channels_;
  std::unique_ptr<std::array<Slot, kStreamSlots>> slots_;
  std::unique_ptr<std::uint8_t[]> blockMemory_;  // one block buffer per slot
};

}  // namespace davuvi
