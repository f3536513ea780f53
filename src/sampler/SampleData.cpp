/*
 * Builds a sample that never changes afterwards from interleaved frames, copying the played frames
 * between a silent lead guard and a trail guard that repeats the loop start when looping.
 */
#include "sampler/SampleData.h"

#include <algorithm>

namespace davuvi {

std::unique_ptr<SampleData> SampleData::FromFrames(std::span<const std::int16_t> interleaved,
                                                   int channels, std::optional<SampleLoop> loop) {
  std::unique_ptr<SampleData> sample(new SampleData);
  // Any channel count outside 1..2 is clamped: 0 gives mono, 6 gives stereo.
  const auto width = static_cast<std::size_t>(std::clamp(channels, 1, 2));
  sample->channels_ = static_cast<int>(width);
  const auto available = static_cast<std::int64_t>(interleaved.size() / width);
  // With 100 frames available, a loop 10..100 is kept, but 10..101 or 50..50 is ignored.
  sample->looping_ = loop && loop->startFrame >= 0 && loop->endFrame > loop->startFrame &&
                     loop->endFrame <= available;
  sample->frames_ = sample->looping_ ? loop->endFrame : available;
  sample->loopStart_ = sample->looping_ ? loop->startFrame : 0;

  const auto played = static_cast<std::size_t>(sample->frames_);
  std::vector<std::int16_t>& storage = sample->storage_;
  // The zero fill makes the lead guard silence, and also the trail guard of a sample that does not
  // loop.
  storage.assign((kLeadGuard + played + kTrailGuard) * width, 0);
  std::copy_n(interleaved.begin(), played * width, storage.begin() + kLeadGuard * width);
  if (sample->looping_) {
    // The frames that follow the loop's last one are its first ones, round again for a loop
    // shorter than the guard.
    const std::int64_t length = sample->frames_ - sample->loopStart_;
    for (int guard = 0; guard < kTrailGuard; ++guard) {
      // For a loop 10..12 the three trail guards copy frames 10, 11, 10.
      const auto from = static_cast<std::size_t>(sample->loopStart_ + guard % length);
      std::copy_n(
          interleaved.begin() + static_cast<std::ptrdiff_t>(from * width), width,
          storage.begin() + static_cast<std::ptrdiff_t>((kLeadGuard + played + guard) * width));
    }
  }
  return sample;
}

}  // namespace davuvi
