// The XG effect block 02 01 xx: reverb (00..15), chorus (20..35) and variation (40..75).

#include "device/SysexParameterMaps.h"
#include "device/XgEffectTypes.h"

namespace davuvi {

namespace {

constexpr NamedValue kConnectionNames[] = {{0, "insertion"}, {1, "system"}};
// Data 0..15 name parts 1..16, and 127 is off. EntryOf shows any other value as its plain number.
constexpr NamedValue kVariationPartNames[] = {
    {0, "part 1"},   {1, "part 2"},   {2, "part 3"},   {3, "part 4"},   {4, "part 5"},
    {5, "part 6"},   {6, "part 7"},   {7, "part 8"},   {8, "part 9"},   {9, "part 10"},
    {10, "part 11"}, {11, "part 12"}, {12, "part 13"}, {13, "part 14"}, {14, "part 15"},
    {15, "part 16"}, {127, "off"},
};

// Entries that leave out their value list take kZeroTo127, the ParameterEntry default.
constexpr ParameterEntry kBlockParameters[] = {
    {0x0C, "Reverb return"},
    {0x0D, "Reverb pan", kPan},
    {0x2C, "Chorus return"},
    {0x2D, "Chorus pan", kPan},
    {0x2E, "Chorus send to reverb"},
    {0x56, "Variation return"},
    {0x57, "Variation pan", kPan},
    {0x58, "Variation send to reverb"},
    {0x59, "Variation send to chorus"},
    {0x5A, "Variation connection", {.names = kConnectionNames}},
    {0x5B, "Variation part", {.names = kVariationPartNames}},
    {0x5C, "Variation mod. wheel control depth", kSigned64},
    {0x5D, "Variation bend control depth", kSigned64},
    {0x5E, "Variation channel pressure control depth", kSigned64},
    {0x5F, "Variation AC1 control depth", kSigned64},
    {0x60, "Variation AC2 control depth", kSigned64},
};

// Type lists carry two data bytes, MSB then LSB, so a type reads as MSB * 128 + LSB.
SysexValueList TypeList(std::span<const NamedValue> types) {
  return {.names = types, .encoding = ValueEncoding::MsbLsb, .dataBytes = 2};
}

NamedParameter Xg(std::string_view block, std::string_view name, const SysexValueList& values) {
  return {"XG " + std::string(block) + ' ' + std::string(name), values};
}

// Parameter `number` of a block; the ones without a use keep their number.
NamedParameter BlockParameter(std::string_view block, const EffectParameter& parameter,
                              int number) {
  // A parameter its table leaves out, such as reverb 14, becomes "XG Reverb parameter 14" with the
  // values 0..127.
  if (parameter.name.empty()) return Xg(block, "parameter " + std::to_string(number), kZeroTo127);
  return Xg(block, parameter.name, parameter.values);
}

// Variation parameters 1..10 are sent as two bytes, MSB first, at 42, 44 .. 54.
NamedParameter VariationParameter(int category, int number) {
  NamedParameter described =
      BlockParameter("Variation", XgVariationParameter(category, number), number);
  // Parameters 11..16, at 70..75, keep a single data byte.
  if (number <= 10) {
    described.values.encoding = ValueEncoding::MsbLsb;
    described.values.dataBytes = 2;
  }
  return described;
}

}  // namespace

std::optional<NamedParameter> DescribeXgEffectParameter(std::uint8_t low, int variationCategory) {
  switch (low) {
    case 0x00:
      return Xg("Reverb", "type", TypeList(XgReverbTypes()));
    case 0x01:
      return Xg("Reverb", "type LSB", kZeroTo127);
    case 0x20:
      return Xg("Chorus", "type", TypeList(XgChorusTypes()));
    case 0x21:
      return Xg("Chorus", "type LSB", kZeroTo127);
    case 0x40:
      return Xg("Variation", "type", TypeList(XgVariationTypes()));
    case 0x41:
      return Xg("Variation", "type LSB", kZeroTo127);
    default:
      break;
  }
  // 02..0B are reverb parameters 1..10, and 10..15 are parameters 11..16. For example, 0x13 gives
  // 0x13 - 0x10 + 11 = 14.
  if (low >= 0x02 && low <= 0x0B)
    return BlockParameter("Reverb", XgReverbParameter(low - 1), low - 1);
  if (low >= 0x10 && low <= 0x15)
    return BlockParameter("Reverb", XgReverbParameter(low - 0x10 + 11), low - 0x10 + 11);
  // Chorus follows the same layout 0x20 higher: 0x25 gives 0x25 - 0x21 = 4.
  if (low >= 0x22 && low <= 0x2B)
    return BlockParameter("Chorus", XgChorusParameter(low - 0x21), low - 0x21);
  if (low >= 0x30 && low <= 0x35)
    return BlockParameter("Chorus", XgChorusParameter(low - 0x30 + 11), low - 0x30 + 11);
  // Only even addresses count here: 0x4A gives (0x4A - 0x42) / 2 + 1 = 5. An odd address such as
  // 0x43 finds no table entry either, so it describes nothing.
  if (low >= 0x42 && low <= 0x55 && low % 2 == 0)
    return VariationParameter(variationCategory, (low - 0x42) / 2 + 1);
  if (low >= 0x70 && low <= 0x75) return VariationParameter(variationCategory, low - 0x70 + 11);
  // These names already hold their block, so only "XG " goes in front of them.
  if (const ParameterEntry* entry = FindParameter(kBlockParameters, low))
    return NamedParameter{"XG " + std::string(entry->name), entry->values};
  // Addresses between the ranges, such as 0x16, have no parameter.
  return std::nullopt;
}

}  // namespace davuvi
