#pragma once
// The Virtual Sampler's engine: one mixer for every voice (a note played from a master sample)
// and every WaveOn stream, driven by the audio clock. Live, an audio callback asks it for the
// next frames; a render asks it the same way on a virtual clock, so what is rendered is what is
// heard.
//
// Design:
// - Two sides. The control side (VirtualSampler, on the thread that holds the event output, and
//   the content worker) decides everything about a voice: which slot, which sample, pitch,
//   level, pan, release time. It hands the engine commands through lock-free single-producer
//   queues, one per sending thread: the output path's (its one writer while a run plays is the
//   player) and the content worker's. The audio side (render) only carries them out.
// - Each command is stamped with the song frame at which it applies. render() splits its block
//   at those frames, so a note sent for frame F starts sounding at frame F, whatever the block
//   size; commands stamped kAtOnce apply at the start of the next block.
// - A voice reads its sample from memory (SampleData: 16-bit frames with guard frames around the
//   start, the end and the loop seam). Its position is an integer frame plus a 32-bit fraction;
//   it is played through the interpolator that "Interpolate" chooses: cubic Hermite ("j") or
//   linear ("n"). The voice loop runs between events (a loop seam, the end, a gain ramp, a
//   release step) without a test per frame.
// - Voices sum into a float bus at the levels the voice rules give (VolumeToAttenuation, pan,
//   headroom inside the voice level); WaveOn streams sum into a bus of their own with the stream
//   gains, and the stream headroom scales that bus. The two buses are added, clipped,
//   rounded and converted to 16 bits once per block. Denormals are flushed while mixing.
// - Level changes glide over 64 frames instead of jumping, and a stopped voice fades out over 64
//   frames on one of a few tail slots, so that neither clicks; the voice's slot is free at once.
// - The audio side never allocates, locks, waits or touches a file: the buses and slots are
//   allocated here, sample data is loaded and freed by the control side (a voice counts itself
//   as a reader of its sample and gives it back when it ends), and stream data comes from a
//   StreamBlockSource, which reads ahead on a thread of its own when live.
// - The control side learns what ended from atomics (endedSerial, the counters), never by
//   waiting for the audio side.
// - The output is the same for any way of cutting the frames into render() calls: every rule
//   works per frame.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "core/Limits.h"
#include "core/Settings.h"
#include "sampler/ChannelParams.h"
#include "sampler/CommandQueue.h"
#include "sampler/EngineCommand.h"
#include "sampler/Interpolation.h"
#include "sampler/StreamBlockSource.h"
#include "sampler/VoiceTable.h"
#include "sampler/WaveOnStream.h"

namespace davuvi {

// Track mutes as the user sets them during playback.
using TrackMuteFlags = std::array<std::atomic<bool>, kTrackSlots>;

// The WaveOn streams of one run. The control side keeps it, unchanged, from BeginStreams until
// the engine's streamsReleased() has passed the EndStreams it posted.
struct StreamRun {
  std::shared_ptr<const WaveOnList> streams;  // in start order
  StreamBlockSource* source = nullptr;
  const TrackMuteFlags* mutes = nullptr;
};

struct EngineSettings {
  int headroom = 0;  // "Headroom": 0, 1 or 2 bits
  Interpolation interpolation = Interpolation::Cubic;
};

inline EngineSettings EngineSettingsFrom(const Settings& settings) {
  return {
      .headroom = settings.audio.Headroom,
      .interpolation = settings.audio.Interpolate ? Interpolation::Cubic : Interpolation::Linear};
}

// Song frame of a song time in ms: the frame the output clock (bytes / 4) counts.
std::int64_t FrameOfMs(double ms);

class SamplerEngine {
 public:
  static constexpr std::size_t kQueueCommands = 8192;
  static constexpr int kTails = 32;
  static constexpr int kRampFrames = 64;
  // render() mixes at most this many frames between two looks at the queues.
  static constexpr int kMaxBlockFrames = 1024;

  explicit SamplerEngine(EngineSettings settings);
  ~SamplerEngine();
  SamplerEngine(const SamplerEngine&) = delete;
  SamplerEngine& operator=(const SamplerEngine&) = delete;

