// The XG effect types and the grouping of variation types into categories.

#include "device/XgEffectTypes.h"

#include "device/SysexDescriber.h"

namespace davuvi {

namespace {

// Packs the two type bytes into one list value: Type(0x41, 8), Chorus4, is 65 * 128 + 8 = 8328,
// and Type(0x01, 1), Hall2, is 129. An LSB of 128 or more would overlap the values of the next
// MSB.
constexpr int Type(int msb, int lsb) {
  return msb * 128 + lsb;
}

// The reverb choices in value order, with "No effect" as 0. The types at MSB 0x10..0x13 follow
// Plate after a gap.
constexpr NamedValue kReverbTypes[] = {
    {Type(0x00, 0), "No effect"},  {Type(0x01, 0), "Hall1"},  {Type(0x01, 1), "Hall2"},
    {Type(0x02, 0), "Room1"},      {Type(0x02, 1), "Room2"},  {Type(0x02, 2), "Room3"},
    {Type(0x03, 0), "Stage1"},     {Type(0x03, 1), "Stage2"}, {Type(0x04, 0), "Plate"},
    {Type(0x10, 0), "White Room"}, {Type(0x11, 0), "Tunnel"}, {Type(0x12, 0), "Canyon"},
    {Type(0x13, 0), "Basement"},
};

// The chorus choices use MSBs 0x41..0x44. LSB 8 gives Chorus4, Celes4 and Flange3.
constexpr NamedValue kChorusTypes[] = {
    {Type(0x00, 0), "No effect"}, {Type(0x41, 0), "Chorus1"}, {Type(0x41, 1), "Chorus2"},
    {Type(0x41, 2), "Chorus3"},   {Type(0x41, 8), "Chorus4"}, {Type(0x42, 0), "Celes1"},
    {Type(0x42, 1), "Celes2"},    {Type(0x42, 2), "Celes3"},  {Type(0x42, 8), "Celes4"},
    {Type(0x43, 0), "Flange1"},   {Type(0x43, 1), "Flange2"}, {Type(0x43, 8), "Flange3"},
    {Type(0x44, 0), "Symphonic"},
};

// Unlike the reverb and chorus lists, this one has no "No effect" entry. It is also not in value
// order: THRU (0x40 * 128 = 8192) comes after AutoWah (0x4E * 128 = 9984).
constexpr NamedValue kVariationTypes[] = {
    {Type(0x01, 0), "Hall1"},         {Type(0x01, 1), "Hall2"},
    {Type(0x02, 0), "Room1"},         {Type(0x02, 1), "Room2"},
    {Type(0x02, 2), "Room3"},         {Type(0x03, 0), "Stage1"},
    {Type(0x03, 1), "Stage2"},        {Type(0x04, 0), "Plate"},
    {Type(0x05, 0), "Delay L,C,R"},   {Type(0x06, 0), "Delay L,R"},
    {Type(0x07, 0), "Echo"},          {Type(0x08, 0), "Cross Delay"},
    {Type(0x09, 0), "ER1"},           {Type(0x09, 1), "ER2"},
    {Type(0x0A, 0), "Gate Reverb"},   {Type(0x0B, 0), "Reverse Gate"},
    {Type(0x14, 0), "Karaoke1"},      {Type(0x14, 1), "Karaoke2"},
    {Type(0x14, 2), "Karaoke3"},      {Type(0x41, 0), "Chorus1"},
    {Type(0x41, 1), "Chorus2"},       {Type(0x41, 2), "Chorus3"},
    {Type(0x41, 8), "Chorus4"},       {Type(0x42, 0), "Celes1"},
    {Type(0x42, 1), "Celes2"},        {Type(0x42, 2), "Celes3"},
    {Type(0x42, 8), "Celes4"},        {Type(0x43, 0), "Flange1"},
    {Type(0x43, 1), "Flange2"},       {Type(0x43, 8), "Flange3"},
    {Type(0x44, 0), "Symphonic"},     {Type(0x45, 0), "Rotary Speaker"},
    {Type(0x46, 0), "Tremolo"},       {Type(0x47, 0), "Auto Pan"},
    {Type(0x48, 0), "Phaser1"},       {Type(0x48, 8), "Phaser2"},
    {Type(0x49, 0), "Distortion"},    {Type(0x4A, 0), "Over Drive"},
    {Type(0x4B, 0), "Amp Simulator"}, {Type(0x4C, 0), "3-Band EQ"},
    {Type(0x4D, 0), "2-Band EQ"},     {Type(0x4E, 0), "AutoWah"},
    {Type(0x40, 0), "THRU"},
};

}  // namespace

// Each accessor returns a span over a constant array with static storage, so the span stays valid
// for the whole run.
std::span<const NamedValue> XgReverbTypes() {
  return kReverbTypes;
}
std::span<const NamedValue> XgChorusTypes() {
  return kChorusTypes;
}
std::span<const NamedValue> XgVariationTypes() {
  return kVariationTypes;
}

// The cases are MSB values, as passed to Type, so every variation type with the same MSB shares a
// category: MSB 0x42 (Celes1..Celes4) gives ChorusCeleste, 4, and so does 0x41.
int XgVariationCategory(int variationType) {
  using enum VariationCategory;
  // A negative value gives DelayLcr, 1, rather than Unnamed.
  if (variationType < 0) return static_cast<int>(DelayLcr);  // no type set yet
  // Any value the switch does not name keeps Unnamed, 20. This covers 0x00, THRU's 0x40 and values
  // above 0x4E.
  VariationCategory category = Unnamed;
  switch (variationType) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    // 0x10..0x13 are the reverb-only types White Room to Basement. They count as the reverb family
    // even though the variation list has none of them.
    case 0x10:
    case 0x11:
    case 0x12:
    case 0x13:
      category = ReverbFamily;
      break;
    case 0x05:
      category = DelayLcr;
      break;
    case 0x06:
      category = DelayLr;
      break;
    case 0x07:
      category = Echo;
      break;
    case 0x08:
      category = CrossDelay;
      break;
    case 0x09:
      category = EarlyReflection;
      break;
    case 0x0A:
    case 0x0B:
      category = GateReverb;
      break;
    case 0x14:
      category = Karaoke;
      break;
    case 0x41:
    case 0x42:
      category = ChorusCeleste;
      break;
    case 0x43:
      category = Flanger;
      break;
    case 0x44:
      category = Symphonic;
      break;
    case 0x45:
      category = RotarySpeaker;
      break;
    case 0x46:
      category = Tremolo;
      break;
    case 0x47:
      category = AutoPan;
      break;
    case 0x48:
      category = Phaser;
      break;
    case 0x49:
    case 0x4A:
      category = Distortion;
      break;
    case 0x4B:
      category = AmpSimulator;
      break;
    case 0x4C:
      category = ThreeBandEq;
      break;
    case 0x4D:
      category = TwoBandEq;
      break;
    case 0x4E:
      category = AutoWah;
      break;
    default:
      break;
  }
  // The enum's number is returned, so results lie in 0..20.
  return static_cast<int>(category);
}

}  // namespace davuvi
