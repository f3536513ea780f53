/*
 * Checks the track view model, which turns a Song into one code and hover text per track slot and
 * measure, joins equal neighbouring cells into bars, and collects tempo, meter and key marks per
 * measure. It also checks the layout's row and column geometry, its hit tests, ruler thinning and
 * cell colours. Songs are built with small event helpers, and TrackViewModel::compute must run
 * before any query. The incremental tests apply an edit and call update with the first tick and
 * the tracks the edit reports. They then require the model to print exactly like a fresh compute
 * of the edited song.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "edit/ChannelChange.h"
#include "edit/Quantize.h"
#include "song/Song.h"
#include "views/CellCode.h"
#include "views/TrackViewLayout.h"
#include "views/TrackViewModel.h"

namespace davuvi {
namespace {

// 4/4 at 120 ticks per quarter: 480 ticks per measure.
constexpr std::uint32_t At(int measure, int beat = 0) {
  return static_cast<std::uint32_t>(measure * 480 + beat * 120);
}
Event Note(std::uint32_t tick, int channel, int key = 60) {
  // The channel, 0 to 15, is ORed into the low bits of the status byte, so channel index 9 is the
  // drum channel of the GM case below.
  return MakeChannelEvent(tick, static_cast<std::uint8_t>(EventType::NoteOn | channel),
                          static_cast<std::uint8_t>(key), 100, 60);
}
Event Program(std::uint32_t tick, int channel, int program) {
  // The program is 0-based here, while cell codes count from 1: Program(0, 0, 40) shows as code
  // 41.
  return MakeChannelEvent(tick, static_cast<std::uint8_t>(EventType::ProgChg | channel),
                          static_cast<std::uint8_t>(program), 0);
}
Event Controller(std::uint32_t tick, int channel, int index, int value) {
  return MakeChannelEvent(tick, static_cast<std::uint8_t>(EventType::ContrChg | channel),
                          static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(value));
}
// The bytes given start after the 0xF0 status byte; every table in this file ends with its own
// 0xF7.
Event Sysex(std::uint32_t tick, std::vector<std::uint8_t> bytesAfterF0) {
  return MakeSysexEvent(tick, bytesAfterF0);
}
const std::vector<std::uint8_t> kGsReset = {0x41, 0x10, 0x42, 0x12, 0x40,
                                            0x00, 0x7F, 0x00, 0x41, 0xF7};
const std::vector<std::uint8_t> kXgOn = {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

void Add(Song& song, int slot, std::vector<Event> events) {
  // insertSorted puts each event in tick order, so a case may list its events in any order.
  for (Event& event : events) song.track(slot).insertSorted(std::move(event));
}

// The song and the expected cells of one of its slots. Only the measures listed in codes are
// checked, and hover may be shorter than codes, which leaves the later hover texts unchecked.
struct RowCase {
  const char* what;
  std::function<void(Song&)> build;
  int track;
  std::vector<int> codes;          // measures 0, 1, ...
  std::vector<std::string> hover;  // per measure; empty string for an empty cell
};

// Google Test picks this overload to print a failing parameter as its description rather than as
// raw bytes.
void PrintTo(const RowCase& c, std::ostream* out) {
  *out << c.what;
}

class CellCodes : public ::testing::TestWithParam<RowCase> {};

TEST_P(CellCodes, OfEveryMeasure) {
  const RowCase& c = GetParam();
  Song song;
  c.build(song);
  TrackViewModel model;
  model.compute(song);
  // Each measure reports its own failure, so one wrong cell does not hide the rest.
  for (std::size_t m = 0; m < c.codes.size(); ++m) {
    EXPECT_EQ(model.code(c.track, static_cast<Measure>(m)), c.codes[m]) << "measure " << m;
    if (m < c.hover.size()) {
      EXPECT_EQ(model.hoverText(c.track, static_cast<Measure>(m)), c.hover[m]) << "measure " << m;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Songs, CellCodes,
    ::testing::Values(
        RowCase{"GM: the program in force, empty measures stay empty",
                [](Song& s) {
                  // Program 40 on channel 0 gives code 41 wherever a note sounds. Measure 2 has no
                  // note, so it stays 0 with an empty hover text even though the program is still
                  // in force.
                  Add(s, 1, {Program(0, 0, 40), Note(At(0), 0), Note(At(1, 2), 0), Note(At(3), 0)});
                },
                1,
                {41, 41, 0, 41, 0},
                {"Violin", "Violin", "", "Violin", ""}},
        RowCase{"GM: a program change later in the measure shows from the next one",
                [](Song& s) {
                  // The program change at beat 2 of measure 0 comes after the note at beat 0, so
                  // measure 0 still shows program 0 (code 1) and only measure 1 shows code 2.
                  Add(s, 1,
                      {Note(At(0), 0), Program(At(0, 2), 0, 1), Note(At(0, 3), 0), Note(At(1), 0)});
                },
                1,
                {1, 2},
                {"Acoustic Grand Piano", "Bright Acoustic Piano"}},
        RowCase{"a program change of another track at the note's tick counts",
                [](Song& s) {
                  // Channel state is shared across tracks: the note on slot 1 and the program
                  // change on slot 2 both use channel 3 at tick At(2) = 960, and the change
                  // applies to the note.
                  Add(s, 1, {Note(At(2), 3)});
                  Add(s, 2, {Program(At(2), 3, 73)});
                },
                1,
                {0, 0, 74},
                {"", "", "Flute"}},
        RowCase{"GM drums on channel 10",
                [](Song& s) {
                  // Keys 36 and 38 differ, yet both measures show the same kit code and kit name.
                  Add(s, 3, {Note(At(0), 9, 36), Note(At(1), 9, 38)});
                },
                3,
                {CellCode::DrumKit, CellCode::DrumKit},
                {"Standard", "Standard"}},
        RowCase{"notes on two channels in one measure",
                [](Song& s) {
                  // Measure 0 has notes on channels 0 and 1, so its code is SeveralChannels and
                  // its hover lists each channel, numbered from 1, with its program on its own
                  // line; measure 1 has only channel 1.
                  Add(s, 1, {Program(0, 1, 48), Note(At(0), 0), Note(At(0, 1), 1), Note(At(1), 1)});
                },
                1,
                {CellCode::SeveralChannels, 49},
                {"1: Acoustic Grand Piano\n2: String Ensemble 1", "String Ensemble 1"}},
        RowCase{"text and Sysex only",
                [](Song& s) {
                  // Lyrics in one measure are joined with a space; a measure whose only event is a
                  // Sysex is MarksOnly with the hover text Sysex.
                  Add(s, 0,
                      {MakeTextEvent(At(0), EventType::Lyric, "Hel"),
                       MakeTextEvent(At(0, 1), EventType::Lyric, "lo"), Sysex(At(1), kGsReset)});
                },
                0,
                {CellCode::MarksOnly, CellCode::MarksOnly, 0},
                {"Hel lo", "Sysex", ""}},
        RowCase{"GS: drum part by Sysex, kits by program change",
                [](Song& s) {
                  // Channel 2 becomes drum set 2; it plays kit 0 (Standard), then kit 8 (Room).
                  Add(s, 0,
                      {Sysex(0, kGsReset),
                       Sysex(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x12, 0x15, 0x02, 0x17, 0xF7})});
                  // Program 8 on the drum channel picks another kit: the code stays DrumKit and
                  // only the name changes to Room.
                  Add(s, 1, {Note(At(0), 1), Program(At(1), 1, 8), Note(At(1), 1)});
                },
                1,
                {CellCode::DrumKit, CellCode::DrumKit},
                {"Standard", "Room"}},
        RowCase{"XG: SFX voice, SFX kit and drum kit chosen by bank",
                [](Song& s) {
                  // After the XG message, controller 0 (bank select) decides what program 0 means:
                  // banks 64, 126 and 127 give an SFX voice, an SFX kit and a drum kit, while
                  // channel 4 with no bank plays code 1.
                  Add(s, 0, {Sysex(0, kXgOn)});
                  Add(s, 1,
                      {Controller(At(0), 0, 0, 64), Program(At(0), 0, 0), Note(At(0), 0),
                       Controller(At(1), 2, 0, 126), Program(At(1), 2, 0), Note(At(1), 2),
                       Controller(At(2), 3, 0, 127), Program(At(2), 3, 0), Note(At(2), 3),
                       Note(At(3), 4)});
                },
                1,
                {CellCode::SfxVoice, CellCode::SfxKit, CellCode::DrumKit, 1},
                {"Cutting Noise", "SFX Kit 1", "Standard Drum Kit", "Acoustic Grand Piano"}},
        RowCase{"a WaveOn track shows its channel's instrument",
                [](Song& s) {
                  // Slot 0 sets program 10 on channel 2, and the WaveOn event on slot 4 names
                  // channel 2, so measure 1 of slot 4 shows code 11.
                  Add(s, 0, {Program(0, 2, 10)});
                  Add(s, 4, {MakeWaveOnEvent(At(1), 2, "drums.wav", 100, 1.0, 2000)});
                },
                4,
                {0, 11},
                {"", "Music Box"}},
        RowCase{"a karaoke track: lyrics only",
                [](Song& s) {
                  // The karaoke marker text and the lyrics give code 255; the two lyrics of
                  // measure 1 are joined with a space, and measure 2 has nothing.
                  Add(s, 2,
                      {MakeTextEvent(At(0), EventType::Text, "@KMIDI KARAOKE FILE"),
                       MakeTextEvent(At(1), EventType::Lyric, "\\Twin"),
                       MakeTextEvent(At(1, 2), EventType::Lyric, "kle"),
                       MakeTextEvent(At(3), EventType::Lyric, "/star")});
                },
                2,
                {255, 255, 0, 255},
                {"@KMIDI KARAOKE FILE", "\\Twin kle", "", "/star"}}),
    [](const ::testing::TestParamInfo<RowCase>& info) {
      // Test names must be plain identifiers, so the index names each case and PrintTo supplies
      // the description.
      return "Case" + std::to_string(info.index);
    });

TEST(TrackViewModel, BarsJoinNeighboursWithTheSameCodeAndName) {
  Song song;
  // Measures 0-1 Standard kit, 2 Room (same code, other name), 4-5 piano after a gap.
  Add(song, 0,
      {Sysex(0, kGsReset), Sysex(0, {0x41, 0x10, 0x42, 0x12, 0x40, 0x12, 0x15, 0x02, 0x17, 0xF7})});
  // Slot 1 plays channel 1, made drums by the Sysex on slot 0, in measures 0 to 2 with program 8
  // from measure 2; it has nothing in measure 3 and plays channel 0 in measures 4 and 5.
  Add(song, 1,
      {Note(At(0), 1), Note(At(1), 1), Program(At(2), 1, 8), Note(At(2), 1), Note(At(4), 0),
       Note(At(5, 3), 0)});
  TrackViewModel model;
  model.compute(song);
  const auto bars = model.bars(1);
  // Measure 2 has the same code as measures 0 and 1 but another name, so it starts a new bar, and
  // the empty measure 3 splits off the piano bar.
  ASSERT_EQ(bars.size(), 3u);
  EXPECT_EQ(bars[0].first, 0);
  EXPECT_EQ(bars[0].last, 1);
  EXPECT_EQ(bars[1].first, 2);
  EXPECT_EQ(bars[1].last, 2);
  EXPECT_EQ(bars[1].code, CellCode::DrumKit);
  EXPECT_EQ(model.name(bars[1].name), "Room");
  EXPECT_EQ(bars[2].first, 4);
  EXPECT_EQ(bars[2].last, 5);
  EXPECT_EQ(bars[2].channels, 1u);
  // barsIn takes an inclusive measure range and returns the bars that overlap it: 2..3 touches
  // only the Room bar, 1..4 touches all three, and 3..3 lies in the gap.
  EXPECT_EQ(model.barsIn(1, 2, 3).size(), 1u);
  EXPECT_EQ(model.barsIn(1, 1, 4).size(), 3u);
  EXPECT_TRUE(model.barsIn(1, 3, 3).empty());
}

TEST(TrackViewModel, EmptySongShowsOnlyTheMapsOfTheFirstMeasure) {
  Song song;
  TrackViewModel model;
  model.compute(song);
  // With no events there is no bar on any slot, yet still one measure, and each master row holds
  // only its default mark at measure 0.
  for (int slot = 0; slot < kTrackSlots; ++slot) EXPECT_TRUE(model.bars(slot).empty());
  EXPECT_EQ(model.measureCount(), 1);
  EXPECT_EQ(model.tempoMarks(), (std::vector<MasterMark>{{0, "120 bpm"}}));
  EXPECT_EQ(model.meterMarks(), (std::vector<MasterMark>{{0, "4/4"}}));
  EXPECT_EQ(model.keyMarks(), (std::vector<MasterMark>{{0, "C major"}}));
}

TEST(TrackViewModel, MasterMarksAndMeasuresFarBeyondSixHundred) {
  Song song;
  song.InsertTempo(At(2, 1), 97.5);
  song.InsertTempo(At(2, 3), 100);
  song.InsertKey(At(1), -3, false);
  song.InsertMeter(At(4), 3, 4);  // from measure 4 on a measure has 360 ticks
  // Measures 0 to 3 take 480 ticks each, so measure 4 starts at 1920. Five thousand 360-tick
  // measures later, the note lies at tick 1801920, the first tick of measure 5004, which makes
  // 5005 measures.
  const std::uint32_t far = At(4) + 5000u * 360u;
  Add(song, 7, {Note(far, 0)});
  TrackViewModel model;
  model.compute(song);
  EXPECT_EQ(model.measureCount(), 5005);
  EXPECT_EQ(model.code(7, 5004), 1);
  EXPECT_EQ(model.code(7, 5003), 0);
  // Both tempo changes fall in measure 2, so they share one mark with their texts joined by a
  // comma in tick order.
  EXPECT_EQ(model.tempoMarks(),
            (std::vector<MasterMark>{{0, "120 bpm"}, {2, "97.5 bpm, 100 bpm"}}));
  EXPECT_EQ(model.meterMarks(), (std::vector<MasterMark>{{0, "4/4"}, {4, "3/4"}}));
  EXPECT_EQ(model.keyMarks(), (std::vector<MasterMark>{{0, "C major"}, {1, "C minor"}}));
  // MarkAt returns only the mark placed at exactly that measure; measure 3 gets null even though
  // the 4/4 from measure 0 still holds there.
  EXPECT_EQ(TrackViewModel::MarkAt(model.meterMarks(), 4)->text, "3/4");
  EXPECT_EQ(TrackViewModel::MarkAt(model.meterMarks(), 3), nullptr);
}

// What a user sees of a model: every bar with its name, and the hover text of every cell.
std::vector<std::string> Picture(const TrackViewModel& model) {
  std::vector<std::string> lines;
  // One line per bar, giving slot, measure range, code, channel count, name and every cell's hover
  // text, so any difference between two models shows up as a differing line.
  for (int slot = 0; slot < kTrackSlots; ++slot) {
    for (const TrackBar& bar : model.bars(slot)) {
      std::string line = std::to_string(slot) + " " + std::to_string(bar.first) + ".." +
                         std::to_string(bar.last) + " code " + std::to_string(bar.code) + " ch " +
                         std::to_string(bar.channels) + " " + std::string(model.name(bar.name));
      for (Measure m = bar.first; m <= bar.last; ++m) line += " | " + model.hoverText(slot, m);
      lines.push_back(std::move(line));
    }
  }
  // The last line adds the measure count and the song mode, which an edit on one track can change
  // for the whole song.
  lines.push_back("measures " + std::to_string(model.measureCount()) + " mode " +
                  std::to_string(static_cast<int>(model.songMode())));
  return lines;
}

Song RandomSong(unsigned seed) {
  // A fixed seed makes each song the same on every run, so a failure can be reproduced from the
  // seed printed with it.
  std::mt19937 random(seed);
  const auto draw = [&](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  Song song;
  for (int slot = 0; slot < 6; ++slot) {
    // Slots 0 to 4 use their own index as channel, and slot 5 uses channel 9 so drum cells appear.
    const int channel = slot == 5 ? 9 : slot;
    for (int i = 0; i < 120; ++i) {
      // Ticks run from 0 to At(40) = 19200, so events fall in measures 0 to 40.
      const auto tick = static_cast<std::uint32_t>(draw(0, At(40)));
      // Out of ten draws, one adds a program change, one a lyric, one a note on any of the 16
      // channels (so slots share channels), and seven a note on the slot's own channel.
      switch (draw(0, 9)) {
        case 0:
          song.track(slot).insertSorted(Program(tick, channel, draw(0, 127)));
          break;
        case 1:
          song.track(slot).insertSorted(MakeTextEvent(tick, EventType::Lyric, "la"));
          break;
        case 2:
          song.track(slot).insertSorted(Note(tick, draw(0, 15)));
          break;
        default:
          song.track(slot).insertSorted(Note(tick, channel, draw(30, 90)));
          break;
      }
    }
  }
  return song;
}

struct EditCase {
  const char* what;
  // Changes the Song as an edit would and says from which tick, on which tracks.
  std::function<std::pair<std::uint32_t, TrackSet>(Song&)> edit;
};

void PrintTo(const EditCase& c, std::ostream* out) {
  *out << c.what;
}

class IncrementalUpdate : public ::testing::TestWithParam<EditCase> {};

TEST_P(IncrementalUpdate, EqualsAFullComputation) {
  // Each edit runs on four songs. update gets only what the edit reports, so it must find for
  // itself every other track and measure the change reaches.
  for (unsigned seed = 1; seed <= 4; ++seed) {
    Song song = RandomSong(seed);
    TrackViewModel incremental;
    incremental.compute(song);
    const auto [fromTick, tracks] = GetParam().edit(song);
    incremental.update(song, fromTick, tracks);
    TrackViewModel full;
    full.compute(song);
    EXPECT_EQ(Picture(incremental), Picture(full)) << "seed " << seed;
  }
}

TrackSet Tracks(std::initializer_list<int> slots) {
  TrackSet set;
  // Each slot index sets its bit in the TrackSet.
  for (int slot : slots) set.set(static_cast<std::size_t>(slot));
  return set;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, IncrementalUpdate,
    ::testing::Values(
        EditCase{"a program change on one track alters the cells of others on its channel",
                 [](Song& s) {
                   // Only slot 4 is reported, yet channel 1 is played by slot 1 and by random
                   // notes on other slots, and their cells from measure 12 on must change too.
                   s.track(4).insertSorted(Program(At(12, 1), 1, 99));
                   return std::pair{At(12, 1), Tracks({4})};
                 }},
        EditCase{"the first program changes removed",
                 [](Song& s) {
                   // Each slot loses its earliest program change; the break stops after one
                   // removal, so the loop never reads past the removed index.
                   for (int slot = 0; slot < 6; ++slot) {
                     Track& t = s.track(slot);
                     for (int i = 0; i < t.eventCount(); ++i)
                       if (t[i].type() == EventType::ProgChg) {
                         t.remove(i);
                         break;
                       }
                   }
                   // The removed changes may lie anywhere, so the report covers every slot from
                   // tick 0.
                   return std::pair{0u, Tracks({0, 1, 2, 3, 4, 5})};
                 }},
        EditCase{"a GS reset with a drum part makes another channel drums",
                 [](Song& s) {
                   // A Sysex on slot 3 at measure 20 changes which channel plays drums, and that
                   // reaches every slot playing that channel.
                   s.track(3).insertSorted(Sysex(At(20), kGsReset));
                   s.track(3).insertSorted(
                       Sysex(At(20), {0x41, 0x10, 0x42, 0x12, 0x40, 0x12, 0x15, 0x02, 0x17, 0xF7}));
                   return std::pair{At(20), Tracks({3})};
                 }},
        EditCase{"an XG controller changes the mode the whole song starts in",
                 [](Song& s) {
                   // Both controllers lie in measure 30, but the song mode in Picture holds for
                   // the whole song, so update cannot limit itself to the measures from fromTick.
                   s.track(2).insertSorted(Controller(At(30), 2, 23, 10));
                   s.track(2).insertSorted(Controller(At(30), 2, 0, 64));
                   return std::pair{At(30), Tracks({2})};
                 }},
        EditCase{"Quantize of one track",
                 [](Song& s) {
                   const Selection selection{1, 1, 0, 40};
                   QuantizeOptions options = DefaultQuantizeOptions(s.ticksPerQuarter);
                   // Clearing onlyNotesAndText widens what Quantize moves, and the report starts
                   // at tick 0.
                   options.onlyNotesAndText = false;
                   RunQuantize(s, selection, DefaultEditRange(s, selection), EventFilter{}, options,
                               nullptr);
                   return std::pair{0u, Tracks({1})};
                 }},
        EditCase{"Channel change of two tracks from measure 10",
                 [](Song& s) {
                   // The reported tick is At(10), the first tick of the measure where the
                   // selection starts.
                   const Selection selection{0, 1, 10, 40};
                   const ChannelChangeOptions options{.source = 0, .destination = 1};
                   RunChannelChange(s, selection, DefaultEditRange(s, selection), EventFilter{},
                                    options, nullptr);
                   return std::pair{At(10), Tracks({0, 1})};
                 }}),
    [](const ::testing::TestParamInfo<EditCase>& info) {
      return "Edit" + std::to_string(info.index);
    });

TEST(TrackViewLayout, VisibleRowsAndMeasures) {
  struct Case {
    int width, height, columnWidth, rows, measures;
  };
  // A height of 43 + 21 * 10 gives 10 rows, 20 pixels more still gives 10, and 42 gives none. The
  // last case has room for 300 rows but gets 256.
  for (const Case& c : {Case{TrackViewLayout::kHeaderWidth + 400, 43 + 21 * 10, 8, 10, 51},
                        Case{TrackViewLayout::kHeaderWidth + 400, 43 + 21 * 10 + 20, 16, 10, 26},
                        Case{TrackViewLayout::kHeaderWidth + 7, 42, 8, 0, 2},
                        Case{TrackViewLayout::kHeaderWidth + 1920, 43 + 21 * 300, 8, 256, 241}}) {
    TrackViewLayout layout{.width = c.width, .height = c.height, .columnWidth = c.columnWidth};
    EXPECT_EQ(layout.visibleRows(), c.rows) << c.width << "x" << c.height;
    EXPECT_EQ(layout.visibleMeasures(), c.measures) << c.width << "x" << c.height;
  }
  // ClampFirstTrack keeps a full page of rows: with 10 rows the first track is at most 246, so the
  // last row is slot 255, and a negative first track clamps to 0.
  EXPECT_EQ(TrackViewLayout::ClampFirstTrack(250, 10), 246);
  EXPECT_EQ(TrackViewLayout::ClampFirstTrack(-3, 10), 0);
}

TEST(TrackViewLayout, HitTestsEveryArea) {
  TrackViewLayout layout{.width = 600, .height = 300, .firstTrack = 5, .firstMeasure = 100};
  using Area = TrackViewLayout::Area;
  const int h = TrackViewLayout::kHeaderWidth;
  struct Case {
    int x, y;
    Area area;
    int track;
    Measure measure;
  };
  // The default column is 8 pixels wide, so x from h to h + 7 is measure 100 and h + 8 starts 101.
  // The first row (track 5) runs from y 21 to 41 and the next starts at 42; x equal to the width
  // hits nothing.
  for (const Case& c : {Case{h, 0, Area::Ruler, -1, 100}, Case{h + 7, 21, Area::Cell, 5, 100},
                        Case{h + 8, 41, Area::Cell, 5, 101}, Case{h + 8, 42, Area::Cell, 6, 101},
                        Case{h - 1, 30, Area::Mute, 5, -1}, Case{2, 30, Area::Name, 5, -1},
                        Case{TrackViewLayout::kNameWidth, 30, Area::Channel, 5, -1},
                        Case{h + 16, layout.masterTop(), Area::Master, -1, 102},
                        Case{600, 30, Area::None, -1, -1}}) {
    const auto hit = layout.hitTest(c.x, c.y);
    EXPECT_EQ(hit.area, c.area) << c.x << "," << c.y;
    EXPECT_EQ(hit.track, c.track) << c.x << "," << c.y;
    EXPECT_EQ(hit.measure, c.measure) << c.x << "," << c.y;
  }
  // Dragging past the edges holds the cell to the view.
  const auto above = layout.nearestCell(h - 50, -10);
  EXPECT_EQ(above.track, 5);
  EXPECT_EQ(above.measure, 100);
  const auto below = layout.nearestCell(5000, 5000);
  EXPECT_EQ(below.track, 5 + layout.visibleRows() - 1);
  EXPECT_EQ(below.measure, 100 + layout.visibleMeasures() - 1);
}

TEST(TrackViewLayout, RulerMarksThinOutWhenZoomedOut) {
  // With second argument 8, first argument 8 gets a number and 4 only a long tick, while 2 gets
  // neither. With second argument 2, 8 loses its number and 32 keeps it.
  EXPECT_TRUE(RulerMarkOf(8, 8).number);
  EXPECT_FALSE(RulerMarkOf(4, 8).number);
  EXPECT_TRUE(RulerMarkOf(4, 8).longTick);
  EXPECT_FALSE(RulerMarkOf(2, 8).longTick);
  EXPECT_FALSE(RulerMarkOf(8, 2).number);
  EXPECT_TRUE(RulerMarkOf(32, 2).number);
  EXPECT_TRUE(ShowsMastertrack(34, 51));
  EXPECT_FALSE(ShowsMastertrack(35, 51));
}

TEST(CellColour, LightColoursPerProgram) {
  // The special codes have fixed colours and codes 1 and 2 share one. From 3 to 128 each code
  // differs from the one before it, and no component exceeds 225, which keeps the cells light.
  EXPECT_EQ(CellColour(CellCode::MarksOnly), (Rgb{220, 220, 220}));
  EXPECT_EQ(CellColour(CellCode::DrumKit), (Rgb{135, 135, 135}));
  EXPECT_EQ(CellColour(CellCode::SfxVoice), (Rgb{150, 225, 225}));
  EXPECT_EQ(CellColour(CellCode::SfxKit), (Rgb{210, 170, 220}));
  EXPECT_EQ(CellColour(1), CellColour(2));
  for (int code = 3; code <= 128; ++code) {
    const Rgb c = CellColour(code);
    EXPECT_LE(std::max({c.r, c.g, c.b}), 225) << code;
    EXPECT_NE(c, CellColour(code - 1)) << code;
  }
}

}  // namespace
}  // namespace davuvi
