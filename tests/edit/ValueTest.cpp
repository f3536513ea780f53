// Volume, Controller value and Set controller events: the value sources, their limits, the
// dialog's checks and presets, and where spread Events land.

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "edit/ControllerValue.h"
#include "edit/SetControllerEvents.h"
#include "edit/Volume.h"
#include "song/Song.h"
#include "support/Results.h"

namespace davuvi::testing {
namespace {

// Builds a channel event; data2 defaults to 64, the middle of 0..127.
Event Channel(std::uint32_t tick, int status, int data1, int data2 = 64) {
  return MakeChannelEvent(tick, static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1),
                          static_cast<std::uint8_t>(data2));
}

// With relative set, fixedValue is a percentage change of the old value instead of the new value
// itself.
ValueOptions Fixed(int value, bool relative = false) {
  ValueOptions options;
  options.fixedValue = value;
  options.relative = relative;
  return options;
}

TEST(ValueEdit, CurveColumnsAndPresetShapes) {
  const EditRange range{100, 1099};
  // A range spans columns 0 to 199. For 100..1099, tick 1099 lands in column 199 and tick 600 in
  // column 99, not 100.
  EXPECT_EQ(CurveColumn(100, range), 0);
  EXPECT_EQ(CurveColumn(1099, range), 199);
  EXPECT_EQ(CurveColumn(600, range), 99);
  EXPECT_EQ(CurveColumn(100, EditRange{100, 100}), 0);  // one tick: no division by zero

  struct Case {
    int button;
    std::array<int, 4> heights;  // at columns 0, 50, 100, 199
  };
  // Preset 1 rises fast and is already at 61 by column 50. Preset 2 stays low, at 8 by column 100,
  // and climbs to 99 only at the end.
  for (const Case& c : {Case{1, {1, 61, 85, 99}}, Case{2, {1, 2, 8, 99}}}) {
    ValueOptions options;
    options.linear = true;
    ApplyValuePreset(options, c.button);
    const int columns[] = {0, 50, 100, 199};
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(std::lround(CurveHeight(options.curve, columns[i])), c.heights[i])
          << "preset " << c.button << " column " << columns[i];
  }

  // The initial curve rises from the bottom to half height across the range.
  ValueOptions curve;
  curve.linear = true;
  const Event from = Channel(100, EventType::NoteOn, 60, 80);
  const Event thru = Channel(1099, EventType::NoteOn, 60, 80);
  // At column 0 the default curve is 0, but a NoteOn is raised to 1. At column 199 it reaches 64.
  EXPECT_EQ(NewValue(curve, range, from), 1);  // height 0 gives 0, a NoteOn keeps 1
  EXPECT_EQ(NewValue(curve, range, thru), 64);
  curve.relative = true;
  EXPECT_EQ(NewValue(curve, range, from), 1);  // -100 %
}

TEST(ValueEdit, FixedAndRelativeValuesAndTheirLimits) {
  struct Case {
    ValueOptions options;
    int status;
    int old;
    int expected;
  };
  // NoteOn velocity is clamped to at least 1, while WaveOn may be 0. Relative +100 % doubles 50 to
  // 100 but caps 100 at 127. -50 % of 45 subtracts 22 (22.5 truncated), giving 23. Any percentage
  // of 0 stays 0.
  const Case cases[] = {
      {Fixed(0), EventType::NoteOn, 90, 1},  // a NoteOn never gets velocity 0
      {Fixed(0), EventType::WaveOn, 90, 0},
      {Fixed(100), EventType::WaveOn, 90, 100},
      {Fixed(-100, true), EventType::NoteOn, 90, 1},
      {Fixed(-100, true), EventType::WaveOn, 90, 0},
      {Fixed(100, true), EventType::NoteOn, 50, 100},
      {Fixed(100, true), EventType::NoteOn, 100, 127},
      {Fixed(-50, true), EventType::NoteOn, 45, 23},  // 45 - 22 (truncated)
      {Fixed(10, true), EventType::ContrChg, 0, 0},
  };
  const EditRange range{0, 479};
  for (const Case& c : cases) {
    Event event = Channel(0, c.status, 60, c.old);
    EXPECT_EQ(NewValue(c.options, range, event), c.expected)
        << EventTypeName(event.status) << " old " << c.old << " value " << c.options.fixedValue;
  }
}

TEST(ValueEdit, VolumeSetsNoteOnsAndWaveOnsInRangeOnly) {
  Song song;
  Track& track = song.track(0);
  track.append(Channel(0, EventType::NoteOn | 1, 60, 90));
  track.append(MakeWaveOnEvent(10, 1, "a.wav", 90, 1.0, 100));
  track.append(Channel(20, EventType::ContrChg | 1, 5, 90));
  track.append(Channel(20, EventType::PoliPress | 1, 60, 90));
  track.append(Channel(500, EventType::NoteOn | 1, 60, 90));  // after Thru
  EXPECT_TRUE(
      RunVolume(song, Selection{0, 0, 0, 0}, EditRange{0, 479}, EventFilter{}, Fixed(0), nullptr));
  // Only the NoteOn and WaveOn inside 0..479 change, to 1 and 0. The controller, the poly pressure
  // and the NoteOn at tick 500 keep 90.
  EXPECT_EQ(track[0].data2, 1);
  EXPECT_EQ(track[1].data2, 0);
  EXPECT_EQ(track[2].data2, 90);
  EXPECT_EQ(track[3].data2, 90);
  EXPECT_EQ(track[4].data2, 90);
  // With the empty track 1 selected, nothing changes and RunVolume reports false.
  EXPECT_FALSE(
      RunVolume(song, Selection{1, 1, 0, 0}, EditRange{0, 479}, EventFilter{}, Fixed(0), nullptr));
}

TEST(ValueEdit, ControllerValueTouchesOnlyTheChosenParameter) {
  Song song;
  Track& track = song.track(0);
  track.append(Channel(0, EventType::DrNRPN | 9, 2, 10));  // key 38 below
  track.append(Channel(0, EventType::DrNRPN | 9, 2, 10));  // key 36
  track.append(Channel(0, EventType::DrNRPN | 9, 3, 10));  // other parameter
  track.append(Channel(0, EventType::NRPN | 9, 2, 10));    // same index, other type
  track.append(Channel(0, EventType::DrNRPN | 8, 2, 10));  // channel filtered out
  // data3 holds the drum key for DrNRPN events.
  track[0].data3 = 38;
  track[1].data3 = 36;
  track[2].data3 = 38;
  track[4].data3 = 38;
  EventFilter filter;
  filter.ch[8] = false;
  ControllerValueOptions options;
  options.value = Fixed(99);
  options.target = {ValueEventType::DrumNrpn, 2, 38};
  // Only event 0 matches type, parameter 2 and key 38 on an allowed channel. Event 4 matches too,
  // but filter.ch[8] drops its channel.
  EXPECT_TRUE(
      RunControllerValue(song, Selection{0, 0, 0, 0}, EditRange{0, 0}, filter, options, nullptr));
  const int expected[] = {99, 10, 10, 10, 10};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(track[i].data2, expected[i]) << "event " << i;

  options.target = {ValueEventType::Controller, 5, 0};  // the key only counts for drum NRPNs
  track.append(Channel(0, EventType::ContrChg | 0, 5, 10));
  // For a Controller target the key is ignored, so the new ContrChg is set even though its data3
  // was never given 38.
  EXPECT_TRUE(
      RunControllerValue(song, Selection{0, 0, 0, 0}, EditRange{0, 0}, filter, options, nullptr));
  EXPECT_EQ(track[5].data2, 99);
}

TEST(ValueEdit, DialogChecksPresetsAndRelativeSwitch) {
  Song song;
  const auto text = [&](const ValueOptions& options, bool test = false,
                        const char* from = "0001:01:000") {
    return MessageOf(CheckValueDialog(song, from, "0002:01:000", test, options));
  };
  // Test mode is refused before any value is checked.
  EXPECT_EQ(text(Fixed(500), true), "First stop testmode");
  // Out of two errors, only the value error is reported; the bad measure "0000" is never reached.
  EXPECT_EQ(text(Fixed(128), false, "0000:01:000"), "Fix value out of range (0/127)");
  EXPECT_EQ(text(Fixed(-1)), "Fix value out of range (0/127)");
  EXPECT_EQ(text(Fixed(101, true)), "Percent expression out of range (-100/+100)");
  // A valid -100 % gets past the value check, so the bad measure is reported.
  EXPECT_EQ(text(Fixed(-100, true), false, "0000:01:000"), "measure minimum is 1");
  ValueOptions curve = Fixed(500);
  curve.linear = true;  // the fixed value is not used
  EXPECT_EQ(text(curve), "");

  ValueOptions options = Fixed(127);
  EXPECT_EQ(PresetLabel(options, 3), "100");
  // Switching to relative turns the fixed 127 into 100, and preset 3's label becomes "-50 %".
  SetRelative(options, true);
  EXPECT_EQ(options.fixedValue, 100);
  EXPECT_EQ(PresetLabel(options, 3), "-50 %");
  ApplyValuePreset(options, 4);
  EXPECT_EQ(options.fixedValue, -100);
  // Switching back from -100 % gives a fixed value of 0.
  SetRelative(options, false);
  EXPECT_EQ(options.fixedValue, 0);
  options.linear = true;
  EXPECT_EQ(PresetLabel(options, 4), "soft fade out");
  ApplyValuePreset(options, 2);
  // The same preset button gives a different curve when relative is on.
  EXPECT_EQ(options.curve, (ValueCurve{99, 1.026, 0, 199, 1}));
  options.relative = true;
  ApplyValuePreset(options, 2);
  EXPECT_EQ(options.curve, (ValueCurve{50, 1.016, -2, 199, 1}));
}

TEST(SetControllerEvents, SpreadsEventsWithTheMiddleValue) {
  Song song;
  Track& track = song.track(3);
  // Two notes at 240 and 720 in a 0..959 range.
  track.append(Channel(240, EventType::NoteOn, 60));
  track.append(Channel(720, EventType::NoteOn, 62));
  SetEventsOptions options;
  options.count = 4;
  options.channel = 9;
  options.target = {ValueEventType::DrumNrpn, 1, 38};
  ASSERT_TRUE(
      RunSetControllerEvents(song, Selection{3, 3, 0, 1}, EditRange{0, 959}, options, nullptr));
  ASSERT_EQ(track.eventCount(), 6);
  const std::uint32_t ticks[] = {0, 240, 240, 480, 720, 720};
  // Four Events over 960 ticks are placed 240 apart, at 0, 240, 480 and 720. Each lands after the
  // note already at its tick.
  const bool added[] = {true, false, true, true, false, true};  // after the Events at its tick
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(track[i].tick, ticks[i]) << i;
    EXPECT_EQ(track[i].type() == EventType::DrNRPN, added[i]) << i;
    if (!added[i]) continue;
    EXPECT_EQ(track[i].status, EventType::DrNRPN | 9);
    EXPECT_EQ(track[i].data1, 1);
    EXPECT_EQ(track[i].data2, 64);
    EXPECT_EQ(track[i].data3, 38);
    EXPECT_EQ(track[i].length, 120u);
  }

