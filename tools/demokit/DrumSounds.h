#pragma once
// The kit's drum and percussion hits, one per key of the General MIDI drum map (35 to 81).

#include <cstdint>
#include <string_view>

#include "demokit/Synth.h"

namespace davuvi::demokit {

inline constexpr int kFirstDrumKey = 35;
inline constexpr int kLastDrumKey = 81;

// A short name of the drum at the key, for file names ("kick1", "closedhat" ...).
std::string_view DrumName(int key);

// The hit at a key from kFirstDrumKey to kLastDrumKey.
Sample MakeDrum(int key, std::uint64_t seed);

}  // namespace davuvi::demokit
