#pragma once
// Levels 0..127 and pan values as attenuations in hundredths of a decibel (the values a voice
// keeps as its volume and pan), and those attenuations as the linear gains the mixer multiplies by.

namespace davuvi {

// Attenuation 0 is full level; this much and below is silence.
inline constexpr int kSilentAttenuation = -10000;

// The attenuation of a level; levels below 0 count as 0, above 127 as 127.
int VolumeToAttenuation(int level);

// A computed voice level: clamped to 0..127 and truncated before the table.
int LevelToAttenuation(double level);

// The pan of a voice from a pan value 0..127 (64 centre, clamped): negative attenuates the right
// side, positive the left side, by that many hundredths of a decibel.
int PanToBufferPan(int pan);

// 10^(hundredths / 2000), at most 1; kSilentAttenuation and below give 0.
double AttenuationToGain(int hundredthsOfDecibel);

struct StereoGain {
  double left = 1.0;
  double right = 1.0;
};

// The side gains of a buffer pan: only the attenuated side drops below 1.
StereoGain BufferPanToGains(int bufferPan);

}  // namespace davuvi