  // More Events than ticks share ticks, never beyond Thru; a controller keeps the usual data3.
  options.count = 5;
  options.target = {ValueEventType::Controller, 7, 38};
  Song small;
  // Five Events over the two ticks 10..11 step by 0.4 from 10. Ticks 10.4 and 10.8 truncate to 10,
  // and 11.2 and 11.6 to 11, so none goes past 11.
  RunSetControllerEvents(small, Selection{0, 0, 0, 0}, EditRange{10, 11}, options, nullptr);
  std::vector<std::uint32_t> got;
  for (const Event& e : small.track(0).events()) got.push_back(e.tick);
  EXPECT_EQ(got, (std::vector<std::uint32_t>{10, 10, 10, 11, 11}));
  EXPECT_EQ(small.track(0)[0].data3, kDefaultData3);
}

TEST(SetControllerEvents, Checks) {
  // Set controller events needs exactly one track selected.
  EXPECT_EQ(MessageOf(CheckSetEventsSelection(Selection{1, 2, 0, 0})), kSetEventsNeedsOneTrack);
  EXPECT_EQ(MessageOf(CheckSetEventsSelection(Selection{2, 2, 0, 5})), "");
  struct Case {
    SetEventsOptions options;
    const char* message;
  };
  // Options are count, channel and target. A count of 0 and channel 16 are refused. So are NRPN
  // parameter 9 and drum key 128.
  const Case cases[] = {
      {{4, 0, {}}, ""},
      {{0, 0, {}}, "Number of events out of range (1/100000)"},
      {{4, 16, {}}, "Unknown channel !?!"},
      {{4, 0, {ValueEventType::Nrpn, 9, 0}},
       "Wrong value '9'\n\nPlease open ComboBox and choose right spelling"},
      {{4, 0, {ValueEventType::DrumNrpn, 9, 128}},
       "Wrong value '128'\n\nPlease open ComboBox and choose right spelling"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MessageOf(CheckSetEvents(c.options)), c.message);
    // The Controller value dialog refuses the same targets.
    ControllerValueOptions value;
    value.target = c.options.target;
    const std::string targetMessage =
        MessageOf(CheckControllerValue(Song{}, "0001:01:000", "0002:01:000", false, value));
    // CheckControllerValue refuses only the bad targets; count and channel are not among its
    // options.
    EXPECT_EQ(targetMessage, std::string_view(c.message).starts_with("Wrong") ? c.message : "");
  }
}

