#pragma once
// The values of a MIDI channel that its WaveOn streams follow while they play, and the pitch
// factor of the pitch wheel that voices and streams share.

#include <cstdint>

namespace davuvi {

struct ChannelParams {
  std::int32_t mainVolume = 100;
  std::int32_t pan = 64;
  std::int32_t balance = 64;
  std::int32_t expression = 127;
  std::int32_t bendRange = 2;   // semitones
  std::int32_t pitchWheel = 0;  // -8192..8191

  friend bool operator==(const ChannelParams&, const ChannelParams&) = default;
};

// The pitch-wheel value of a MIDI pitch-bend message's two data bytes.
constexpr std::int32_t PitchWheelValue(int lsb, int msb) {
  return msb * 128 - 8192 + lsb;
}

// Playback speed divisor of the pitch wheel: 1.0 at rest, below 1 plays faster (higher). The
// bend range's factor is 1.0595 to the power of the range, taken as the square root of its even
// power.
double PitchWheelFactor(int bendRangeSemitones, int wheel);

}  // namespace davuvi
