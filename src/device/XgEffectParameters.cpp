// The parameters of the XG reverb and chorus blocks and of each variation category, by their
// number 1..16. Parameters a type does not use are left out.

#include "device/XgEffectTypes.h"

namespace davuvi {

namespace {

// Ties a parameter to its number 1..16. Tables list only the numbers a type uses, and Find
// searches them in order.
struct NumberedParameter {
  int number;
  EffectParameter parameter;
};
using ParameterTable = std::span<const NumberedParameter>;

// The building blocks the types share.
constexpr EffectParameter kLfoFrequency{"LFO freq. (Hz)"};
constexpr EffectParameter kLfoDepth{"LFO depth"};
// Shared by the reverb, chorus and many variation tables. Data 1..127 show as -63..63.
constexpr EffectParameter kFeedbackLevel{"feedback level", kSigned63};
constexpr EffectParameter kDelayOffset{"delay offset"};
// A two-argument Numbers shows each data value as itself, so data 8 shows 8.
constexpr EffectParameter kEqLowFrequency{"EQ low freq. (kHz)", Numbers(8, 40)};
// Data 52..76 show -12..12, so data 64 gives -12 + (64 - 52) = 0. The high and mid gains use the
// same mapping.
constexpr EffectParameter kEqLowGain{"EQ low gain (dB)", Numbers(52, 76, -12)};
constexpr EffectParameter kEqHighFrequency{"EQ high freq. (kHz)", Numbers(28, 58)};
constexpr EffectParameter kEqHighGain{"EQ high gain (dB)", Numbers(52, 76, -12)};
// Starts at data 4 rather than 8. Both EQ variation tables use it.
constexpr EffectParameter kEqWideLowFrequency{"EQ low freq. (kHz)", Numbers(4, 40)};
constexpr EffectParameter kEqMidFrequency{"EQ mid freq. (kHz)", Numbers(14, 54)};
constexpr EffectParameter kEqMidGain{"EQ mid gain (dB)", Numbers(52, 76, -12)};
// Data 10..120 make a list of 111 entries.
constexpr EffectParameter kEqMidWidth{"EQ mid width", Numbers(10, 120)};
// Inside this namespace the name kDryWet is taken by this parameter, so the shared value list must
// be named with its namespace.
constexpr EffectParameter kDryWet{"dry/wet", davuvi::kDryWet};
constexpr EffectParameter kHpfCutoff{"HPF cutoff (kHz)", Numbers(0, 52)};
constexpr EffectParameter kLpfCutoff{"LPF cutoff (kHz)", Numbers(34, 60)};
constexpr EffectParameter kHighDamp{"high damp", Numbers(1, 10)};
constexpr EffectParameter kDiffusion{"diffusion", Numbers(0, 10)};
constexpr EffectParameter kInitialDelay{"initial delay", Numbers(0, 63)};
constexpr EffectParameter kDensity{"density", Numbers(0, 3)};
constexpr EffectParameter kRoomSize{"room size", Numbers(0, 44)};
constexpr EffectParameter kLiveness{"liveness", Numbers(0, 10)};
// A name alone leaves the value list at whatever EffectParameter gives by default.
constexpr EffectParameter kDrive{"drive"};
constexpr EffectParameter kOutputLevel{"output level"};
constexpr EffectParameter kEdge{"edge (clip curve)"};
// 04..7C: -180..+180 degrees in steps of 3.
constexpr EffectParameter kPhaseDifference{
    "LFO phase diff. (deg)",
    {.range = ValueRange{.low = 4, .high = 124, .shownLow = -180, .step = 3}}};
// Also serves the phaser's diffusion, which is a mono or stereo choice rather than a number.
constexpr NamedValue kMonoStereoNames[] = {{0, "mono"}, {1, "stereo"}};
constexpr EffectParameter kInputMode{"input mode", {.names = kMonoStereoNames}};
// Delay times in 0.1 ms steps; the variation block sends them as two bytes.
constexpr SysexValueList kLongDelay = Numbers(1, 7150);
// Entries() builds one string per value: 3550 here and 7150 for kLongDelay.
constexpr SysexValueList kShortDelay = Numbers(1, 3550);

constexpr NamedValue kInputSelectNames[] = {{0, "L"}, {1, "R"}, {2, "L&R"}};
constexpr NamedValue kReflectionTypeNames[] = {{0, "S-H"},     {1, "L-H"},   {2, "Random"},
                                               {3, "Reverse"}, {4, "Plate"}, {5, "Spring"}};
constexpr NamedValue kGateTypeNames[] = {{0, "TypeA"}, {1, "TypeB"}};
constexpr NamedValue kPanDirectionNames[] = {{0, "L<->R"},  {1, "L->R"},   {2, "L<-R"},
                                             {3, "L turn"}, {4, "R turn"}, {5, "L/R"}};
constexpr NamedValue kAmpTypeNames[] = {{0, "off"}, {1, "stack"}, {2, "combo"}, {3, "tube"}};

// Serves both the reverb block and the reverb-family variation category. Numbers 14 and 16 are
// absent, so their addresses show as numbered parameters.
constexpr NumberedParameter kReverb[] = {
    {1, {"time (s)", Numbers(0, 69)}},
    {2, kDiffusion},
    {3, kInitialDelay},
    {4, kHpfCutoff},
    {5, kLpfCutoff},
    {6, {"width (m)", Numbers(0, 37)}},
    {7, {"heigth (m)", Numbers(0, 73)}},
    {8, {"depth (m)", Numbers(0, 104)}},
    {9, {"wall vari.", Numbers(0, 30)}},
    {10, kDryWet},
    {11, {"delay", Numbers(0, 63)}},
    {12, kDensity},
    {13, {"er/rev balance", {.range = ValueRange{1, 127, -63, "er (-63)", "rev (63)"}}}},
    {15, kFeedbackLevel},
};

// Only the chorus block reads this table. The chorus-type variation category uses kChorusCeleste,
// which lacks 14 and 15.
constexpr NumberedParameter kChorus[] = {
    {1, kLfoFrequency},   {2, kLfoDepth},         {3, kFeedbackLevel},   {4, kDelayOffset},
    {6, kEqLowFrequency}, {7, kEqLowGain},        {8, kEqHighFrequency}, {9, kEqHighGain},
    {10, kDryWet},        {14, kPhaseDifference}, {15, kInputMode},
};

// The delay times sit at 1..4, inside the range 1..10 that VariationParameter sends as two bytes,
// which values above 127 need.
constexpr NumberedParameter kDelayLcr[] = {
    {1, {"Lch delay (0.1 ms)", kLongDelay}},
    {2, {"Rch delay (0.1 ms)", kLongDelay}},
    {3, {"Cch delay (0.1 ms)", kLongDelay}},
    {4, {"feedback delay (0.1 ms)", kLongDelay}},
    {5, kFeedbackLevel},
    {6, {"Cch level"}},
    {7, kHighDamp},
    {10, kDryWet},
    {13, kEqLowFrequency},
    {14, kEqLowGain},
    {15, kEqHighFrequency},
    {16, kEqHighGain},
};

// Unlike kDelayLcr, this table has no centre channel, so parameter 6 is the high damp.
constexpr NumberedParameter kDelayLr[] = {
    {1, {"Lch delay (0.1 ms)", kLongDelay}},
    {2, {"Rch delay (0.1 ms)", kLongDelay}},
    {3, {"feedback delay 1 (0.1 ms)", kLongDelay}},
    {4, {"feedback delay 2 (0.1 ms)", kLongDelay}},
    {5, kFeedbackLevel},
    {6, kHighDamp},
    {10, kDryWet},
    {13, kEqLowFrequency},
    {14, kEqLowGain},
    {15, kEqHighFrequency},
    {16, kEqHighGain},
};

// The echo keeps separate left and right feedback levels at 2 and 4 instead of the shared
// kFeedbackLevel.
constexpr NumberedParameter kEcho[] = {
    {1, {"Lch delay1 (0.1 ms)", kShortDelay}},
    {2, {"Lch feedback level", kSigned63}},
    {3, {"Rch delay1 (0.1 ms)", kShortDelay}},
    {4, {"Rch feedback level", kSigned63}},
    {5, kHighDamp},
    {6, {"Lch delay2 (0.1 ms)", kShortDelay}},
    {7, {"Rch delay2 (0.1 ms)", kShortDelay}},
    {8, {"delay2 level"}},
    {10, kDryWet},
    {13, kEqLowFrequency},
    {14, kEqLowGain},
    {15, kEqHighFrequency},
    {16, kEqHighGain},
};

// Parameters 6..9 are unused, so they show as numbered parameters with two data bytes.
constexpr NumberedParameter kCrossDelay[] = {
    {1, {"L->R delay (0.1 ms)", kShortDelay}},
    {2, {"R->L delay (0.1 ms)", kShortDelay}},
    {3, kFeedbackLevel},
    {4, {"input select", {.names = kInputSelectNames}}},
    {5, kHighDamp},
    {10, kDryWet},
    {13, kEqLowFrequency},
    {14, kEqLowGain},
    {15, kEqHighFrequency},
    {16, kEqHighGain},
};

constexpr NumberedParameter kEarlyReflection[] = {
    {1, {"type", {.names = kReflectionTypeNames}}},
    {2, kRoomSize},
    {3, kDiffusion},
    {4, kInitialDelay},
    {5, kFeedbackLevel},
    {6, kHpfCutoff},
    {7, kLpfCutoff},
    {10, kDryWet},
    {11, kLiveness},
    {12, kDensity},
    {13, kHighDamp},
};

// The same numbers as kEarlyReflection. Only the names of the type at 1 differ.
constexpr NumberedParameter kGateReverb[] = {
    {1, {"type", {.names = kGateTypeNames}}},
    {2, kRoomSize},
    {3, kDiffusion},
    {4, kInitialDelay},
    {5, kFeedbackLevel},
    {6, kHpfCutoff},
    {7, kLpfCutoff},
    {10, kDryWet},
    {11, kLiveness},
    {12, kDensity},
    {13, kHighDamp},
};

// Parameter 1 has only a name, so its values are the EffectParameter default.
constexpr NumberedParameter kKaraoke[] = {
    {1, {"delay time"}}, {2, kFeedbackLevel}, {3, kHpfCutoff}, {4, kLpfCutoff}, {10, kDryWet},
};

constexpr NumberedParameter kChorusCeleste[] = {
    {1, kLfoFrequency},    {2, kLfoDepth},       {3, kFeedbackLevel},
    {4, kDelayOffset},     {6, kEqLowFrequency}, {7, kEqLowGain},
    {8, kEqHighFrequency}, {9, kEqHighGain},     {10, kDryWet},
};

// Here the delay offset is limited to 0..63, unlike the shared kDelayOffset.
constexpr NumberedParameter kFlanger[] = {
    {1, kLfoFrequency},    {2, kLfoDepth},
    {3, kFeedbackLevel},   {4, {"delay offset", Numbers(0, 63)}},
    {6, kEqLowFrequency},  {7, kEqLowGain},
    {8, kEqHighFrequency}, {9, kEqHighGain},
    {10, kDryWet},         {14, kPhaseDifference},
};

constexpr NumberedParameter kSymphonic[] = {
    {1, kLfoFrequency}, {2, kLfoDepth},        {3, kDelayOffset}, {6, kEqLowFrequency},
    {7, kEqLowGain},    {8, kEqHighFrequency}, {9, kEqHighGain},  {10, kDryWet},
};

constexpr NumberedParameter kRotarySpeaker[] = {
    {1, kLfoFrequency},    {2, kLfoDepth},   {6, kEqLowFrequency}, {7, kEqLowGain},
    {8, kEqHighFrequency}, {9, kEqHighGain}, {10, kDryWet},
};

// There is no dry/wet, so address 54 shows as "XG Variation parameter 10".
constexpr NumberedParameter kTremolo[] = {
    {1, kLfoFrequency},   {2, {"AM depth"}},      {3, {"PM depth"}},
    {6, kEqLowFrequency}, {7, kEqLowGain},        {8, kEqHighFrequency},
    {9, kEqHighGain},     {14, kPhaseDifference}, {15, kInputMode},
};

constexpr NumberedParameter kAutoPan[] = {
    {1, kLfoFrequency},    {2, {"L/R depth"}},
    {3, {"F/R depth"}},    {4, {"pan direction", {.names = kPanDirectionNames}}},
    {6, kEqLowFrequency},  {7, kEqLowGain},
    {8, kEqHighFrequency}, {9, kEqHighGain},
};

// The phaser puts its phase difference at 13 rather than 14, as chorus and tremolo do.
constexpr NumberedParameter kPhaser[] = {
    {1, kLfoFrequency},
    {2, kLfoDepth},
    {3, {"phase shift offset"}},
    {4, kFeedbackLevel},
    {10, kDryWet},
    {11, {"stage", Numbers(3, 10)}},
    {12, {"diffusion", {.names = kMonoStereoNames}}},
    {13, kPhaseDifference},
};

// Parameter 6 is unused, so it falls back to a numbered parameter.
constexpr NumberedParameter kDistortion[] = {
    {1, kDrive},       {2, kEqLowFrequency}, {3, kEqLowGain}, {4, kLpfCutoff},
    {5, kOutputLevel}, {7, kEqMidFrequency}, {8, kEqMidGain}, {9, kEqMidWidth},
    {10, kDryWet},     {11, kEdge},
};

constexpr NumberedParameter kAmpSimulator[] = {
    {1, kDrive},     {2, {"amp type", {.names = kAmpTypeNames}}},
    {3, kLpfCutoff}, {4, kOutputLevel},
    {10, kDryWet},   {11, kEdge},
};

// Gains 1 and 5 are written out with the same range as kEqLowGain and kEqHighGain, because their
// names fit those numbers.
constexpr NumberedParameter kThreeBandEq[] = {
    {1, {"EQ low gain (dB)", Numbers(52, 76, -12)}},
    {2, kEqMidFrequency},
    {3, kEqMidGain},
    {4, kEqMidWidth},
    {5, {"EQ high gain (dB)", Numbers(52, 76, -12)}},
    {6, kEqWideLowFrequency},
    {7, kEqHighFrequency},
};

// With only four parameters, numbers 5..16 all fall back to numbered parameters.
constexpr NumberedParameter kTwoBandEq[] = {
    {1, kEqWideLowFrequency},
    {2, kEqLowGain},
    {3, kEqHighFrequency},
    {4, kEqHighGain},
};

constexpr NumberedParameter kAutoWah[] = {
    {1, kLfoFrequency},
    {2, kLfoDepth},
    {3, {"cutoff freq. offset"}},
    {4, {"resonance", Numbers(10, 120)}},
    {6, kEqLowFrequency},
    {7, kEqLowGain},
    {8, kEqHighFrequency},
    {9, kEqHighGain},
    {10, kDryWet},
};

// Maps each named category to its table. Unnamed gets an empty span, so every lookup in it comes
// back empty.
ParameterTable TableOf(VariationCategory category) {
  switch (category) {
    case VariationCategory::ReverbFamily:
      return kReverb;
    case VariationCategory::DelayLcr:
      return kDelayLcr;
    case VariationCategory::DelayLr:
      return kDelayLr;
    case VariationCategory::Echo:
      return kEcho;
    case VariationCategory::ChorusCeleste:
      return kChorusCeleste;
    case VariationCategory::Flanger:
      return kFlanger;
    case VariationCategory::Symphonic:
      return kSymphonic;
    case VariationCategory::RotarySpeaker:
      return kRotarySpeaker;
    case VariationCategory::Tremolo:
      return kTremolo;
    case VariationCategory::AutoPan:
      return kAutoPan;
    case VariationCategory::Phaser:
      return kPhaser;
    case VariationCategory::Distortion:
      return kDistortion;
    case VariationCategory::CrossDelay:
      return kCrossDelay;
    case VariationCategory::EarlyReflection:
      return kEarlyReflection;
    case VariationCategory::GateReverb:
      return kGateReverb;
    case VariationCategory::Karaoke:
      return kKaraoke;
    case VariationCategory::AmpSimulator:
      return kAmpSimulator;
    case VariationCategory::ThreeBandEq:
      return kThreeBandEq;
    case VariationCategory::TwoBandEq:
      return kTwoBandEq;
    case VariationCategory::AutoWah:
      return kAutoWah;
    case VariationCategory::Unnamed:
      break;
  }
  return {};
}

// Returns the first entry with that number. If there is none, it returns a value-initialized
// EffectParameter, whose empty name makes BlockParameter show the number instead.
EffectParameter Find(ParameterTable table, int number) {
  for (const NumberedParameter& entry : table)
    if (entry.number == number) return entry.parameter;
  return {};
}

}  // namespace

EffectParameter XgReverbParameter(int number) {
  return Find(kReverb, number);
}

EffectParameter XgChorusParameter(int number) {
  return Find(kChorus, number);
}

// The range test keeps a cast of an arbitrary int away from TableOf. A category below
// ReverbFamily, or at or past Unnamed, yields an empty parameter at once.
EffectParameter XgVariationParameter(int category, int number) {
  const bool known = category >= static_cast<int>(VariationCategory::ReverbFamily) &&
                     category < static_cast<int>(VariationCategory::Unnamed);
  return known ? Find(TableOf(static_cast<VariationCategory>(category)), number)
               : EffectParameter{};
}

}  // namespace davuvi