// Against the Events inserted one by one, each after all Events at or before its tick.
TEST(SetControllerEvents, MatchesOneByOneInsertion) {
  // The fixed seed makes every round the same from run to run.
  std::mt19937 random(7);
  for (int round = 0; round < 50; ++round) {
    Song song;
    std::vector<std::uint32_t> ticks(random() % 40);
    for (auto& tick : ticks) tick = random() % 100;
    std::sort(ticks.begin(), ticks.end());
    for (std::uint32_t tick : ticks)
      song.track(0).append(Channel(tick, EventType::NoteOn, static_cast<int>(random() % 128)));
    SetEventsOptions options;
    options.count = 1 + static_cast<int>(random() % 30);
    const std::uint32_t from = random() % 100;
    const EditRange range{from, from + static_cast<std::uint32_t>(random() % 50)};

    Song reference = song;
    // The reference spreads count Events width/count ticks apart from From, truncating each
    // position and never going past Thru.
    const double step = (range.thru - range.from + 1.0) / options.count;
    double x = range.from;
    for (int n = 0; n < options.count; ++n, x += step) {
      Event event =
          Channel(std::min(range.thru, static_cast<std::uint32_t>(x)), EventType::ContrChg, 7, 64);
      // The reference Events use controller 7, value 64 and length 120, the same as what the run
      // inserts with default options.
      event.length = 120;
      reference.track(0).insertSorted(std::move(event));
    }
    RunSetControllerEvents(song, Selection{0, 0, 0, 0}, range, options, nullptr);
    ASSERT_EQ(song.track(0).events(), reference.track(0).events()) << "round " << round;
  }
}

}  // namespace
}  // namespace davuvi::testing
