#include <gtest/gtest.h>

#include <vector>

#include "device/MixerControls.h"
#include "device/SysexDescriber.h"

namespace davuvi {
namespace {

SysexDescription Describe(std::vector<std::uint8_t> bytes) {
  return DescribeSysex(bytes);
}

TEST(SysexDescriber, NamesTheModesAndPartsOthersInHex) {
  EXPECT_EQ(Describe({0x7E, 0x7F, 0x09, 0x01, 0xF7}).text, "GM mode");
  EXPECT_EQ(Describe({0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}).text, "GS mode");
  EXPECT_EQ(Describe({0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7}).text, "XG mode");
  const SysexDescription gsDrums =
      Describe({0x41, 0x10, 0x42, 0x12, 0x40, 0x10, 0x15, 0x01, 0x1A, 0xF7});
  EXPECT_NE(gsDrums.text.find("use for rythm part"), std::string::npos);
  EXPECT_EQ(PartNumberInDescription(gsDrums.text), 10);  // block 0 is part 10
  EXPECT_EQ(PartNumberInDescription(
                Describe({0x41, 0x10, 0x42, 0x12, 0x40, 0x1A, 0x15, 0x02, 0x0F, 0xF7}).text),
            11);
  const SysexDescription xgDrums = Describe({0x43, 0x10, 0x4C, 0x08, 0x0F, 0x07, 0x01, 0xF7});
  EXPECT_EQ(xgDrums.text.substr(0, 3), "XG ");
  EXPECT_EQ(PartNumberInDescription(xgDrums.text), 16);
  // Another maker: the bytes in hex, up to and including the first F7.
  EXPECT_EQ(Describe({0x42, 0x30, 0x0A, 0xF7, 0x55}).text, "42 30 0A F7");
  EXPECT_TRUE(Describe({}).text.empty());
}

TEST(SysexDescriber, MessagesOfAnyLengthOnlyAMissingEndIsCorrupt) {
  // Bulk dumps run to many kilobytes. Their hex text shows the first 2048 bytes and the end.
  std::vector<std::uint8_t> dump(3000, 0x11);
  dump.back() = 0xF7;
  const SysexDescription longDump = DescribeSysex(dump);
  EXPECT_FALSE(longDump.corrupt);
  EXPECT_EQ(longDump.text.size(), 2048u * 3 - 1 + 7);
  EXPECT_EQ(longDump.text.substr(longDump.text.size() - 15), "11 11 11 ... F7");
  dump.resize(2049);
  dump.back() = 0xF7;
  const std::string whole = DescribeSysex(dump).text;
  EXPECT_EQ(whole.size(), 2049u * 3 - 1);
  EXPECT_EQ(whole.substr(whole.size() - 5), "11 F7");

  dump.back() = 0x11;
  const SysexDescription corrupt = DescribeSysex(dump);
  EXPECT_TRUE(corrupt.corrupt);
  EXPECT_TRUE(corrupt.text.empty());
}

TEST(MixerControls, Conversions) {
  const struct {
    const char* direction;
    const char* kind;
    int number;
    int expected;
  } cases[] = {
      {"orvtogm", "contr", 5, 7},
      {"gmtoorv", "contr", 10, 7},
      {"gmtoorv", "contr", 6, 255},
      {"orvtomix", "contr", 1, 0},
      {"orvtomix", "contr", 7, 5},
      {"orvtomix", "contr", 19, 12},
      {"orvtomix", "contr", 26, 24},
      {"orvtomix", "contr", 30, 32},
      // Bank select, main volume, the switches and the mode messages never get a knob.
      {"orvtomix", "contr", 0, 255},
      {"orvtomix", "contr", 5, 255},
      {"orvtomix", "contr", 9, 255},
      {"orvtomix", "contr", 21, 255},
      {"orvtomix", "contr", 27, 255},
      {"mixtoorv", "contr", 32, 30},
      {"mixtoorv", "contr", 13, 255},
      {"orvtomix", "nrpn", 7, 20},
      {"orvtomix", "nrpn", 8, 255},
      {"mixtoorv", "nrpn", 13, 0},
      {"orvtomix", "switch", 13, 4},
      {"mixtoorv", "switch", 0, 9},
      {"sideways", "contr", 1, 255},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ConvertControl(c.direction, c.kind, c.number), c.expected)
        << c.direction << " " << c.kind << " " << c.number;
}

TEST(MixerControls, AutomaticKnobTypes) {
  std::array<ChannelControlCounts, kMixerChannels> counts{};
  // Channel 1: nothing above 3 keeps the defaults.
  counts[0].controller[15] = 3;
  // Channel 2: reverb 9, chorus 5, modulation 4, an NRPN cutoff 6, hold 7.
  counts[1].controller[15] = 9;
  counts[1].controller[17] = 5;
  counts[1].controller[1] = 4;
  counts[1].nrpn[3] = 6;
  counts[1].controller[13] = 7;
  const KnobAssignment knobs = AutomaticKnobTypes(counts);
  EXPECT_EQ(knobs[0], (KnobTypes{{5, 6, 0}, 0}));
  // Modulation (4) cannot take knobs 1 and 2 while knob 3 shows it, so it stays on knob 3 with
  // its count; reverb (9) takes knob 1; chorus (5) takes knob 2, and the cutoff NRPN (6) then
  // out-counts chorus there. The hold switch (7) takes the switch.
  EXPECT_EQ(knobs[1], (KnobTypes{{8, 16, 0}, 4}));
}

}  // namespace
}  // namespace davuvi
