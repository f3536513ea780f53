// Quantize: rounding onto the grid, where moved Events land, lengths, the type restriction, the
// dialog's checks, and the one-pass run against the one-Event-at-a-time description.

#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

#include "edit/Quantize.h"
#include "song/Song.h"
#include "support/RandomEditTracks.h"

namespace davuvi::testing {
namespace {

// Selects only track 0. The range runs from tick 0 to 0xFFFFFFFE inclusive.
constexpr Selection kTrack0{0, 0, 0, 0};
constexpr EditRange kEverything{0, 0xFFFFFFFE};

// Sets only the two grid texts and leaves every other option at the struct's default.
QuantizeOptions Grids(const char* position, const char* length) {
  QuantizeOptions options;
  options.positionGrid = position;
  options.lengthGrid = length;
  return options;
}

// NoteOns told apart by their key: (tick, key) in array order.
using Placed = std::vector<std::pair<std::uint32_t, int>>;
// Appends NoteOns with velocity 100 and length 1 in the given order, so each key marks one Event's
// place in the array.
void Fill(Track& track, const Placed& notes) {
  for (const auto& [tick, key] : notes)
    track.append(MakeChannelEvent(tick, EventType::NoteOn, static_cast<std::uint8_t>(key), 100, 1));
}
Placed PlacedOf(const Track& track) {
  Placed placed;
  for (const Event& event : track.events()) placed.emplace_back(event.tick, event.data1);
  return placed;
}

// A remainder of exactly half the grid rounds down. For 15 on 30 the remainder 15 is not above 15,
// so the result is 0, while 16 gives 30. On the odd grid 5, grid/2 is 2, so 7 (remainder 2) goes
// to 5 and 8 (remainder 3) goes to 10.
TEST(Quantize, RoundsToTheNearestGridPointHalfDown) {
  struct Case {
    std::uint32_t value, grid, expected;
  };
  // In the last case the remainder is 48, which is above 32. Rounding up would need 0x100000000,
  // which does not fit in 32 bits.
  const Case cases[] = {
      {14, 30, 0},
      {15, 30, 0},
      {16, 30, 30},
      {45, 30, 30},
      {46, 30, 60},
      {7, 5, 5},
      {8, 5, 10},
      {10, 5, 10},
      {1, 2, 0},
      {3, 2, 2},
      // Near the largest tick a value rounds down rather than past the end.
      {0xFFFFFFF0u, 64, 0xFFFFFFC0u},
  };
  for (const Case& c : cases)
    EXPECT_EQ(RoundToGrid(c.value, c.grid), c.expected) << c.value << " on " << c.grid;
}

TEST(Quantize, MovedEventsGoBehindThoseAtTheirGridPointInVisitOrder) {
  struct Case {
    const char* grid;
    EditRange range;
    Placed before, after;
  };
  // In the second case grid 5 applies only to ticks 7 and 8. Tick 7 rounds down to 5 and lands in
  // front of the Event at 6, which lies outside the range. Tick 8 rounds up to 10 and goes behind
  // 9.
  const Case cases[] = {
      // 25, 31 and 40 all land on 30 behind the Event already there, in their order; 50 goes
      // behind 60.
      {"30 Sixteen",
       kEverything,
       {{25, 1}, {30, 2}, {31, 3}, {40, 4}, {50, 5}, {60, 6}},
       {{30, 2}, {30, 1}, {30, 3}, {30, 4}, {60, 6}, {60, 5}}},
      // An Event at From or Thru is a candidate; rounding may carry it past Thru.
      {"5", {7, 8}, {{6, 1}, {7, 2}, {8, 3}, {9, 4}}, {{5, 2}, {6, 1}, {9, 4}, {10, 3}}},
  };
  for (const Case& c : cases) {
    Song song;
    Fill(song.track(0), c.before);
    QuantizeOptions options = Grids(c.grid, "15");
    EXPECT_TRUE(RunQuantize(song, kTrack0, c.range, EventFilter{}, options));
    EXPECT_EQ(PlacedOf(song.track(0)), c.after) << c.grid;
  }
}

// With grid 60: 10 and 30 round to 0 (30 is exactly half), 31 gives 60, and 100 gives 120. WaveOn
// 95 gives 120, and the WaveEnd length 0xFFFFFFFF is left alone. The controller keeps 9999, and
// every tick stays 7 because positions are off.
TEST(Quantize, LengthsOfNoteOnAndWaveOnOnly) {
  Song song;
  Track& track = song.track(0);
  const std::uint32_t lengths[] = {10, 30, 31, 100, 120};
  for (std::uint32_t length : lengths)
    track.append(MakeChannelEvent(7, EventType::NoteOn, 60, 100, length));
  track.append(MakeWaveOnEvent(7, 0, "a.wav", 100, 1.0, 95));
  track.append(MakeWaveOnEvent(7, 0, "b.wav", 100, 1.0, 0xFFFFFFFF));
  track.append(MakeChannelEvent(7, EventType::ContrChg, 7, 100));

  QuantizeOptions options = Grids("30", "60");
  options.positions = false;
  EXPECT_TRUE(RunQuantize(song, kTrack0, kEverything, EventFilter{}, options));
  std::vector<std::uint32_t> result;
  for (const Event& event : track.events()) {
    EXPECT_EQ(event.tick, 7u);
    result.push_back(event.length);
  }
  EXPECT_EQ(result, (std::vector<std::uint32_t>{0, 0, 60, 120, 120, 120, 0xFFFFFFFF, 9999}));

  // Nothing for the lengths to do on a controller, and positions are off: no change.
  Song controllers;
  controllers.track(0).append(MakeChannelEvent(7, EventType::ContrChg, 7, 100));
  // Lengths count as a change only for NoteOn and WaveOn, so a lone controller with positions off
  // reports false.
  EXPECT_FALSE(RunQuantize(controllers, kTrack0, kEverything, EventFilter{}, options));
}

// Tick 20 on grid 30 has remainder 20, above 15, so it rounds to 30. Under the restriction only
// the Marker and the NoteOn move, and they go behind the two Events left at 20.
TEST(Quantize, TypeRestrictionKeepsOtherEventsInPlace) {
  for (bool restricted : {true, false}) {
    Song song;
    Track& track = song.track(0);
    track.append(MakeChannelEvent(20, EventType::ContrChg, 7, 100));
    track.append(MakeChannelEvent(20, EventType::ProgChg, 5, 0));
    track.append(MakeTextEvent(20, EventType::Marker, "A"));
    track.append(MakeChannelEvent(20, EventType::NoteOn, 60, 100, 1));
    QuantizeOptions options = Grids("30", "15");
    options.onlyNotesAndText = restricted;
    RunQuantize(song, kTrack0, kEverything, EventFilter{}, options);
    std::vector<std::uint32_t> ticks;
    for (const Event& event : track.events()) ticks.push_back(event.tick);
    const std::vector<std::uint32_t> expected = restricted
                                                    ? std::vector<std::uint32_t>{20, 20, 30, 30}
                                                    : std::vector<std::uint32_t>{30, 30, 30, 30};
    EXPECT_EQ(ticks, expected);
  }
}

// Test mode is checked first, then the position grid, then the length grid, then From. "Sixteen"
// has no leading digits and fails like "1 Sixteen". The From text "x" is never reached by the grid
// errors.
TEST(Quantize, ChecksInTheDialogsOrder) {
  Song song;
  struct Case {
    const char* position;
    const char* length;
    const char* from;
    bool testRunning;
    FieldError error;
  };
  const Case cases[] = {
      {"30", "15", "0001:01:000", true, {"First stop testmode", "", EditField::None}},
      {"1 Sixteen", "1", "x", false, {"Number of ticks must be at least 2", "", EditField::Other}},
      {"Sixteen", "15", "x", false, {"Number of ticks must be at least 2", "", EditField::Other}},
      {"2", "1", "x", false, {"Length must be at least 2", "", EditField::Other}},
      {"2", "2", "0001:05:000", false, {"beat maximum is 4", "From value", EditField::From}},
  };
  for (const Case& c : cases) {
    QuantizeOptions options = Grids(c.position, c.length);
    options.positions = options.lengths = false;  // the grids are checked all the same
    const RangeCheck check = CheckQuantize(song, options, c.from, "0002:01:000", c.testRunning);
    EXPECT_EQ(check.ok() ? std::nullopt : std::optional<FieldError>(check.error()), c.error)
        << c.position << " / " << c.length;
  }
  // Only the leading number of " 30 x" is read, so the text passes as grid 30.
  const RangeCheck ok = CheckQuantize(song, Grids(" 30 x", "2"), "0001:01:000", "0002:01:000");
  ASSERT_TRUE(ok);
  EXPECT_EQ(*ok, (EditRange{0, 480}));

  // For 120 ticks per quarter the grid list runs from 15 (thirty-second) to 480 (whole). The
  // default length grid uses an abbreviated label.
  EXPECT_EQ(GridEntries(120)[0], "15 Thirty-second");
  EXPECT_EQ(GridEntries(120)[5], "480 Whole");
  const QuantizeOptions first = DefaultQuantizeOptions(120);
  EXPECT_EQ(first.positionGrid, "30 Sixteen");
  EXPECT_EQ(first.lengthGrid, "15 Thirty-sec.");
  EXPECT_TRUE(first.positions && first.lengths && first.onlyNotesAndText);
}

// Quantize as described: visit by index, round, take a moved Event out, put it in again after
// the last Event whose tick is at most the target, and go on at the same index.
bool QuantizeOneAtATime(Song& song, const Selection& selection, const EditRange& range,
                        const EventFilter& filter, const QuantizeOptions& options) {
  // The same half-down rounding as RoundToGrid, written directly and without its guard near the
  // largest tick.
  const auto round = [](std::uint32_t value, std::uint32_t grid) {
    return value / grid * grid + (value % grid > grid / 2 ? grid : 0);
  };
  // The grid is the number at the start of the text, so "30 Sixteen" gives 30.
  const auto positionGrid = static_cast<std::uint32_t>(LeadingInteger(options.positionGrid));
  const auto lengthGrid = static_cast<std::uint32_t>(LeadingInteger(options.lengthGrid));
  bool changed = false;
  for (int slot = selection.firstTrack; slot <= selection.lastTrack; ++slot) {
    EventArray& events = song.track(slot).mutableEvents();
    std::size_t index = 0;
    while (index < events.size()) {
      Event& event = events[index];
      const std::uint8_t type = event.type();
      const bool admitted = !options.onlyNotesAndText || type == EventType::NoteOn ||
                            type == EventType::WaveOn || IsTextType(type);
      if (range.contains(event.tick) && admitted && PassesFilter(event, filter)) {
        // changed is set for every candidate NoteOn or WaveOn, even when its length is already on
        // the grid.
        if (options.lengths && (type == EventType::NoteOn || type == EventType::WaveOn)) {
          changed = true;
          if (!(type == EventType::WaveOn && event.length == 0xFFFFFFFF))
            event.length = round(event.length, lengthGrid);
        }
        // The same holds for positions: any candidate counts as a change, whether or not it moves.
        if (options.positions) {
          changed = true;
          const std::uint32_t target = round(event.tick, positionGrid);
          // After the erase, the next Event sits at the same index, so the loop continues without
          // incrementing. An Event moved ahead is visited again, but its tick is already on the
          // grid, so it stays where it is.
          if (target != event.tick) {
            Event taken = std::move(event);
            events.erase(events.begin() + static_cast<std::ptrdiff_t>(index));
            taken.tick = target;
            // after ends one past the last Event whose tick is at most the target, so the Event
            // goes behind everything already at its grid point. For example, 25 moved to 30 lands
            // behind the Event at 30.
            std::size_t after = 0;
            for (std::size_t i = 0; i < events.size(); ++i)
              if (events[i].tick <= target) after = i + 1;
            events.insert(events.begin() + static_cast<std::ptrdiff_t>(after), std::move(taken));
            continue;
          }
        }
      }
      ++index;
    }
  }
  return changed;
}

TEST(Quantize, SameAsOneEventAtATimeOnRandomTracks) {
  // The fixed seed makes every round repeatable, and FAIL stops at the first round that differs
  // and names it.
  std::mt19937 random(20240611);
  for (int round = 0; round < 400; ++round) {
    auto [song, lastTick, selection, range, filter] = MakeRandomEditCase(random);
    QuantizeOptions options;
    options.positionGrid = std::to_string(Draw(random, 2, 40));
    options.lengthGrid = std::to_string(Draw(random, 2, 60));
    options.positions = Draw(random, 0, 4) != 0;
    options.lengths = Draw(random, 0, 1) == 1;
    options.onlyNotesAndText = Draw(random, 0, 1) == 1;

    Song expected = song;
    const bool expectedChange = QuantizeOneAtATime(expected, selection, range, filter, options);
    EXPECT_EQ(RunQuantize(song, selection, range, filter, options), expectedChange);
    ExpectSameTracks(expected, song);
    if (::testing::Test::HasFailure()) FAIL() << "round " << round;
  }
}

}  // namespace
}  // namespace davuvi::testing
