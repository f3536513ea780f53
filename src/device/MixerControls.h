#pragma once
// The mixer's control types and their conversions to the Song's controller and NRPN indexes,
// and the choice of knob types from the controllers a loaded song uses.

#include <array>
#include <cstdint>
#include <string_view>

#include "device/ControllerIndexes.h"

namespace davuvi {

inline constexpr int kNoConversion = 255;
inline constexpr int kMixerChannels = 16;

// direction: "orvtogm", "gmtoorv", "orvtomix" or "mixtoorv"; kind: "contr", "nrpn" or "switch".
// Gives the converted number, or 255 when there is none.
int ConvertControl(std::string_view direction, std::string_view kind, int number);

// How often each controller index and NRPN parameter occurs on one channel of a song.
struct ChannelControlCounts {
  std::array<std::uint32_t, kControllerCount> controller{};
  std::array<std::uint32_t, kNrpnParameterCount + 1> nrpn{};
};

// Mixer type of the three knobs and switch number (0..4) of the switch of one channel.
struct KnobTypes {
  std::array<int, 3> knob{5, 6, 0};  // Panorama, Expression, Modulation
  int switchNumber = 0;              // Sustain
  friend bool operator==(const KnobTypes&, const KnobTypes&) = default;
};

using KnobAssignment = std::array<KnobTypes, kMixerChannels>;

// A control must occur more than 3 times to take a knob, and each takes the first knob it
// out-counts that no other knob already shows.
KnobAssignment AutomaticKnobTypes(const std::array<ChannelControlCounts, kMixerChannels>& counts);

}  // namespace davuvi
