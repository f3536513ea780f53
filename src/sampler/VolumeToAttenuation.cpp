/*
 * Turns 0..127 levels and pan values into attenuations in hundredths of a decibel through one
 * stepped table, and attenuations into linear gains. Levels, computed levels and pans all end in
 * VolumeToAttenuation's lookup; BufferPanToGains applies AttenuationToGain to the side that the
 * sign of a buffer pan picks.
 */
#include "sampler/VolumeToAttenuation.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace davuvi {
namespace {

// Each step covers the levels up to and including lastLevel.
struct AttenuationStep {
  int lastLevel;
  int attenuation;
};

constexpr std::array<AttenuationStep, 22> kAttenuationSteps{{
    {1, -3525},  {2, -3200},  {4, -2900},  {6, -2600},  {8, -2300},  {12, -2000},
    {16, -1830}, {24, -1665}, {28, -1500}, {32, -1455}, {40, -1290}, {48, -1125},
    {56, -960},  {64, -800},  {72, -660},  {80, -510},  {88, -390},  {96, -290},
    {104, -200}, {112, -120}, {120, -60},  {127, 0},
}};

}  // namespace

int VolumeToAttenuation(int level) {
  level = std::clamp(level, 0, 127);
  // Steps rise in lastLevel, so the first step that reaches the level wins: level 50 passes 48 and
  // stops at 56, giving -960.
  for (const AttenuationStep& step : kAttenuationSteps) {
    if (level <= step.lastLevel) return step.attenuation;
  }
  return 0;
}

int LevelToAttenuation(double level) {
  // NaN compares false everywhere and would survive clamp; it counts as silence.
  if (!(level > 0.0)) return VolumeToAttenuation(0);
  return VolumeToAttenuation(static_cast<int>(std::min(level, 127.0)));
}

int PanToBufferPan(int pan) {
  pan = std::clamp(pan, 0, 127);
  // Left of centre stretches 0..64 onto 0..127: pan 32 gives 63 and so -800 on the right side,
  // while pan 64 gives 127 and no attenuation.
  if (pan <= 64) return VolumeToAttenuation(static_cast<int>(pan / 64.0 * 127.0));
  return -VolumeToAttenuation(static_cast<int>((127 - pan) / 64.0 * 127.0));
}

double AttenuationToGain(int hundredthsOfDecibel) {
  if (hundredthsOfDecibel <= kSilentAttenuation) return 0.0;
  if (hundredthsOfDecibel >= 0) return 1.0;  // no amplification above full level
  // Amplitude from decibels, 10^(dB/20) with dB = hundredths / 100: -600 gives about 0.50.
  return std::pow(10.0, hundredthsOfDecibel / 2000.0);
}

StereoGain BufferPanToGains(int bufferPan) {
  StereoGain gains;
  if (bufferPan < 0) gains.right = AttenuationToGain(bufferPan);
  if (bufferPan > 0) gains.left = AttenuationToGain(-bufferPan);
  return gains;
}

}  // namespace davuvi
