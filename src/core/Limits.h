#pragma once
// Sizes every layer shares: the Song's Track slots and the MIDI channels.

namespace davuvi {

inline constexpr int kTrackSlots = 256;
inline constexpr int kChannels = 16;

}  // namespace davuvi
