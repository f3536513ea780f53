#pragma once
// The overview ("fast view image") of a wave: per channel one value per group of 300 frames (the
// last group may be shorter), the mean of the absolute sample values. A window draws from it
// whenever a pixel shows more than a few frames; the .fvi keeps it as its quick-view image. It
// is built when a file is opened or created and updated for every block the editor writes.

#include <cstdint>
#include <vector>

#include "core/Result.h"
#include "waveeditor/WaveFileIo.h"

namespace davuvi {

class WaveOverview {
 public:
  // No values: a wave of dataLength bytes whose groups are still to be computed.
  void reset(std::uint16_t channels, std::uint32_t dataLength);
  // The wave's length changed; groups past the old end are zero until refreshed.
  void resize(std::uint32_t dataLength);
  // Recomputes every group that holds data bytes in [from, to) from the file, whose data starts
  // at dataOffset (44 in a .wav, 0 in the copy buffer).
  Status refresh(WaveFileIo& file, std::uint32_t from, std::uint32_t to,
                 std::uint64_t dataOffset = 44);

  std::uint16_t channels() const { return channels_; }
  std::size_t groups() const { return channels_ ? values_.size() / channels_ : 0; }
  // For stereo each left value is followed by the right value, as in the .fvi.
  const std::vector<std::int32_t>& values() const { return values_; }
  std::int32_t value(std::size_t group, std::uint16_t channel) const {
    return values_[group * channels_ + channel];
  }

 private:
  std::uint32_t groupBytes() const { return 300u * 2u * channels_; }

  std::uint16_t channels_ = 0;
  std::uint32_t dataLength_ = 0;
  std::vector<std::int32_t> values_;
  std::vector<std::int16_t> scratch_;
};

}  // namespace davuvi
