// Which sample a note plays, and the release length of a note.

#include <gtest/gtest.h>

#include "sampler/SampleLookup.h"

namespace davuvi {
namespace {

InstrumentGroup Group() {
  InstrumentGroup group;
  group.programs[0] = {{"/s/a.wav", 60}, {"/s/b.wav", 64}, {"/s/c.wav", 56}};
  group.programs[1] = {{"/s/low.wav", 40}};
  group.drums[36] = "/s/kick.wav";
  return group;
}

TEST(SampleLookup, NearestSampleKeyWithTheEarlierOneOnATie) {
  const InstrumentGroup group = Group();
  SamplerChannelView channels;
  const struct {
    int key;
    const char* file;
  } cases[] = {
      {60, "/s/a.wav"}, {62, "/s/a.wav"},  // 60 and 64 are as near: the first listed
      {58, "/s/a.wav"},                    // 60 and 56 as near
      {63, "/s/b.wav"}, {100, "/s/b.wav"}, {57, "/s/c.wav"}, {0, "/s/c.wav"},
  };
  for (const auto& c : cases) {
    const auto choice = SampleLookup(&group, channels, 0, c.key);
    ASSERT_TRUE(choice) << c.key;
    EXPECT_EQ(choice->fileName, c.file) << c.key;
  }
  EXPECT_DOUBLE_EQ(SampleLookup(&group, channels, 0, 62)->keyRatio, 1 / (1.0595 * 1.0595));
  EXPECT_DOUBLE_EQ(SampleLookup(&group, channels, 0, 55)->keyRatio, 1.0595);

  // The frequency a note sounds at: 14 semitones above the sample still fits 100000 Hz, 15 not.
  channels.program[0] = 1;
  EXPECT_EQ(static_cast<int>(44100 / SampleLookup(&group, channels, 0, 54)->keyRatio), 99049);
  EXPECT_EQ(static_cast<int>(44100 / SampleLookup(&group, channels, 0, 55)->keyRatio), 104942);

  channels.program[0] = 2;  // no samples: no other program stands in
  EXPECT_FALSE(SampleLookup(&group, channels, 0, 60));
  EXPECT_FALSE(SampleLookup(nullptr, SamplerChannelView{}, 0, 60));
}

TEST(SampleLookup, DrumChannelsUseTheKeysSample) {
  const InstrumentGroup group = Group();
  SamplerChannelView channels;
  channels.drumPart[9] = 1;
  const auto kick = SampleLookup(&group, channels, 9, 36);
  ASSERT_TRUE(kick);
  EXPECT_EQ(kick->fileName, "/s/kick.wav");
  EXPECT_EQ(kick->keyRatio, 1.0);
  EXPECT_FALSE(SampleLookup(&group, channels, 9, 38));

  // An SFX kit in XG mode plays like a melodic part.
  channels.drumPart[9] = 2;
  channels.sfxKit[1] = true;
  EXPECT_TRUE(SampleLookup(&group, channels, 9, 36));
  channels.mode = DeviceMode::XG;
  EXPECT_EQ(SampleLookup(&group, channels, 9, 36)->fileName, "/s/c.wav");
}

TEST(ReleaseTicks, ByReleaseValueAndProgram) {
  const struct {
    int program;
    int rt;
    int q;
    int ticks;
  } cases[] = {
      {0, 127, 120, 480},
      {0, 112, 120, 480},
      {0, 111, 120, 240},
      {0, 96, 120, 240},
      {0, 95, 120, 120},
      {0, 80, 120, 120},
      {0, 79, 120, 60},
      {0, 64, 120, 60},
      {0, 63, 120, 30},
      {0, 48, 120, 30},
      {0, 47, 120, 15},
      {0, 32, 120, 15},
      {0, 31, 120, 7},
      {0, 16, 120, 7},
      {0, 15, 120, 0},
      {0, 0, 120, 0},
      // Programs that shorten or lengthen the release; whole ticks at the end only.
      {33, 16, 120, 1},
      {32, 64, 120, 15},
      {39, 64, 120, 15},
      {43, 64, 120, 15},
      {80, 64, 120, 15},
      {81, 64, 120, 15},
      {8, 16, 120, 30},
      {15, 64, 120, 240},
      {45, 64, 120, 240},
      {47, 64, 120, 240},
      {55, 64, 120, 240},
      {49, 64, 120, 120},
      {52, 64, 120, 120},
      {88, 64, 120, 120},
      {103, 64, 120, 120},
      {104, 64, 120, 60},
      {44, 64, 120, 60},
      {48, 64, 120, 60},
      {53, 64, 96, 48},
      {0, 127, 480, 1920},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ReleaseTicks(c.program, c.rt, c.q), c.ticks)
        << "program " << c.program << " rt " << c.rt;
}

TEST(ReleaseTicks, ReleaseValueByMode) {
  EXPECT_EQ(ReleaseValue(DeviceMode::GM, 20, 100), 64);
  EXPECT_EQ(ReleaseValue(DeviceMode::GS, 20, 100), 20);
  EXPECT_EQ(ReleaseValue(DeviceMode::XG, 64, 100), 100);
  EXPECT_EQ(ReleaseValue(DeviceMode::XG, 20, 100), 20);
}

}  // namespace
}  // namespace davuvi
