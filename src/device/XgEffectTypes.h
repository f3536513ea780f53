#pragma once
// The reverb, chorus and variation types of XG modules, and the parameters each kind of
// variation type takes. A type is sent as two bytes, MSB and LSB; in the lists its value is
// MSB * 128 + LSB.

#include <span>
#include <string_view>

#include "device/SysexValues.h"

namespace davuvi {

std::span<const NamedValue> XgReverbTypes();
std::span<const NamedValue> XgChorusTypes();
std::span<const NamedValue> XgVariationTypes();

// The variation categories (XgVariationCategory): types whose parameters mean the same share
// one.
enum class VariationCategory {
  ReverbFamily = 0,
  DelayLcr = 1,
  DelayLr = 2,
  Echo = 3,
  ChorusCeleste = 4,
  Flanger = 5,
  Symphonic = 6,
  RotarySpeaker = 7,
  Tremolo = 8,
  AutoPan = 9,
  Phaser = 10,
  Distortion = 11,
  CrossDelay = 12,
  EarlyReflection = 13,
  GateReverb = 14,
  Karaoke = 15,
  AmpSimulator = 16,
  ThreeBandEq = 17,
  TwoBandEq = 18,
  AutoWah = 19,
  Unnamed = 20,  // no effect, THRU and types this program does not know
};

// One effect parameter: its name without the block word ("LFO freq. (Hz)") and its values.
struct EffectParameter {
  std::string_view name;
  SysexValueList values = kZeroTo127;
};

// Parameter 1..16 of the reverb block, of the chorus block, and of the variation block for a
// variation category (XgVariationCategory). An empty name: the parameter has no use there.
EffectParameter XgReverbParameter(int number);
EffectParameter XgChorusParameter(int number);
EffectParameter XgVariationParameter(int category, int number);

}  // namespace davuvi
