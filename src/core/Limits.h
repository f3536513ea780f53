#pragma once
// Sizes every layer shares: the Song's Track slots and the MIDI channels.

namespace davuvi {

inline constexpr int kTrackSlots = 256;
inline constexpr int kChannels = 16;

constexpr bool IsTrackSlot(int slot) {
  return slot >= 0 && slot < kTrackSlots;
}
constexpr bool IsChannel(int channel) {
  return channel >= 0 && channel < kChannels;
}

}  // namespace davuvi
