// The GS address map: system (40 00 xx), patch common with reverb and chorus (40 01 xx), part
// parameters (40 1p xx), controller assignments (40 2p xx) and drum setup (41 mp rr).

#include <array>

#include "device/InstrumentCatalogue.h"
#include "device/SysexParameterMaps.h"

namespace davuvi {

namespace {

// Turns a three-byte GS address into a parameter name and the list of values it accepts. Named
// branches on the first address byte (40 or 41) and then on the second. It hands part blocks to
// PartParameter or ControllerParameter and drum addresses to DrumParameter, and these look offsets
// up in the constant tables above. Gs prefixes every name with "GS ", and PartOfBlock turns each
// block nibble into a part number. DescribeGsParameter is the one function here with external
// linkage, and it always returns a parameter: an address that no table knows is named by its hex
// bytes with a plain 0..127 value list.
constexpr NamedValue kModeNames[] = {{0x00, "reset (on)"}, {0x7F, "re-reset (off)"}};
constexpr NamedValue kSystemModeNames[] = {{0x00, "mode-1 (single module)"},
                                           {0x01, "mode-2 (double module)"}};

constexpr NamedValue kReverbMacroNames[] = {
    {0, "Room 1"}, {1, "Room 2"}, {2, "Room 3"}, {3, "Hall 1"},
    {4, "Hall 2"}, {5, "Plate"},  {6, "Delay"},  {7, "Panning Delay"},
};
constexpr NamedValue kChorusMacroNames[] = {
    {0, "Chorus 1"},        {1, "Chorus 2"}, {2, "Chorus 3"},    {3, "Chorus 4"},
    {4, "Feedback Chorus"}, {5, "Flanger"},  {6, "Short Delay"}, {7, "Short Delay (FB)"},
};
constexpr NamedValue kMonoPolyNames[] = {{0, "mono"}, {1, "poly"}};
constexpr NamedValue kAssignModeNames[] = {{0, "single"}, {1, "limited-multi"}, {2, "full-multi"}};
constexpr NamedValue kRhythmPartNames[] = {{0, "off"}, {1, "map 1"}, {2, "map 2"}};

// Master tune: four nibbles, 0018..07E8 for -100.0..+100.0 cent.
constexpr SysexValueList kMasterTune{
    .range = ValueRange{0x18, 0x7E8, -1000}, .encoding = ValueEncoding::Nibbles, .dataBytes = 4};
// Pitch offset fine: two nibbles, 08..F8 for -12.0..+12.0 Hz.
constexpr SysexValueList kOffsetFine{
    .range = ValueRange{0x08, 0xF8, -120}, .encoding = ValueEncoding::Nibbles, .dataBytes = 2};
// The tone modify parameters: 0E..72 for -50..+50.
constexpr SysexValueList kToneModify = Numbers(0x0E, 0x72, -50);
constexpr SysexValueList kRxChannel{.range = ValueRange{0, 16, 1, {}, "off"}};

// Offsets within 40 00 xx. Master tune spans four nibble bytes (dataBytes = 4), so the next entry
// starts at 04.
constexpr ParameterEntry kSystem[] = {
    {0x00, "master tune (0.1 cent)", kMasterTune},
    {0x04, "master volume"},
    {0x05, "transpose (semitones)", kSemitones24},
    {0x06, "master pan", kPan},
};

// Offsets within 40 01 xx from 30 up. Named answers 00..1F itself (patch name and voice reserve)
// before it consults this table.
constexpr ParameterEntry kPatchCommon[] = {
    {0x30, "Reverb macro", {.names = kReverbMacroNames}},
    {0x31, "Reverb character", {.names = kReverbMacroNames}},
    {0x32, "Reverb PRE-LPF", Numbers(0, 7)},
    {0x33, "Reverb level"},
    {0x34, "Reverb time"},
    {0x35, "Reverb delay feedback"},
    {0x36, "Reverb send to chorus"},
    {0x37, "Reverb predelay time (ms)"},
    {0x38, "Chorus macro", {.names = kChorusMacroNames}},
    {0x39, "Chorus PRE-LPF", Numbers(0, 7)},
    {0x3A, "Chorus level"},
    {0x3B, "Chorus feedback"},
    {0x3C, "Chorus delay"},
    {0x3D, "Chorus rate"},
    {0x3E, "Chorus depth"},
    {0x3F, "Chorus send to reverb"},
};

// Offsets within a 40 1p block. 00 and 01 are handled by PartParameter with the bank select and
// program lists. An offset without an entry here gives nullopt, and so the generic hex name.
constexpr ParameterEntry kPart[] = {
    {0x02, "rx. channel", kRxChannel},
    {0x03, "rx. pitch bend", kOffOn},
    {0x04, "rx. channel pressure", kOffOn},
    {0x05, "rx. program change", kOffOn},
    {0x06, "rx. control change", kOffOn},
    {0x07, "rx. poly pressure", kOffOn},
    {0x08, "rx. note message", kOffOn},
    {0x09, "rx. RPN", kOffOn},
    {0x0A, "rx. NRPN", kOffOn},
    {0x0B, "rx. modulation", kOffOn},
    {0x0C, "rx. volume", kOffOn},
    {0x0D, "rx. panpot", kOffOn},
    {0x0E, "rx. expression", kOffOn},
    {0x0F, "rx. hold1", kOffOn},
    {0x10, "rx. portamento", kOffOn},
    {0x11, "rx. sostenuto", kOffOn},
    {0x12, "rx. soft", kOffOn},
    {0x13, "mono/poly mode", {.names = kMonoPolyNames}},
    {0x14, "assign mode", {.names = kAssignModeNames}},
    {0x15, "use for rythm part", {.names = kRhythmPartNames}},
    {0x16, "pitch key shift (semitones)", kSemitones24},
    {0x17, "pitch offset fine (0.1 Hz)", kOffsetFine},
    {0x19, "part level"},
    {0x1A, "velocity sense depth"},
    {0x1B, "velocity sense offset"},
    {0x1C, "panpot", kRandomPan},
    {0x1D, "key range low"},
    {0x1E, "key range high"},
    {0x1F, "cc1 controller", Numbers(0, 95)},
    {0x20, "cc2 controller", Numbers(0, 95)},
    {0x21, "chorus send level"},
    {0x22, "reverb send level"},
    {0x23, "rx. bank select", kOffOn},
    {0x24, "rx. bank select LSB", kOffOn},
    {0x30, "vibrato rate", kToneModify},
    {0x31, "vibrato depth", kToneModify},
    {0x32, "TVF cutoff", kToneModify},
    {0x33, "TVF resonance", kToneModify},
    {0x34, "TVF&TVA env. attack", kToneModify},
    {0x35, "TVF&TVA env. decay", kToneModify},
    {0x36, "TVF&TVA env. release", kToneModify},
    {0x37, "vibrato delay", kToneModify},
    {0x40, "scale tuning C", kSigned64},
    {0x41, "scale tuning C#", kSigned64},
    {0x42, "scale tuning D", kSigned64},
    {0x43, "scale tuning D#", kSigned64},
    {0x44, "scale tuning E", kSigned64},
    {0x45, "scale tuning F", kSigned64},
    {0x46, "scale tuning F#", kSigned64},
    {0x47, "scale tuning G", kSigned64},
    {0x48, "scale tuning G#", kSigned64},
    {0x49, "scale tuning A", kSigned64},
    {0x4A, "scale tuning A#", kSigned64},
    {0x4B, "scale tuning B", kSigned64},
};

// Each controller source (40 2p s0..sA) has the same eleven parameters.
constexpr std::array<std::string_view, 6> kControllerSources = {
    "mod", "bend", "channel pressure", "poly pressure", "cc1", "cc2"};
// Indexed by the low nibble of the offset in 40 2p; the high nibble picks the source in
// kControllerSources.
constexpr ParameterEntry kControllerAssignment[] = {
    {0x0, "pitch control (semitones)", kSemitones24},
    {0x1, "TVF cutoff control (cent)", kSigned64},
    {0x2, "amplitude control (%)", kSigned64},
    {0x3, "LFO1 rate control (Hz)", kSigned64},
    {0x4, "LFO1 pitch depth (cent)"},
    {0x5, "LFO1 TVF depth (cent)"},
    {0x6, "LFO1 TVA depth (%)"},
    {0x7, "LFO2 rate control (Hz)", kSigned64},
    {0x8, "LFO2 pitch depth (cent)"},
    {0x9, "LFO2 TVF depth (cent)"},
    {0xA, "LFO2 TVA depth (%)"},
};

// Drum setup 41 mp rr: p is the parameter, rr the drum key.
constexpr ParameterEntry kDrumSetup[] = {
    {0x1, "play pitch"},
    {0x2, "TVA level"},
    {0x3, "alternate group #"},
    {0x4, "panpot", kRandomPan},
    {0x5, "rev. depth factor (*)"},
    {0x6, "cho. depth factor (*)"},
    {0x7, "rx. note off", kOffOn},
    {0x8, "rx. note on", kOffOn},
};

// Part blocks: block 0 is part 10, blocks 1..9 parts 1..9, blocks A..F parts 11..16.
int PartOfBlock(int block) {
  // Example: block 0x0C gives part 13, and block 9 stays part 9.
  if (block == 0) return 10;
  return block <= 9 ? block : block + 1;
}

// Every name built in this file passes through here, so all of them carry the "GS " prefix.
NamedParameter Gs(std::string_view name, const SysexValueList& values) {
  return {"GS " + std::string(name), values};
}

// offset is the third address byte of 40 1p. part has already been mapped by PartOfBlock and is
// used only in the name, through WithPart.
std::optional<NamedParameter> PartParameter(std::uint8_t offset, int part) {
  // Bank select MSB and program number use the mode-aware bank list and the GM program names, not
  // a table entry.
  if (offset == 0x00)
    return Gs(WithPart("bank select MSB", part),
              BankSelectValues(DeviceMode::GS, BankSelectByte::Msb));
  if (offset == 0x01) return Gs(WithPart("program number", part), GmProgramValues());
  if (const ParameterEntry* entry = FindParameter(kPart, offset))
    return Gs(WithPart(entry->name, part), entry->values);
  return std::nullopt;
}

std::optional<NamedParameter> ControllerParameter(std::uint8_t offset, int part) {
  // Example: offset 0x25 is source 2, "channel pressure", with parameter 5, "LFO1 TVF depth
  // (cent)". High nibbles 6..F have no source and give nullopt.
  const int source = offset >> 4;
  if (source >= static_cast<int>(kControllerSources.size())) return std::nullopt;
  const ParameterEntry* entry =
      FindParameter(kControllerAssignment, static_cast<std::uint8_t>(offset & 0x0F));
  // Low nibbles B..F have no entry, so they give nullopt too.
  if (!entry) return std::nullopt;
  return Gs(WithPart(std::string(kControllerSources[static_cast<std::size_t>(source)]) + ' ' +
                         std::string(entry->name),
                     part),
            entry->values);
}

std::optional<NamedParameter> DrumParameter(std::uint8_t mapAndParameter, std::uint8_t key) {
  // The high nibble counts maps from 0, so 41 0p rr is map 1 and 41 1p rr is map 2. Any higher
  // nibble is rejected.
  const int map = (mapAndParameter >> 4) + 1;
  if (map > 2) return std::nullopt;
  const std::string where = "map " + std::to_string(map);
  // Parameter 0 is the map name. Only rr 00..0B are accepted here, each with values 20..7F.
  if ((mapAndParameter & 0x0F) == 0) {
    if (key > 0x0B) return std::nullopt;
    return Gs(where + " name", Numbers(0x20, 0x7F));
  }
  const ParameterEntry* entry =
      FindParameter(kDrumSetup, static_cast<std::uint8_t>(mapAndParameter & 0x0F));
  if (!entry) return std::nullopt;
  // Example: 41 14 24 is map 2, parameter 4, key 0x24, and is named "panpot map 2 key 36".
  return Gs(std::string(entry->name) + ' ' + where + " key " + std::to_string(key), entry->values);
}

std::optional<NamedParameter> Named(std::uint8_t a1, std::uint8_t a2, std::uint8_t a3) {
  // Checked before the first-byte filter because its first byte is 00, not 40 or 41.
  if (a1 == 0x00 && a2 == 0x00 && a3 == 0x7F)
    return Gs("mode (system mode set)", {.names = kSystemModeNames});
  if (a1 == 0x41) return DrumParameter(a2, a3);
  if (a1 != 0x40) return std::nullopt;
  if (a2 == 0x00) {
    if (a3 == 0x7F) return Gs("mode", {.names = kModeNames});
    if (const ParameterEntry* entry = FindParameter(kSystem, a3))
      return Gs(entry->name, entry->values);
    return std::nullopt;
  }
  if (a2 == 0x01) {
    // 40 01 00..0F are the patch name characters. 10..1F are the voice reserve of each block,
    // numbered with the same block-to-part mapping as part addresses.
    if (a3 <= 0x0F) return Gs("patch name", Numbers(0x20, 0x7F));
    if (a3 <= 0x1F) return Gs(WithPart("voice reserve", PartOfBlock(a3 & 0x0F)), Numbers(0, 24));
    if (const ParameterEntry* entry = FindParameter(kPatchCommon, a3))
      return Gs(entry->name, entry->values);
    return std::nullopt;
  }
  // Any other second byte is a block. Example: 40 1A 15 is part 11, "use for rythm part". High
  // nibbles other than 1 and 2 (40 3x and up) give nullopt.
  const int part = PartOfBlock(a2 & 0x0F);
  if ((a2 & 0xF0) == 0x10) return PartParameter(a3, part);
  if ((a2 & 0xF0) == 0x20) return ControllerParameter(a3, part);
  return std::nullopt;
}

}  // namespace

NamedParameter DescribeGsParameter(std::uint8_t a1, std::uint8_t a2, std::uint8_t a3) {
  // *std::move moves the NamedParameter out of the optional rather than copying it.
  if (std::optional<NamedParameter> named = Named(a1, a2, a3)) return *std::move(named);
  return Gs("parameter " + HexBytes(std::array{a1, a2, a3}), kZeroTo127);
}

}  // namespace davuvi
