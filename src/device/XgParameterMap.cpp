// The XG address map: system (00 00 xx), effects (02 01 xx), multi part (08 pp xx) and drum
// setup (3n rr xx).

#include <array>

#include "device/InstrumentCatalogue.h"
#include "device/SysexParameterMaps.h"

namespace davuvi {

namespace {

constexpr NamedValue kModeNames[] = {{0, "on"}};
constexpr NamedValue kResetNames[] = {{0, "reset"}};
constexpr NamedValue kDrumSetupNames[] = {
    {0, "drum setup 1"}, {1, "drum setup 2"}, {2, "drum setup 3"}, {3, "drum setup 4"}};
constexpr NamedValue kMonoPolyNames[] = {{0, "mono"}, {1, "poly"}};
constexpr NamedValue kPartAssignNames[] = {{0, "single"}, {1, "multi"}, {2, "inst (for drum)"}};
constexpr NamedValue kDrumAssignNames[] = {{0, "single"}, {1, "multi"}};
constexpr NamedValue kPartModeNames[] = {{0, "normal"},  {1, "drum"},    {2, "drums 1"},
                                         {3, "drums 2"}, {4, "drums 3"}, {5, "drums 4"}};
constexpr NamedValue kOffNames[] = {{0, "off"}};
// The receive channel stores 0..15, shown 1..16 through the display offset 1; the value 127 is
// named off.
constexpr NamedValue kRxChannelOffNames[] = {{127, "off"}};

// Master tune: four nibbles, 000..7FF for -102.4..+102.3 cent.
constexpr SysexValueList kMasterTune{
    .range = ValueRange{0, 0x7FF, -1024}, .encoding = ValueEncoding::Nibbles, .dataBytes = 4};
// Detune: two nibbles, 00..FF for -12.8..+12.7 Hz.
constexpr SysexValueList kDetune{
    .range = ValueRange{0, 0xFF, -128}, .encoding = ValueEncoding::Nibbles, .dataBytes = 2};

// The system block 00 00 xx, keyed by the low byte. Master tune spans four data bytes from 0x00,
// so 0x01..0x03 have no entries and get the hex fallback name of DescribeXgParameter.
constexpr ParameterEntry kSystem[] = {
    {0x00, "master tune (0.1 cent)", kMasterTune},
    {0x04, "master volume"},
    {0x06, "transpose (semitones)", kSemitones24},
    {0x7D, "reset drum setup map", {.names = kDrumSetupNames}},
    {0x7E, "mode", {.names = kModeNames}},
    {0x7F, "all parameter reset", {.names = kResetNames}},
};

// The multi part block 08 pp xx, keyed by the low byte. Bank select and program number
// (0x01..0x03) are handled in MultiPartParameter, and the controller blocks come from
// kControllerSources. Detune at 0x09 takes two nibble bytes, so 0x0A has no entry.
constexpr ParameterEntry kMultiPart[] = {
    {0x00, "element reserve", Numbers(0, 32)},
    {0x04, "rx. channel", {.names = kRxChannelOffNames, .range = ValueRange{0, 15, 1}}},
    {0x05, "mono/poly mode", {.names = kMonoPolyNames}},
    {0x06, "assign mode", {.names = kPartAssignNames}},
    {0x07, "use for rythm part", {.names = kPartModeNames}},
    {0x08, "pitch key shift (semitones)", kSemitones24},
    {0x09, "detune (0.1 Hz)", kDetune},
    {0x0B, "volume"},
    {0x0C, "velocity sense depth"},
    {0x0D, "velocity sense offset"},
    {0x0E, "panpot", kRandomPan},
    {0x0F, "key range low"},
    {0x10, "key range high"},
    {0x11, "dry level"},
    {0x12, "chorus send level"},
    {0x13, "reverb send level"},
    {0x14, "variation send level"},
    {0x15, "vibrato rate", kSigned64},
    {0x16, "vibrato depth", kSigned64},
    {0x17, "vibrato delay", kSigned64},
    {0x18, "TVF cutoff", kSigned64},
    {0x19, "TVF resonance", kSigned64},
    {0x1A, "TVF&TVA env. attack", kSigned64},
    {0x1B, "TVF&TVA env. decay", kSigned64},
    {0x1C, "TVF&TVA env. release", kSigned64},
    {0x30, "rx. pitch bend", kOffOn},
    {0x31, "rx. channel pressure", kOffOn},
    {0x32, "rx. program change", kOffOn},
    {0x33, "rx. control change", kOffOn},
    {0x34, "rx. poly pressure", kOffOn},
    {0x35, "rx. note message", kOffOn},
    {0x36, "rx. RPN", kOffOn},
    {0x37, "rx. NRPN", kOffOn},
    {0x38, "rx. modulation", kOffOn},
    {0x39, "rx. volume", kOffOn},
    {0x3A, "rx. panpot", kOffOn},
    {0x3B, "rx. expression", kOffOn},
    {0x3C, "rx. hold1", kOffOn},
    {0x3D, "rx. portamento", kOffOn},
    {0x3E, "rx. sostenuto", kOffOn},
    {0x3F, "rx. soft pedal", kOffOn},
    {0x40, "rx. bank select", kOffOn},
    {0x41, "scale tuning C", kSigned64},
    {0x42, "scale tuning C#", kSigned64},
    {0x43, "scale tuning D", kSigned64},
    {0x44, "scale tuning D#", kSigned64},
    {0x45, "scale tuning E", kSigned64},
    {0x46, "scale tuning F", kSigned64},
    {0x47, "scale tuning F#", kSigned64},
    {0x48, "scale tuning G", kSigned64},
    {0x49, "scale tuning G#", kSigned64},
    {0x4A, "scale tuning A", kSigned64},
    {0x4B, "scale tuning A#", kSigned64},
    {0x4C, "scale tuning B", kSigned64},
    {0x59, "cc1 controller", Numbers(0, 95)},
    {0x60, "cc2 controller", Numbers(0, 95)},
    {0x67, "portamento switch", kOffOn},
    {0x68, "portamento time"},
    {0x69, "pitch env. initial level", kSigned64},
    {0x6A, "pitch env. attack time", kSigned64},
    {0x6B, "pitch env. release level", kSigned64},
    {0x6C, "pitch env. release time", kSigned64},
    {0x6D, "velocity limit low", Numbers(1, 127)},
    {0x6E, "velocity limit high", Numbers(1, 127)},
};

// Each controller source has six parameters in a row, starting at its first address.
struct ControllerSource {
  // The address of the source's parameter 0, pitch control, in the multi part block.
  std::uint8_t first;
  // This prefix goes before the parameter name, as in "bend pitch control (semitones)".
  std::string_view name;
};
// Six-byte blocks: mod 0x1D..0x22, bend 0x23..0x28, channel pressure 0x4D..0x52, poly pressure
// 0x53..0x58, cc1 0x5A..0x5F and cc2 0x61..0x66. The blocks do not overlap, and the cc1 and cc2
// controller numbers at 0x59 and 0x60 sit just before their blocks.
constexpr ControllerSource kControllerSources[] = {
    {0x1D, "mod"},           {0x23, "bend"}, {0x4D, "channel pressure"},
    {0x53, "poly pressure"}, {0x5A, "cc1"},  {0x61, "cc2"},
};
// Keyed by the distance from the source's first address, 0..5.
constexpr ParameterEntry kControllerParameters[] = {
    {0, "pitch control (semitones)", kSemitones24},
    {1, "TVF cutoff control (cent)", kSigned64},
    {2, "amplitude control (%)", kSigned64},
    {3, "LFO pitch depth (cent)"},
    {4, "LFO TVF depth (cent)"},
    {5, "LFO TVA depth (%)"},
};

// The drum setup block 3n rr xx, keyed by the low byte. For alternate group, 0 is named off and
// 1..127 are shown as they are.
constexpr ParameterEntry kDrumSetup[] = {
    {0x00, "pitch coarse (semitones)", kSigned64},
    {0x01, "pitch fine (cent)", kSigned64},
    {0x02, "TVA level"},
    {0x03, "alternate group #", {.names = kOffNames, .range = ValueRange{1, 127, 1}}},
    {0x04, "panpot", kRandomPan},
    {0x05, "rev. depth factor (*)"},
    {0x06, "cho. depth factor (*)"},
    {0x07, "var. depth factor (*)"},
    {0x08, "assign mode", {.names = kDrumAssignNames}},
    {0x09, "rx. note off", kOffOn},
    {0x0A, "rx. note on", kOffOn},
    {0x0B, "filter cutoff frequency", kSigned64},
    {0x0C, "filter resonance", kSigned64},
    {0x0D, "env. attack rate", kSigned64},
    {0x0E, "env. decay1 rate", kSigned64},
    {0x0F, "env. decay2 rate", kSigned64},
};

// Every name built in this file passes through here, so each begins with "XG ".
NamedParameter Xg(std::string_view name, const SysexValueList& values) {
  return {"XG " + std::string(name), values};
}

// part is the 1-based part number. Lookup order is the three bank and program addresses, then
// kMultiPart, then the controller blocks, so 0x59 (cc1 controller) is found in kMultiPart before
// any source is tried.
std::optional<NamedParameter> MultiPartParameter(std::uint8_t offset, int part) {
  switch (offset) {
    case 0x01:
      return Xg(WithPart("bank select MSB", part),
                BankSelectValues(DeviceMode::XG, BankSelectByte::Msb));
    case 0x02:
      return Xg(WithPart("bank select LSB", part),
                BankSelectValues(DeviceMode::XG, BankSelectByte::Lsb));
    case 0x03:
      return Xg(WithPart("program number", part), GmProgramValues());
    default:
      break;
  }
  if (const ParameterEntry* entry = FindParameter(kMultiPart, offset))
    return Xg(WithPart(entry->name, part), entry->values);
  // Every source whose first address is not above the offset is tried, and only one can lie within
  // 0..5 of it. Example: 0x50 is 0x33 past mod and 0x2D past bend, neither with an entry, and 3
  // past channel pressure, which gives "channel pressure LFO pitch depth (cent)".
  for (const ControllerSource& source : kControllerSources) {
    // Skipping sources that start above the offset keeps offset - first from going negative before
    // the cast to a byte.
    if (offset < source.first) continue;
    if (const ParameterEntry* entry =
            FindParameter(kControllerParameters, static_cast<std::uint8_t>(offset - source.first)))
      return Xg(WithPart(std::string(source.name) + ' ' + std::string(entry->name), part),
                entry->values);
  }
  // Offsets that fall in no block, such as 0x29..0x2F, end here and are given the hex name by
  // DescribeXgParameter.
  return std::nullopt;
}

std::optional<NamedParameter> Named(std::uint8_t high, std::uint8_t mid, std::uint8_t low,
                                    int variationCategory) {
  if (high == 0x00 && mid == 0x00) {
    if (const ParameterEntry* entry = FindParameter(kSystem, low))
      return Xg(entry->name, entry->values);
    return std::nullopt;
  }
  // In the effect block 02 01 xx, a parameter's meaning depends on the variation category, which
  // is passed through unchanged.
  if (high == 0x02 && mid == 0x01) return DescribeXgEffectParameter(low, variationCategory);
  // mid is the part: 0x00..0x0F become parts 1..16.
  if (high == 0x08 && mid < 0x10) return MultiPartParameter(low, mid + 1);
  // A high byte of 0x30..0x33 selects drum setup 1..4, and mid is the note number. For example, 31
  // 24 00 reads "XG pitch coarse (semitones) drum setup 2 key 36".
  if ((high & 0xF0) == 0x30 && (high & 0x0F) < 4) {
    if (const ParameterEntry* entry = FindParameter(kDrumSetup, low))
      return Xg(std::string(entry->name) + " drum setup " + std::to_string((high & 0x0F) + 1) +
                    " key " + std::to_string(mid),
                entry->values);
  }
  return std::nullopt;
}

}  // namespace

NamedParameter DescribeXgParameter(std::uint8_t high, std::uint8_t mid, std::uint8_t low,
                                   int variationCategory) {
  if (std::optional<NamedParameter> named = Named(high, mid, low, variationCategory))
    return *std::move(named);
  // Any address without a name still gets one, built from its three bytes with the default 0..127
  // values, so callers always receive a NamedParameter.
  return Xg("parameter " + HexBytes(std::array{high, mid, low}), kZeroTo127);
}

}  // namespace davuvi
