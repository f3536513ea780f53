/*
 * Tests of the Song model's own arithmetic and bookkeeping: resetting with NewSong and ClearSong,
 * converting between Ticks, zero-based measure/beat/tick positions and milliseconds through the
 * meter and tempo maps, the block growth of a track's event array, sorted insertion, and the
 * 100-entry limit of the maps. Each test builds a Song or Track directly and checks its fields. A
 * ScriptedPrompter hands out scripted answers and records every question, so a test can check both
 * what was asked and that nothing was.
 */
#include <gtest/gtest.h>

#include "song/Song.h"
#include "song/SongFile.h"
#include "support/Results.h"
#include "support/ScriptedPrompter.h"

namespace davuvi {
using testing::MessageOf;
namespace {

// NewSong overwrites whatever was set before: ticks per quarter go back to 120, each map holds one
// entry at Tick 0, and tracks lose their events and labels. Because songModified is unset, no save
// question is asked.
TEST(SongModel, NewSongHasDefaultMaps) {
  Song song;
  song.ticksPerQuarter = 96;
  song.track(2).name = "x";
  song.track(2).channelLabel = "3";
  song.track(2).append(MakeChannelEvent(5, 0xC0, 1, 0));
  song.InsertTempo(100, 90.0);
  testing::ScriptedPrompter prompter;
  ASSERT_TRUE(NewSong(song, prompter));
  EXPECT_EQ(song.ticksPerQuarter, 120);
  EXPECT_EQ(song.tempoMap, (TempoMap{{120.0, 0}}));
  EXPECT_EQ(song.meterMap, (MeterMap{{4, 4, 0}}));
  EXPECT_EQ(song.keyMap, (KeyMap{{true, 0, 0}}));
  EXPECT_EQ(song.eventCount(), 0u);
  EXPECT_EQ(song.trackCount(), 0);
  // A capacity of -1 marks a track with no block allocated.
  EXPECT_EQ(song.track(2).capacity(), -1);
  for (const Track& track : song.tracks) EXPECT_EQ(track.channelLabel, "--");
  // The master ruler has one column per measure, so the default tempo entry puts a single 'T' in
  // column 0.
  EXPECT_EQ(song.masterRuler.tempo, "T" + std::string(kRulerLength - 1, ' '));
  EXPECT_EQ(song.masterRuler.meter[0], 'M');
  EXPECT_EQ(song.masterRuler.key[0], 'K');
  EXPECT_TRUE(prompter.records.empty());  // nothing was modified, nothing asked
}

struct MbtCase {
  std::uint32_t tick;
  Mbt mbt;
};

// Measures 0 and 1 are 4/4 at 480 Ticks. Measures 2 to 4 are 3/4 at 360 Ticks (960 to 2039), and
// from 2040 the 6/8 meter has 60-Tick beats. So 479 is measure 0, beat 3, tick 119, and 2040 + 360
// + 61 is measure 6, beat 1, tick 1.
TEST(SongModel, TickAndPositionConversions) {
  Song song;                              // 4/4 at 120 Ticks per quarter
  song.InsertMeter(960, 3, 4);            // 3/4 from measure 2 on
  song.InsertMeter(960 + 3 * 360, 6, 8);  // 6/8 from measure 5 on
  const MbtCase cases[] = {
      {0, {0, 0, 0}},    {479, {0, 3, 119}},     {480, {1, 0, 0}},
      {960, {2, 0, 0}},  {960 + 360, {3, 0, 0}}, {960 + 359, {2, 2, 119}},
      {2040, {5, 0, 0}}, {2040 + 60, {5, 1, 0}}, {2040 + 360 + 61, {6, 1, 1}},
  };
  for (const MbtCase& c : cases) {
    EXPECT_EQ(song.TickToMbt(c.tick), c.mbt) << c.tick;
    const Result<std::uint32_t> back = song.MbtToTick(c.mbt.measure, c.mbt.beat, c.mbt.tick);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, c.tick);
  }
  // Measure 3 starts one 3/4 measure after 960, at 1320. Tick 2039 is the last Tick of measure 4,
  // and an eighth lasts 60 Ticks.
  EXPECT_EQ(song.MeasureToTick(3), 1320u);
  EXPECT_EQ(song.TickToMeasure(2039), 4);
  EXPECT_EQ(song.TicksPerBeat(8), 60);
}

// Limits are reported one-based, so index -1 reads "minimum is 1". From measure 2 the 3/8 meter
// allows 3 beats of 60 Ticks, while measure 1 still accepts tick 60; a valid position gives an
// empty message.
TEST(SongModel, PositionMessages) {
  Song song;
  song.InsertMeter(960, 3, 8);
  const struct {
    Mbt mbt;
    const char* message;
  } cases[] = {
      {{-1, 0, 0}, "measure minimum is 1"}, {{0, -1, 0}, "beat minimum is 1"},
      {{0, 0, -1}, "tick minimum is 0"},    {{0, 4, 0}, "beat maximum is 4"},
      {{0, 0, 120}, "tick maximum is 119"}, {{2, 3, 0}, "beat maximum is 3"},
      {{2, 0, 60}, "tick maximum is 59"},   {{1, 0, 60}, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MessageOf(song.MbtToTick(c.mbt.measure, c.mbt.beat, c.mbt.tick)), c.message);
}

// MbtText prints the zero-based measure 65536 one-based, with the beat in two digits and the tick
// in three.
TEST(SongModel, MeasuresBeyondSixteenBitsAndPastTheLastTick) {
  Song song;
  EXPECT_EQ(song.MeasureToTick(65536), 65536 * 480);
  EXPECT_EQ(song.TickToMeasure(65536 * 480 + 1), 65536);
  EXPECT_EQ(MbtText(song.TickToMbt(65536 * 480)), "65537:01:000");
  // One Tick per measure: every Tick is a measure of its own, far past 2^31.
  song.ticksPerQuarter = 1;
  song.meterMap = {MeterEntry{1, 32, 0}};
  EXPECT_EQ(song.TickToMeasure(0xFFFFFFFF), 0xFFFFFFFFll);
  EXPECT_EQ(*song.MbtToTick(0xFFFFFFFFll, 0, 0), 0xFFFFFFFFu);
  // The last valid measure index is 0xFFFFFFFF, so the next one is refused and named by its
  // one-based number.
  EXPECT_EQ(MessageOf(song.MbtToTick(0x100000000ll, 0, 0)), "measure maximum is 4294967296");
  EXPECT_EQ(song.MeasureToTick(std::int64_t{1} << 40), std::int64_t{1} << 40);  // no wrap
  song.meterMap = {MeterEntry{255, 1, 0}};
  // 255 whole notes at one Tick per quarter make 1020 Ticks per measure. Multiplied by 2^60 that
  // would pass the int64 range, and the result is held at 2^62.
  EXPECT_EQ(song.MeasureToTick(std::int64_t{1} << 60), std::int64_t{1} << 62);  // held, no overflow
}

// At 120 bpm and 120 Ticks per quarter, 120 Ticks last 500 ms. From Tick 480 on, 60 bpm makes them
// last 1000 ms. Ticks before 0 use the first tempo.
TEST(SongModel, MillisecondsFollowTheTempoMap) {
  Song song;
  song.InsertTempo(480, 60.0);  // four beats at 120 bpm, then a beat a second
  EXPECT_DOUBLE_EQ(song.TickToMs(120), 500.0);
  EXPECT_DOUBLE_EQ(song.TickToMs(480), 2000.0);
  EXPECT_DOUBLE_EQ(song.TickToMs(600), 3000.0);
  EXPECT_DOUBLE_EQ(song.TickToMs(-120), -500.0);
  for (std::int64_t tick : {0, 1, 239, 479, 480, 481, 599, 100000})
    EXPECT_EQ(song.MsToTick(song.TickToMs(tick)), tick);
  // 2999.9 ms is 599.99 Ticks, and MsToTick rounds down.
  EXPECT_EQ(song.MsToTick(2999.9), 599);
}

// capacity() gives the last index of the allocated blocks. 100 events fill one block (99), the
// 101st opens a second (199), going back to 99 events frees it, and an empty track holds none
// (-1).
TEST(SongModel, EventArrayCapacityGrowsAndShrinksInBlocksOf100) {
  Track track;
  EXPECT_EQ(track.capacity(), -1);
  for (int i = 0; i < 100; ++i) track.append(MakeChannelEvent(0, 0xC0, 0, 0));
  EXPECT_EQ(track.capacity(), 99);
  track.append(MakeChannelEvent(0, 0xC0, 0, 0));
  EXPECT_EQ(track.capacity(), 199);
  track.remove(0, 2);
  EXPECT_EQ(track.capacity(), 99);
  track.remove(0, 99);
  EXPECT_EQ(track.capacity(), -1);
}

// insertSorted returns the new index, after every event already at that Tick. Tick 10 lands at 2,
// Tick 30 at the end (4), and Tick 0 at 1.
TEST(SongModel, InsertedEventsGoAfterThoseAtTheirTick) {
  Track track;
  track.append(MakeChannelEvent(0, 0xC0, 1, 0));
  track.append(MakeChannelEvent(10, 0xC0, 2, 0));
  track.append(MakeChannelEvent(20, 0xC0, 3, 0));
  EXPECT_EQ(track.insertSorted(MakeChannelEvent(10, 0xC0, 9, 0)), 2);
  EXPECT_EQ(track.insertSorted(MakeChannelEvent(30, 0xC0, 9, 0)), 4);
  EXPECT_EQ(track.insertSorted(MakeChannelEvent(0, 0xC0, 9, 0)), 1);
}

TEST(SongModel, MapsHoldAtMost100Entries) {
  Song song;
  // The default entry plus 99 inserts fill all 100 entries.
  for (std::uint32_t i = 1; i < 100; ++i) EXPECT_TRUE(song.InsertTempo(i * 10, 100.0 + i));
  EXPECT_EQ(song.tempoMap.size(), 100u);
  EXPECT_FALSE(song.InsertTempo(5000, 1.0));  // after the last: dropped
  EXPECT_FALSE(song.InsertTempo(15, 1.0));    // in the middle of a full map: refused
  // Tick 20 is entry 2, after Ticks 0 and 10.
  EXPECT_TRUE(song.InsertTempo(20, 77.0));    // an entry at the same tick is replaced
  EXPECT_EQ(song.tempoMap[2].bpm, 77.0);
  EXPECT_EQ(song.tempoMap.size(), 100u);
  // Meter entries are keyed by measure.
  EXPECT_TRUE(song.InsertMeter(500, 3, 4));
  EXPECT_TRUE(song.InsertMeter(700, 5, 4));
  EXPECT_EQ(song.meterMap, (MeterMap{{4, 4, 0}, {5, 4, 1}}));
  EXPECT_EQ(song.masterRuler.meter.substr(0, 3), "MM ");
}

// A modified song raises the save question unless the clear is quiet. Cancel returns false and
// changes nothing; No clears the song and resets songModified.
TEST(SongModel, SaveQuestionOnClear) {
  Song song;
  song.songModified = true;
  song.fileName = "tune.mid";
  song.track(0).name = "keep";
  testing::ScriptedPrompter prompter;
  prompter.answers = {Answer::Cancel};
  EXPECT_FALSE(ClearSong(song, false, prompter));
  EXPECT_EQ(song.track(0).name, "keep");
  EXPECT_EQ(prompter.records.at(0).text, "Save changes to tune.mid ?");
  EXPECT_EQ(prompter.records.at(0).caption, "MIDI Davuvi");

  prompter.answers = {Answer::No};
  EXPECT_TRUE(ClearSong(song, false, prompter));
  EXPECT_TRUE(song.track(0).name.empty());
  EXPECT_FALSE(song.songModified);

  // Quiet: no question, labels stay, the modified flag too.
  song.songModified = true;
  song.track(1).channelLabel = "7";
  EXPECT_TRUE(ClearSong(song, true, prompter));
  // Both records come from the Cancel and No calls.
  EXPECT_EQ(prompter.records.size(), 2u);
  EXPECT_EQ(song.track(1).channelLabel, "7");
  EXPECT_TRUE(song.songModified);
}

}  // namespace
}  // namespace davuvi
