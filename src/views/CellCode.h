#pragma once
// The code of a track view cell (one track, one measure) and the colour it is drawn in.

#include <array>
#include <cstdint>

namespace davuvi {

// 1..128: one channel playing the melodic program code - 1.
namespace CellCode {
inline constexpr int Empty = 0;
inline constexpr int MarksOnly = 255;        // only Sysex and text Events
inline constexpr int SeveralChannels = 254;  // channel Events on more than one channel
inline constexpr int DrumKit = 253;
inline constexpr int SfxVoice = 252;  // XG mode, bank 64
inline constexpr int SfxKit = 251;    // XG mode, bank 126
}  // namespace CellCode

struct Rgb {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// The fill of a bar of that code; for SeveralChannels the first of its stripes. Programs 3..128
// get a light colour of their own (no component above 225), programs 1 and 2 light grey.
Rgb CellColour(int code);
// The three colours a bar of SeveralChannels is striped in, repeating.
inline constexpr std::array<Rgb, 3> kStripeColours = {Rgb{235, 130, 130}, Rgb{130, 205, 130},
                                                      Rgb{130, 160, 235}};

}  // namespace davuvi
