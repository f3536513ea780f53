// Move, Notelength and Pitch: where moved Events land and that each moves once, lengths and
// WaveEnd, keys held to 0..127 and the Single change, the dialogs' checks, and Move's one-pass
// run against the one-Event-at-a-time description.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "edit/Move.h"
#include "edit/Notelength.h"
#include "edit/Pitch.h"
#include "song/Song.h"
#include "support/RandomEditTracks.h"
#include "support/Results.h"

namespace davuvi::testing {
namespace {

constexpr Selection kTrack0{0, 0, 0, 0};
constexpr EditRange kEverything{0, 0xFFFFFFFE};
constexpr const char* kFrom = "0001:01:000";
constexpr const char* kThru = "0002:01:000";

// Events told apart by data1: (tick, data1) in array order.
using Placed = std::vector<std::pair<std::uint32_t, int>>;
void Fill(Track& track, const Placed& notes, std::uint8_t status = EventType::NoteOn) {
  for (const auto& [tick, key] : notes)
    track.append(MakeChannelEvent(tick, status, static_cast<std::uint8_t>(key), 100, 1));
}
Placed PlacedOf(const Track& track) {
  Placed placed;
  for (const Event& event : track.events()) placed.emplace_back(event.tick, event.data1);
  return placed;
}

TEST(Move, EachCandidateMovesOnceBehindTheEventsAtItsTarget) {
  struct Case {
    int ticks;
    EditRange range;
    Placed before, after;
  };
  const Case cases[] = {
      // Before the start is tick 0, behind what is there already.
      {-100, {40, 40}, {{0, 1}, {0, 2}, {40, 3}}, {{0, 1}, {0, 2}, {0, 3}}},
      // Adjacent Events move once each and keep their order.
      {120, kEverything, {{0, 1}, {0, 2}, {10, 3}}, {{120, 1}, {120, 2}, {130, 3}}},
      // Landing on Events outside the range: behind them.
      {120,
       {0, 10},
       {{0, 1}, {10, 2}, {120, 3}, {130, 4}},
       {{120, 3}, {120, 1}, {130, 4}, {130, 2}}},
      // Moved into the range ahead of the visit, an Event is not moved again.
      {30, {0, 100}, {{0, 1}, {50, 2}}, {{30, 1}, {80, 2}}},
      {-30, {0, 100}, {{20, 1}, {40, 2}, {100, 3}}, {{0, 1}, {10, 2}, {70, 3}}},
      // Already at tick 0: nothing to move.
      {-3, kEverything, {{0, 1}, {0, 2}}, {{0, 1}, {0, 2}}},
  };
  for (const Case& c : cases) {
    Song song;
    Fill(song.track(0), c.before);
    const bool moved = RunMove(song, kTrack0, c.range, EventFilter{}, MoveOptions{c.ticks});
    EXPECT_EQ(PlacedOf(song.track(0)), c.after) << c.ticks;
    EXPECT_EQ(moved, c.before != c.after) << c.ticks;
  }
}

TEST(Move, FilterAndTracks) {
  Song song;
  Fill(song.track(0), {{0, 1}});
  const std::uint8_t bytes[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
  song.track(0).append(MakeSysexEvent(0, bytes));
  Fill(song.track(1), {{0, 2}});
  EventFilter filter;
  filter.ch.fill(false);  // the Sysex has no channel and moves all the same
  EXPECT_TRUE(RunMove(song, kTrack0, kEverything, filter, MoveOptions{5}));
  EXPECT_EQ(song.track(0)[0].tick, 0u);
  EXPECT_EQ(song.track(0)[1].type(), EventType::Sysex);
  EXPECT_EQ(song.track(0)[1].tick, 5u);
  EXPECT_EQ(song.track(1)[0].tick, 0u);  // not selected
}

TEST(Move, Checks) {
  Song song;
  const auto check = [&](int ticks, const char* from, bool test = false) {
    return CheckMove(song, kTrack0, EventFilter{}, MoveOptions{ticks}, from, kThru, test);
  };
  EXPECT_EQ(MessageOf(check(0, kFrom, true)), "First stop testmode");
  // 0 ticks closes the dialog before the positions are read.
  const MoveCheck nothing = check(0, "0001:05:000");
  ASSERT_TRUE(nothing);
  EXPECT_TRUE(nothing->changesNothing);
  EXPECT_EQ(check(-3, "0001:05:000").error(),
            (FieldError{"beat maximum is 4", "From value", EditField::From}));
  const MoveCheck ok = check(-3, kFrom);
  ASSERT_TRUE(ok);
  EXPECT_FALSE(ok->changesNothing);
  EXPECT_EQ(ok->range, (EditRange{0, 480}));
  EXPECT_EQ(MoveOptions{}.ticks, -3);
}

TEST(Move, RefusesToMoveEventsPastTheLargestTick) {
  Song song;
  song.track(0).append(MakeChannelEvent(0, EventType::NoteOn, 60, 100, 1));
  song.track(0).append(MakeChannelEvent(kLargestTick - 10, EventType::NoteOn, 61, 100, 1));
  song.track(1).append(MakeChannelEvent(kLargestTick, EventType::NoteOn, 62, 100, 1));
  const std::string whole = MbtText(song.TickToMbt(kLargestTick));
  const auto check = [&](int ticks, const Selection& selection, const EventFilter& filter = {}) {
    return CheckMove(song, selection, filter, MoveOptions{ticks}, kFrom, whole);
  };
  EXPECT_EQ(MessageOf(check(11, kTrack0)), kBeyondSongEnd);
  EXPECT_EQ(MessageOf(check(10, kTrack0)), "");  // onto the largest Tick itself
  EXPECT_EQ(MessageOf(check(-20, Selection{0, 1, 0, 0})), "");
  EventFilter noKey61;
  noKey61.noteon_bool = true;
  noKey61.noteon_from = noKey61.noteon_to = 61;
  EXPECT_EQ(MessageOf(check(100, kTrack0, noKey61)), "");  // only candidates count
  EXPECT_EQ(MessageOf(check(1, Selection{1, 1, 0, 0})), kBeyondSongEnd);
}

// Move as described: visit by index; a candidate not yet moved (top bit of data3 clear) is taken
// out and put in again after the last Event whose tick is at most its target, marked, and the
// visit goes on at the same index; the marks are cleared at the end of the track.
bool MoveOneAtATime(Song& song, const Selection& selection, const EditRange& range,
                    const EventFilter& filter, int ticks) {
  bool changed = false;
  for (int slot = selection.firstTrack; slot <= selection.lastTrack; ++slot) {
    EventArray& events = song.track(slot).mutableEvents();
    std::size_t index = 0;
    while (index < events.size()) {
      Event& event = events[index];
      if (!(event.data3 & 0x80) && IsCandidate(event, range, filter)) {
        const auto target =
            static_cast<std::uint32_t>(std::max<long long>(0, (long long){event.tick} + ticks));
        if (target != event.tick) {
          Event taken = std::move(event);
          events.erase(events.begin() + static_cast<std::ptrdiff_t>(index));
          taken.tick = target;
          taken.data3 |= 0x80;
          std::size_t after = 0;
          for (std::size_t i = 0; i < events.size(); ++i)
            if (events[i].tick <= target) after = i + 1;
          events.insert(events.begin() + static_cast<std::ptrdiff_t>(after), std::move(taken));
          changed = true;
          continue;
        }
      }
      ++index;
    }
    for (Event& event : events) event.data3 &= 0x7F;
  }
  return changed;
}

TEST(Move, SameAsOneEventAtATimeOnRandomTracks) {
  std::mt19937 random(7151);
  for (int round = 0; round < 400; ++round) {
    auto [song, lastTick, selection, range, filter] = MakeRandomEditCase(random);
    int ticks = Draw(random, -int(lastTick), int(lastTick));
    if (ticks == 0) ticks = 1;

    Song expected = song;
    const bool expectedChange = MoveOneAtATime(expected, selection, range, filter, ticks);
    EXPECT_EQ(RunMove(song, selection, range, filter, MoveOptions{ticks}), expectedChange);
    ExpectSameTracks(expected, song);
    if (::testing::Test::HasFailure()) FAIL() << "round " << round;
  }
}

TEST(Notelength, SetsNoteOnAndWaveOnOrWaveEnd) {
  struct Case {
    const char* text;
    std::uint32_t noteOn, waveOn;
  };
  const Case cases[] = {
      {"WaveEnd", 50, 0xFFFFFFFF},  // NoteOns keep their length
      {"0", 0, 0},
      {"60 Eight", 60, 60},
      {"abc", 0, 0},  // no digits: 0
  };
  for (const Case& c : cases) {
    Song song;
    Track& track = song.track(0);
    track.append(MakeChannelEvent(0, EventType::NoteOn, 60, 100, 50));
    track.append(MakeWaveOnEvent(0, 0, "a.wav", 100, 1.0, 77));
    track.append(MakeChannelEvent(0, EventType::ContrChg, 7, 100));
    EXPECT_TRUE(
        RunNotelength(song, kTrack0, kEverything, EventFilter{}, NotelengthOptions{c.text}));
    EXPECT_EQ(track[0].length, c.noteOn) << c.text;
    EXPECT_EQ(track[1].length, c.waveOn) << c.text;
    EXPECT_EQ(track[2].length, 9999u) << c.text;
  }
  // Only NoteOns and WaveEnd: nothing set. The same length again counts as set.
  Song song;
  song.track(0).append(MakeChannelEvent(0, EventType::NoteOn, 60, 100, 50));
  EXPECT_FALSE(RunNotelength(song, kTrack0, kEverything, EventFilter{}, {"WaveEnd"}));
  EXPECT_TRUE(RunNotelength(song, kTrack0, kEverything, EventFilter{}, {"50"}));
}

TEST(Notelength, ChecksAndEntries) {
  Song song;
  EXPECT_EQ(CheckNotelength(song, {"-5"}, "x", kThru).error(),
            (FieldError{"Number of ticks must be at least 0", "", EditField::Other}));
  EXPECT_EQ(MessageOf(CheckNotelength(song, {"-5"}, kFrom, kThru, true)), "First stop testmode");
  for (const char* text : {"0", "WaveEnd", "waveend"})
    EXPECT_TRUE(CheckNotelength(song, {text}, kFrom, kThru).ok()) << text;
  EXPECT_EQ(CheckNotelength(song, {"5"}, kFrom, "0001:01:200").error().caption, "thru value");
  EXPECT_EQ(NotelengthEntries(120)[6], "WaveEnd");
  EXPECT_EQ(DefaultNotelengthOptions(120).length, "30 Sixteen");
}

TEST(Pitch, AllClampsAndSingleChangesOneKey) {
  struct Case {
    PitchOptions options;
    Placed after;
  };
  const Placed before = {{0, 0}, {0, 5}, {0, 60}, {0, 120}};
  const auto all = [](int semitones) { return PitchOptions{semitones, false, "E5", "E5"}; };
  const Case cases[] = {
      {all(12), {{0, 12}, {0, 17}, {0, 72}, {0, 127}}},
      {all(-12), {{0, 0}, {0, 0}, {0, 48}, {0, 108}}},
      {all(-200), {{0, 0}, {0, 0}, {0, 0}, {0, 0}}},
      {PitchOptions{12, true, "C5", "D5"}, {{0, 0}, {0, 5}, {0, 62}, {0, 120}}},
  };
  for (const Case& c : cases) {
    for (std::uint8_t status : {EventType::NoteOn, EventType::PoliPress}) {
      Song song;
      Fill(song.track(0), before, status);
      song.track(0).append(MakeChannelEvent(0, EventType::ContrChg, 5, 100));  // keeps data1
      EXPECT_TRUE(RunPitch(song, kTrack0, kEverything, EventFilter{}, c.options));
      Placed expected = c.after;
      expected.emplace_back(0, 5);
      EXPECT_EQ(PlacedOf(song.track(0)), expected) << c.options.semitones;
    }
  }
}

TEST(Pitch, ChecksAndSpelling) {
  Song song;
  const Selection selection{0, 0, 0, 1};
  const auto check = [&](PitchOptions options, const char* from = kFrom, bool test = false) {
    return CheckPitch(song, selection, options, from, kThru, test);
  };
  EXPECT_EQ(MessageOf(check({}, kFrom, true)), "First stop testmode");
  EXPECT_EQ(check({5, true, "H5", "x"}, "0001:05:000").error(),
            (FieldError{"Wrong value 'H5'.\n\nPlease open ComboBox and choose right spelling.", "",
                        EditField::Other}));
  EXPECT_EQ(MessageOf(check({5, true, "C5", "x"})),
            "Wrong value 'x'.\n\nPlease open ComboBox and choose right spelling.");
  EXPECT_EQ(check({5, true, "C5", "C#5"}, "0001:05:000").error().caption, "From value");
  EXPECT_TRUE(check({0, false, "C5", "D5"})->changesNothing);
  EXPECT_TRUE(check({5, true, "C5", "C5"})->changesNothing);
  const PitchCheck ok = check({5, true, "C5", "C#5"});
  ASSERT_TRUE(ok);
  EXPECT_FALSE(ok->changesNothing);
  EXPECT_EQ(ok->range, (EditRange{0, 480}));

  // A minor key at the first note of the Selection spells with flats.
  const std::vector<std::string> sharps = PitchNoteNames(song, selection);
  EXPECT_EQ(sharps[61], "C#5");
  EXPECT_EQ(sharps[127], "G10");
  song.InsertKey(480, -3, false);
  song.track(0).append(MakeChannelEvent(500, EventType::NoteOn, 61, 100, 1));
  EXPECT_EQ(PitchNoteNames(song, selection)[61], "Db5");
  EXPECT_FALSE(check({5, true, "C#5", "C5"}).ok());
  EXPECT_EQ(PitchNoteNames(song, Selection{0, 0, 0, 0})[61], "C#5");  // no note in measure 1
}

}  // namespace
}  // namespace davuvi::testing