  // ---- the control side ----
  // The output path's queue and the content worker's; false when full (the command is dropped
  // and counted).
  bool post(const EngineCommand& command);
  bool postFromContent(const EngineCommand& command);
  // The voice that last ended in a slot: its serial, and whether it was stopped (a stop command,
  // its release's end) rather than having played its data to the end.
  struct EndedVoice {
    std::uint64_t serial = 0;
    bool stopped = false;
  };
  EndedVoice endedVoice(int slot) const {
    const std::uint64_t word =
        endedSerial_[static_cast<std::size_t>(slot)].load(std::memory_order_acquire);
    return {word >> 1, (word & 1) != 0};
  }
  // How many EndStreams the engine has carried out.
  std::uint64_t streamsReleased() const { return streamsReleased_.load(std::memory_order_acquire); }
  std::uint64_t droppedCommands() const { return droppedCommands_.load(); }
  const EngineSettings& settings() const { return settings_; }

  // ---- the audio side ----
  // Where the clock stands: the song frame of the next frame render() gives. Set before the
  // first render of a run (not while rendering).
  void setFrame(std::int64_t frame) {
    frame_ = frame;
    publishedFrame_.store(frame, std::memory_order_relaxed);
  }
  std::int64_t frame() const { return publishedFrame_.load(std::memory_order_relaxed); }
  // Mixes out.size() / 2 frames of interleaved left and right samples and advances the clock.
  void render(std::span<std::int16_t> out);

  // Counts for the views and the tests; any thread.
  int playingVoices() const { return playingVoices_.load(std::memory_order_relaxed); }
  int playingStreams() const { return playingStreams_.load(std::memory_order_relaxed); }
  std::size_t droppedStreams() const { return droppedStreams_.load(std::memory_order_relaxed); }

  // Stops everything at once and gives back every sample; only while no render() can run.
  void reset();

 private:
  struct Voice;
  struct Stream;
  struct Channel;

  void applyDue(std::int64_t until);
  void apply(const EngineCommand& command);
  std::int64_t nextCommandFrame() const;
  void startVoice(const EngineCommand& command);
  Voice* voiceFor(const EngineCommand& command);
  // The tail the voice fades out on, if one was free.
  Voice* stopVoice(Voice& voice);
  void endVoice(Voice& voice);
  void setTargets(Voice& voice);
  void mixVoice(Voice& voice, float* bus, int frames);
  // The tail of a voice its last step stopped.
  Voice* releaseStep(Voice& voice);

  void beginStreams(StreamRun* run);
  void endStreams();
  void startDueStreams(std::int64_t frame);
  std::int64_t nextStreamFrame() const;
  void mixStreams(std::int64_t firstFrame, int frames, float* bus);
  void mixStream(int index, std::int64_t firstFrame, int frames, float* bus);
  void endStream(int index);
  float streamTap(Stream& stream, std::int64_t frame, int side);
  const std::int16_t* streamBlock(Stream& stream, int index, std::int32_t block);

  EngineSettings settings_;
  float headroomScale_ = 1.0f;
  std::array<float, 128> levelGain_{};

  SpscQueue<EngineCommand> outputQueue_{kQueueCommands};
  SpscQueue<EngineCommand> contentQueue_{kQueueCommands};
  std::atomic<std::uint64_t> droppedCommands_{0};

  std::int64_t frame_ = 0;
  std::atomic<std::int64_t> publishedFrame_{0};

  std::unique_ptr<std::array<Voice, kVoiceSlots + kTails>> voices_;
  std::array<std::atomic<std::uint64_t>, kVoiceSlots> endedSerial_{};
  std::unique_ptr<std::array<Channel, kChannels>> channels_;

  StreamRun* run_ = nullptr;
  std::size_t nextRecord_ = 0;
  std::unique_ptr<std::array<Stream, kStreamSlots>> streams_;
  std::uint64_t streamMask_ = 0;
  std::unique_ptr<std::int16_t[]> blockMemory_;
  std::atomic<std::uint64_t> streamsReleased_{0};

  std::unique_ptr<float[]> voiceBus_;
  std::unique_ptr<float[]> streamBus_;

  std::atomic<int> playingVoices_{0};
  std::atomic<int> playingStreams_{0};
  std::atomic<std::size_t> droppedStreams_{0};
};

}  // namespace davuvi
