/*
 * Applies one queued controller change to a channel's values, clamped to range, and appends
 * entries to the queue.
 */
#include "sampler/ChannelParamQueue.h"

#include <algorithm>

namespace davuvi {

namespace {
constexpr std::size_t kQueueGrowth = 500;
}

void ApplyChannelParam(ChannelParams& params, const ChannelParamEntry& entry) {
  // There is no default case, so kinds outside the enum, such as 5 or 6, leave the values as they
  // are.
  switch (static_cast<ChannelParamKind>(entry.kind)) {
    case ChannelParamKind::MainVolume:
      params.mainVolume = std::clamp(entry.value, 0, 127);
      break;
    case ChannelParamKind::Pan:
      params.pan = std::clamp(entry.value, 0, 127);
      break;
    case ChannelParamKind::Balance:
      params.balance = std::clamp(entry.value, 0, 127);
      break;
    case ChannelParamKind::Expression:
      params.expression = std::clamp(entry.value, 0, 127);
      break;
    case ChannelParamKind::BendRange:
      params.bendRange = std::clamp(entry.value, 0, 127);
      break;
    case ChannelParamKind::PitchWheel:
      // PitchWheelValue(127, 127) gives 8191 and (0, 0) gives -8192.
      params.pitchWheel = std::clamp(entry.value, -8192, 8191);
      break;
  }
}

void ChannelParamQueue::append(const ChannelParamEntry& entry) {
  // Capacity grows by exactly 500 when full, so 0 becomes 500 and 500 becomes 1000.
  if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.capacity() + kQueueGrowth);
  entries_.push_back(entry);
}

}  // namespace davuvi
