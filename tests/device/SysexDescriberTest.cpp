/*
 * Tests for DescribeSysex, which turns the bytes of a GM, GS or XG system exclusive message
 * (starting at the maker byte, with no F0) into a one-line name and a list of the values its data
 * can take, and for the instrument catalogue's names and lists. The Gs and Xg helpers build
 * one-address parameter changes so that tables of cases and sweeps over whole address blocks can
 * be written briefly. The sweeps check the rules that other code depends on: the family prefix,
 * the mode words and the rhythm part number. XG variation parameters are named by a category that
 * the caller works out from the variation type and passes in as a second argument.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "device/InstrumentCatalogue.h"
#include "device/SysexDescriber.h"

namespace davuvi {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A GS data set to one address with one data byte and its checksum.
Bytes Gs(std::uint8_t a1, std::uint8_t a2, std::uint8_t a3, std::uint8_t data = 0) {
  // Roland checksum: the data byte is chosen so that the address bytes, the data byte and the
  // checksum add up to a multiple of 128. For 40 00 7F with data 0: the sum is 191, 191 % 128 =
  // 63, and 128 - 63 = 65 = 0x41, the byte seen in the GS mode messages. The outer % 128 turns 128
  // into 0 when the sum is already a multiple of 128.
  const int sum = a1 + a2 + a3 + data;
  // Layout: maker 0x41, device 0x10, model 0x42, command 0x12 (data set), three address bytes, the
  // data byte, the checksum, then F7.
  return {
      0x41, 0x10, 0x42, 0x12, a1, a2, a3, data, static_cast<std::uint8_t>((128 - sum % 128) % 128),
      0xF7};
}

// An XG parameter change to one address with one data byte.
Bytes Xg(std::uint8_t high, std::uint8_t mid, std::uint8_t low, std::uint8_t data = 0) {
  // Layout: maker 0x43, device 0x10, model 0x4C, three address bytes, one data byte, then F7. XG
  // parameter changes carry no checksum.
  return {0x43, 0x10, 0x4C, high, mid, low, data, 0xF7};
}

// The default category 1 is the one XgVariationCategory gives for type -1, meaning no variation
// type has been seen. It only changes names in the XG variation block.
std::string Text(const Bytes& bytes, int variationCategory = 1) {
  return DescribeSysex(bytes, variationCategory).text;
}

std::vector<std::string> Values(const Bytes& bytes) {
  return DescribeSysex(bytes).values.Entries();
}

TEST(SysexDescriber, NamesEachFamilyAndBlock) {
  struct Case {
    Bytes bytes;
    std::string text;
  };
  // GS part blocks 40 1n map n = 0 to part 10, n = 1..9 to parts 1..9 and n = A..F to parts
  // 11..16, as the rythm cases show. XG part blocks 08 mm use mm + 1 as the part number. Addresses
  // with no name fall back to the family, the word "parameter" and the address in hex.
  const std::vector<Case> cases = {
      {{0x7E, 0x7F, 0x09, 0x02, 0xF7}, "GM mode"},
      {{0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x7F, 0x42, 0xF7}, "GS mode"},  // GS exit
      {Gs(0x40, 0x00, 0x04, 0x7F), "GS master volume"},
      {Gs(0x40, 0x00, 0x05, 0x40), "GS transpose (semitones)"},
      {Gs(0x40, 0x01, 0x30, 0x02), "GS Reverb macro"},
      {Gs(0x40, 0x01, 0x36), "GS Reverb send to chorus"},
      {Gs(0x40, 0x01, 0x38), "GS Chorus macro"},
      {Gs(0x40, 0x01, 0x3F), "GS Chorus send to reverb"},
      {Gs(0x40, 0x01, 0x10), "GS voice reserve part 10"},
      {Gs(0x40, 0x11, 0x15, 0x01), "GS use for rythm part 1"},
      {Gs(0x40, 0x19, 0x15, 0x01), "GS use for rythm part 9"},
      {Gs(0x40, 0x1A, 0x15, 0x01), "GS use for rythm part 11"},
      {Gs(0x40, 0x1F, 0x15, 0x01), "GS use for rythm part 16"},
      {Gs(0x40, 0x13, 0x1C), "GS panpot part 3"},
      {Gs(0x40, 0x10, 0x00), "GS bank select MSB part 10"},
      {Gs(0x40, 0x14, 0x36), "GS TVF&TVA env. release part 4"},
      {Gs(0x40, 0x21, 0x10, 0x42), "GS bend pitch control (semitones) part 1"},
      {Gs(0x40, 0x2A, 0x5A), "GS cc2 LFO2 TVA depth (%) part 11"},
      {Gs(0x41, 0x02, 0x23), "GS TVA level map 1 key 35"},
      {Gs(0x41, 0x11, 0x26), "GS play pitch map 2 key 38"},
      {Gs(0x40, 0x01, 0x50), "GS parameter 40 01 50"},
      {Gs(0x40, 0x21, 0x60), "GS parameter 40 21 60"},
      {Xg(0x00, 0x00, 0x04), "XG master volume"},
      {Xg(0x00, 0x00, 0x7D), "XG reset drum setup map"},
      {Xg(0x00, 0x00, 0x7F), "XG all parameter reset"},
      {{0x43, 0x10, 0x4C, 0x02, 0x01, 0x00, 0x01, 0x00, 0xF7}, "XG Reverb type"},
      {Xg(0x02, 0x01, 0x02), "XG Reverb time (s)"},
      {Xg(0x02, 0x01, 0x0B), "XG Reverb dry/wet"},
      {Xg(0x02, 0x01, 0x12), "XG Reverb er/rev balance"},
      {Xg(0x02, 0x01, 0x13), "XG Reverb parameter 14"},
      {Xg(0x02, 0x01, 0x20), "XG Chorus type"},
      {Xg(0x02, 0x01, 0x29), "XG Chorus EQ high freq. (kHz)"},
      {Xg(0x02, 0x01, 0x2E), "XG Chorus send to reverb"},
      {Xg(0x02, 0x01, 0x33), "XG Chorus LFO phase diff. (deg)"},
      {Xg(0x02, 0x01, 0x40), "XG Variation type"},
      {Xg(0x02, 0x01, 0x5A), "XG Variation connection"},
      {Xg(0x02, 0x01, 0x5B), "XG Variation part"},
      {Xg(0x08, 0x02, 0x07, 0x01), "XG use for rythm part 3"},
      {Xg(0x08, 0x00, 0x0E), "XG panpot part 1"},
      {Xg(0x08, 0x0F, 0x01), "XG bank select MSB part 16"},
      {Xg(0x08, 0x03, 0x23), "XG bend pitch control (semitones) part 4"},
      {Xg(0x08, 0x01, 0x66), "XG cc2 LFO TVA depth (%) part 2"},
      {Xg(0x08, 0x05, 0x6C), "XG pitch env. release time part 6"},
      {Xg(0x30, 0x24, 0x02), "XG TVA level drum setup 1 key 36"},
      {Xg(0x31, 0x26, 0x0B), "XG filter cutoff frequency drum setup 2 key 38"},
      {Xg(0x08, 0x10, 0x07), "XG parameter 08 10 07"},  // a part beyond 16
      // Recognised whatever the checksum, or without one.
      {{0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x00, 0xF7}, "GS mode"},
      {{0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0xF7}, "GS mode"},
      // Without a data byte, a data request, a bulk dump or another maker: the bytes.
      {{0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0xF7}, "43 10 4C 00 00 7E F7"},
      {{0x41, 0x10, 0x42, 0x11, 0x40, 0x00, 0x04, 0x00, 0x00, 0x01, 0x3B, 0xF7},
       "41 10 42 11 40 00 04 00 00 01 3B F7"},
      {{0x43, 0x00, 0x4C, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x7F, 0xF7},
       "43 00 4C 00 01 00 00 00 00 7F F7"},
      {{0x44, 0x00, 0x01, 0xF7, 0x55}, "44 00 01 F7"},
  };
  for (const Case& c : cases) {
    // Each case is traced by its expected text, so a failure names the message that broke.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Text(c.bytes), c.text);
  }
}

// The output routine tracks the device mode and skips messages by these words, so a wrong
// word anywhere in either map would switch modes or drop messages.
TEST(SysexDescriber, EveryAddressKeepsTheWordsOthersReadBy) {
  // Every swept address must carry its own family prefix and never the other family's, and must
  // never say "GM mode". The mode words may appear only at the mode address. The rhythm words
  // appear only when a part is expected, and then with that exact part number. The value list must
  // never be empty.
  const auto check = [](const Bytes& bytes, std::string_view prefix, std::string_view other,
                        bool modeAddress, int rhythmPart) {
    const SysexDescription description = DescribeSysex(bytes);
    const std::string& text = description.text;
    SCOPED_TRACE(text);
    // ASSERT only leaves the lambda, so the sweep goes on to the next address.
    ASSERT_EQ(text.substr(0, 3), prefix);
    EXPECT_EQ(text.find(other), std::string::npos);
    EXPECT_EQ(text.find("GM mode"), std::string::npos);
    EXPECT_EQ(
        text.find("GS mode") != std::string::npos || text.find("XG mode") != std::string::npos,
        modeAddress);
    EXPECT_EQ(text.find("use for rythm") != std::string::npos, rhythmPart > 0);
    if (rhythmPart > 0) {
      EXPECT_EQ(PartNumberInDescription(text), rhythmPart);
    }
    EXPECT_FALSE(description.values.empty());
  };
  // Sweeps 3 × 48 × 128 = 18432 GS addresses. 00 00 7F and 40 00 7F count as mode addresses, but
  // 41 00 7F does not.
  for (int a1 : {0x00, 0x40, 0x41})
    for (int a2 = 0; a2 < 0x30; ++a2)
      for (int a3 = 0; a3 < 0x80; ++a3) {
        // Part-mode addresses are 40 1n 15. The block n maps to a part as in the table above. For
        // example a2 = 0x1A gives block 10, which is part 11.
        const bool partMode = a1 == 0x40 && (a2 & 0xF0) == 0x10 && a3 == 0x15;
        const int block = a2 & 0x0F;
        check(Gs(static_cast<std::uint8_t>(a1), static_cast<std::uint8_t>(a2),
                 static_cast<std::uint8_t>(a3)),
              "GS ", "XG ", a2 == 0 && a3 == 0x7F && a1 != 0x41,
              partMode ? (block == 0   ? 10
                          : block <= 9 ? block
                                       : block + 1)
                       : 0);
      }
  // Sweeps 5 × 32 × 128 = 20480 XG addresses. The mode address is 00 00 7E. Rhythm parts sit at 08
  // mm 07 only for mm < 16, so mm = 0x10..0x1F must not be named as a rhythm part.
  for (int high : {0x00, 0x02, 0x08, 0x30, 0x33})
    for (int mid = 0; mid < 0x20; ++mid)
      for (int low = 0; low < 0x80; ++low)
        check(Xg(static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(mid),
                 static_cast<std::uint8_t>(low)),
              "XG ", "GS ", high == 0 && mid == 0 && low == 0x7E,
              high == 0x08 && mid < 16 && low == 0x07 ? mid + 1 : 0);
}

TEST(SysexDescriber, VariationParametersFollowTheVariationType) {
  struct Category {
    int type;
    int category;
  };
  // These pairs pin down the category table, including the unset type -1 mapping to 1 and types 10
  // and 11 sharing category 14.
  for (const Category c : std::vector<Category>{{-1, 1},
                                                {1, 0},
                                                {4, 0},
                                                {5, 1},
                                                {6, 2},
                                                {7, 3},
                                                {8, 12},
                                                {9, 13},
                                                {10, 14},
                                                {11, 14},
                                                {20, 15}}) {
    EXPECT_EQ(XgVariationCategory(c.type), c.category) << c.type;
  }
  // A variation type message at 02 01 40 carries two data bytes. XgVariationTypeSet returns the
  // first of them (0x14 here) and returns -1 for any other address.
  const Bytes type = {0x43, 0x10, 0x4C, 0x02, 0x01, 0x40, 0x14, 0x00, 0xF7};
  EXPECT_EQ(XgVariationTypeSet(type), 0x14);
  EXPECT_EQ(XgVariationTypeSet(Xg(0x02, 0x01, 0x42)), -1);

  struct Case {
    int type;
    std::uint8_t address;
    std::string text;
  };
  const std::vector<Case> cases = {
      {-1, 0x42, "XG Variation Lch delay (0.1 ms)"},
      {0x14, 0x42, "XG Variation delay time"},
      {0x01, 0x42, "XG Variation time (s)"},
      {0x01, 0x70, "XG Variation delay"},
      {0x41, 0x4C, "XG Variation EQ low freq. (kHz)"},
      {0x49, 0x42, "XG Variation drive"},
      {0x4B, 0x44, "XG Variation amp type"},
      {0x40, 0x42, "XG Variation parameter 1"},   // THRU has no parameters
      {0x7F, 0x54, "XG Variation parameter 10"},  // a type this program does not know
      {0x05, 0x43, "XG parameter 02 01 43"},      // the second byte of parameter 1
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The category is taken from the type, as a caller does after tracking the last variation type
    // sent. The same address 0x42 is then named differently for each type.
    EXPECT_EQ(Text(Xg(0x02, 0x01, c.address), XgVariationCategory(c.type)), c.text);
  }
  // A category outside the table falls back to the generic numbered parameter name.
  EXPECT_EQ(Text(Xg(0x02, 0x01, 0x42), 999), "XG Variation parameter 1");
  // Variation parameter 1 uses two data bytes, which are read as one value (MsbLsb). Only its last
  // entry is checked here.
  const SysexValueList delay = DescribeSysex(Xg(0x02, 0x01, 0x42), 1).values;
  EXPECT_EQ(delay.encoding, ValueEncoding::MsbLsb);
  EXPECT_EQ(delay.Entries().back(), "7150");
}

TEST(SysexDescriber, ValueLists) {
  EXPECT_EQ(Values({0x7E, 0x7F, 0x09, 0x01, 0xF7}), (std::vector<std::string>{"Enter", "Exit"}));
  EXPECT_EQ(Values(Gs(0x40, 0x00, 0x7F)),
            (std::vector<std::string>{"reset (on)", "re-reset (off)"}));
  EXPECT_EQ(Values(Gs(0x40, 0x11, 0x15)), (std::vector<std::string>{"off", "map 1", "map 2"}));
  // A message of an unknown maker has no value list.
  EXPECT_TRUE(Values({0x44, 0x00, 0xF7}).empty());

  const std::vector<std::string> macros = Values(Gs(0x40, 0x01, 0x30));
  EXPECT_EQ(macros.size(), 8u);
  EXPECT_EQ(macros.front(), "Room 1");
  EXPECT_EQ(macros.back(), "Panning Delay");

  const SysexValueList reverbTypes = DescribeSysex(Xg(0x02, 0x01, 0x00)).values;
  const std::vector<std::string> reverbs = reverbTypes.Entries();
  EXPECT_EQ(std::vector<std::string>(reverbs.begin() + 1, reverbs.begin() + 9),
            (std::vector<std::string>{"Hall1", "Hall2", "Room1", "Room2", "Room3", "Stage1",
                                      "Stage2", "Plate"}));
  EXPECT_EQ(reverbTypes.encoding, ValueEncoding::MsbLsb);
  // EntryOf looks an entry up by the combined value MSB × 128 + LSB, here 2 × 128 + 2 = 258. This
  // is not the position in Entries().
  EXPECT_EQ(reverbTypes.EntryOf(0x02 * 128 + 0x02), "Room3");
  const std::vector<std::string> choruses = Values(Xg(0x02, 0x01, 0x20));
  EXPECT_EQ(
      std::vector<std::string>(choruses.begin() + 1, choruses.begin() + 12),
      (std::vector<std::string>{"Chorus1", "Chorus2", "Chorus3", "Chorus4", "Celes1", "Celes2",
                                "Celes3", "Celes4", "Flange1", "Flange2", "Flange3"}));
  const std::vector<std::string> variations = Values(Xg(0x02, 0x01, 0x40));
  EXPECT_EQ(variations.front(), "Hall1");
  EXPECT_EQ(variations[variations.size() - 2], "AutoWah");
  EXPECT_EQ(variations.back(), "THRU");

  struct Range {
    Bytes bytes;
    std::size_t size;
    std::string first, middle, last;
  };
  const std::vector<Range> ranges = {
      {Gs(0x40, 0x00, 0x04), 128, "0", "64", "127"},              // the default
      {Xg(0x08, 0x00, 0x15), 128, "-64", "0", "63"},              // signed
      {Xg(0x08, 0x00, 0x0E), 128, "random", "0", "63"},           // panpot
      {Gs(0x40, 0x00, 0x05), 49, "-24", "0", "24"},               // semitones
      {Xg(0x02, 0x01, 0x0B), 127, "dry (-63)", "0", "wet (63)"},  // reverb dry/wet
      {Xg(0x02, 0x01, 0x12), 127, "er (-63)", "0", "rev (63)"},   // er/rev balance
      {Xg(0x02, 0x01, 0x33), 121, "-180", "0", "180"},            // phase, 3 degree steps
      {Gs(0x40, 0x12, 0x02), 17, "1", "9", "off"},                // rx. channel
      {Gs(0x40, 0x12, 0x30), 101, "-50", "0", "50"},              // tone modify
  };
  for (const Range& r : ranges) {
    const std::vector<std::string> entries = Values(r.bytes);
    // The trace uses the message's name, so a failing range says which parameter it belongs to.
    SCOPED_TRACE(Text(r.bytes));
    ASSERT_EQ(entries.size(), r.size);
    EXPECT_EQ(entries.front(), r.first);
    EXPECT_EQ(entries[r.size / 2], r.middle);
    EXPECT_EQ(entries.back(), r.last);
  }
}

TEST(InstrumentCatalogue, NamesProgramsKeysKitsAndBanks) {
  EXPECT_EQ(GmProgramName(0), "Acoustic Grand Piano");
  EXPECT_EQ(GmProgramName(127), "Gunshot");
  // Program numbers run 0..127, and 128 has no name. Drum key names cover 35..81, so 26 and 88 are
  // empty.
  EXPECT_EQ(GmProgramName(128), "");
  EXPECT_EQ(DrumKeyName(35), "Acoustic Bass Drum");
  EXPECT_EQ(DrumKeyName(81), "Open Triangle");
  EXPECT_EQ(DrumKeyName(26), "");
  EXPECT_EQ(DrumKeyName(88), "");

  struct Case {
    ChannelInstrument instrument;
    InstrumentKind kind;
    std::string name;
  };
  const std::vector<Case> cases = {
      {{DeviceMode::GS, 0, 0, 25, true}, InstrumentKind::DrumKit, "TR-808"},
      {{DeviceMode::GS, 0, 0, 127, true}, InstrumentKind::DrumKit, "CM-64/CM-32L"},
      {{DeviceMode::GS, 8, 0, 4, false}, InstrumentKind::Melodic, "Electric Piano 1"},
      {{DeviceMode::GM, 0, 0, 40, true}, InstrumentKind::DrumKit, "Standard"},
      {{DeviceMode::XG, 127, 0, 40, true}, InstrumentKind::DrumKit, "Brush Drum Kit"},
      {{DeviceMode::XG, 126, 0, 0, false}, InstrumentKind::XgSfxKit, "SFX Kit 1"},
      {{DeviceMode::XG, 126, 0, 43, true}, InstrumentKind::XgSfxKit, "Live! PopLatin SFX Kit"},
      {{DeviceMode::XG, 126, 0, 5, true}, InstrumentKind::XgSfxKit, "SFX kit 6"},
      {{DeviceMode::XG, 64, 0, 33, false}, InstrumentKind::XgSfxVoice, "Thunder"},
      {{DeviceMode::GS, 64, 0, 33, false}, InstrumentKind::Melodic, "Electric Bass (finger)"},
      {{DeviceMode::XG, 0, 1, 127, false}, InstrumentKind::Melodic, "Gunshot"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(KindOf(c.instrument), c.kind);
    EXPECT_EQ(InstrumentName(c.instrument), c.name);
  }
  EXPECT_EQ(InstrumentList(InstrumentKind::Melodic, DeviceMode::GM).size(), 128u);
  EXPECT_TRUE(InstrumentList(InstrumentKind::XgSfxVoice, DeviceMode::GS).empty());
  EXPECT_EQ(InstrumentList(InstrumentKind::XgSfxKit, DeviceMode::XG).front().name, "SFX Kit 1");

  const auto entry = [](DeviceMode mode, BankSelectByte which, int value) {
    // The entry at index v is labelled with v and, where the mode defines one, the bank's name.
    // Other values, such as XG MSB 5, are just the number.
    return BankSelectValues(mode, which).Entries()[static_cast<std::size_t>(value)];
  };
  EXPECT_EQ(entry(DeviceMode::GS, BankSelectByte::Msb, 0), "0 GS Capital");
  EXPECT_EQ(entry(DeviceMode::GS, BankSelectByte::Msb, 8), "8 GS Variation 8");
  EXPECT_EQ(entry(DeviceMode::XG, BankSelectByte::Msb, 64), "64 XG SFX Voice");
  EXPECT_EQ(entry(DeviceMode::XG, BankSelectByte::Msb, 126), "126 XG SFX Kit");
  EXPECT_EQ(entry(DeviceMode::XG, BankSelectByte::Msb, 5), "5");
  EXPECT_EQ(entry(DeviceMode::XG, BankSelectByte::Lsb, 0), "0 XG Mel:Norm/Sfx:Norm");
  EXPECT_EQ(entry(DeviceMode::XG, BankSelectByte::Lsb, 1), "1 XG Mel:Key Scale Pan");
  EXPECT_EQ(entry(DeviceMode::GM, BankSelectByte::Msb, 0), "0");
  EXPECT_EQ(BankSelectValues(DeviceMode::GM, BankSelectByte::Lsb).Entries().size(), 128u);
}

}  // namespace
}  // namespace davuvi
