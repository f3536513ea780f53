/*
 * Keeps and recomputes the per-group overview. reset and resize size values_ to one entry per
 * channel for each started group of kQuickViewFrames frames. refresh reads the affected groups
 * from the file in batches into scratch_ and copies ComputeQuickView's result over them.
 */
#include "waveeditor/WaveOverview.h"

#include <algorithm>

#include "sampler/WaveInfoFile.h"

namespace davuvi {
namespace {

// Whole groups read at once: a little under the editor's block of 131072 bytes.
constexpr std::uint32_t kGroupsPerRead = 109;

}  // namespace

void WaveOverview::reset(std::uint16_t channels, std::uint32_t dataLength) {
  channels_ = channels;
  // Clearing values_ before resize makes every group zero, not only those past the old end.
  dataLength_ = 0;
  values_.clear();
  resize(dataLength);
}

void WaveOverview::resize(std::uint32_t dataLength) {
  dataLength_ = dataLength;
  // With no channels nothing is sized, which also avoids dividing by zero.
  if (channels_ == 0) return;
  const std::uint32_t frames = dataLength / (2u * channels_);
  // Rounds up: 601 frames make three groups, the last holding one frame.
  const std::size_t groups = (frames + kQuickViewFrames - 1) / kQuickViewFrames;
  values_.resize(groups * channels_, 0);
}

Status WaveOverview::refresh(WaveFileIo& file, std::uint32_t from, std::uint32_t to,
                             std::uint64_t dataOffset) {
  if (channels_ == 0) return {};
  const std::uint32_t frameBytes = 2u * channels_;
  // A trailing partial frame is left out of every read.
  const std::uint32_t wholeFrames = dataLength_ - dataLength_ % frameBytes;
  to = std::min(to, wholeFrames);
  if (from >= to) return {};
  std::uint32_t group = from / groupBytes();
  // Example: stereo groups hold 1200 bytes, so from 1000 and to 2500 give groups 0 to 2.
  const std::uint32_t lastGroup = (to - 1) / groupBytes();
  scratch_.resize(std::size_t{kGroupsPerRead} * groupBytes() / 2);
  while (group <= lastGroup) {
    const std::uint32_t count = std::min(kGroupsPerRead, lastGroup - group + 1);
    const std::uint32_t start = group * groupBytes();
    // The last batch may end mid-group at the whole-frame end, so that group is computed from
    // fewer frames.
    const std::uint32_t end = std::min(start + count * groupBytes(), wholeFrames);
    auto* bytes = reinterpret_cast<std::uint8_t*>(scratch_.data());
    if (Status read = file.readAt(dataOffset + start, {bytes, end - start}); !read) return read;
    const std::vector<std::int32_t> image =
        ComputeQuickView({scratch_.data(), (end - start) / 2}, channels_);
    // Each batch's values land at group × channels, so a batch overwrites only the groups it read.
    std::copy(image.begin(), image.end(), values_.begin() + std::size_t{group} * channels_);
    group += count;
  }
  return {};
}

}  // namespace davuvi
