#pragma once
// What the sampler's content update and sample lookup need to know of the channels: filled by
// the playback side from the device state and the channel routing.

#include <array>

#include "device/DeviceMode.h"
#include "song/EventTypes.h"

namespace davuvi {

inline constexpr int kSamplerChannels = 16;

struct SamplerChannelView {
  DeviceMode mode = DeviceMode::GM;
  std::array<int, kSamplerChannels> program{};   // 0..127
  std::array<int, kSamplerChannels> drumPart{};  // 0 melodic, n = drum set n (1..3)
  std::array<bool, kDrumSets> sfxKit{};          // per drum set
  std::array<bool, kSamplerChannels> routed{};   // played by the sampler ("Smp")

  // A drum part plays the group's drum samples, except an SFX kit in XG mode, which plays like a
  // melodic part.
  bool isDrumChannel(int channel) const {
    const int set = drumPart[channel];
    if (set <= 0) return false;
    return !(mode == DeviceMode::XG && set <= kDrumSets && sfxKit[set - 1]);
  }
};

}  // namespace davuvi
