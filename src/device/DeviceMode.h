#pragma once
// The three modes a sound module can be in, and the controllers each mode takes.

#include <string_view>

namespace davuvi {

enum class DeviceMode { GM = 0, GS = 1, XG = 2 };

std::string_view DeviceModeName(DeviceMode mode);  // "GM", "GS", "XG"

// The controllers (internal index) only an XG device takes: the four sound controllers and
// Sound Variation.
constexpr bool IsXgController(int index) {
  return (index >= 23 && index <= 26) || index == 30;
}
// The controllers a General MIDI device takes: Modulation, MainVol, Panorama, Expression,
// Sust SW, Reset all Controller, All notes off.
constexpr bool IsGmController(int index) {
  return index == 1 || index == 5 || index == 7 || index == 8 || index == 9 || index == 21 ||
         index == 22;
}

}  // namespace davuvi
