#pragma once
// A sample as the engine plays it: its 16-bit frames in memory with guard frames on both sides,
// so that the interpolator always finds the frame before and the two frames after the one it
// plays without testing for an edge. Before the first frame lies silence; after the last played
// frame lie the frames that follow it in playback: the loop's first frames for a looped sample
// (which never plays past its loop end), silence otherwise.
//
// Made off the audio path and never changed afterwards. The engine counts itself among the
// readers while a voice plays it; whoever owns it frees it only when no reader is left.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace davuvi {

struct SampleLoop {
  std::int64_t startFrame = 0;
  std::int64_t endFrame = 0;  // exclusive: after the frame before it playback goes on at start
};

class SampleData {
 public:
  static constexpr int kLeadGuard = 1;
  static constexpr int kTrailGuard = 3;

  // interleaved: frames of `channels` samples each; a loop that does not lie inside them is
  // ignored.
  static std::unique_ptr<SampleData> FromFrames(std::span<const std::int16_t> interleaved,
                                                int channels,
                                                std::optional<SampleLoop> loop = std::nullopt);

  int channels() const { return channels_; }
  // The frames that play: up to the loop end when looping, every frame otherwise.
  std::int64_t frames() const { return frames_; }
  bool looping() const { return looping_; }
  std::int64_t loopStart() const { return loopStart_; }
  // Frame 0; the guards lie before and after.
  const std::int16_t* data() const { return storage_.data() + kLeadGuard * channels_; }

  std::atomic<int>& readers() const { return readers_; }

 private:
  SampleData() = default;
  int channels_ = 1;
  std::int64_t frames_ = 0;
  bool looping_ = false;
  std::int64_t loopStart_ = 0;
  std::vector<std::int16_t> storage_;
  mutable std::atomic<int> readers_{0};
};

}  // namespace davuvi
