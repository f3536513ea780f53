// The frame every edit function shares: positions, the OK checks, the event filter, the
// Selection commands and the test-mode protocol.

#include <gtest/gtest.h>

#include "edit/EditRange.h"
#include "edit/EditRun.h"
#include "edit/EditTestMode.h"
#include "edit/EventFilter.h"
#include "edit/Selection.h"
#include "edit/UndoRecorder.h"
#include "playback/PlayerClock.h"
#include "song/Song.h"
#include "support/PlaybackDoubles.h"
#include "support/Results.h"

namespace davuvi::testing {
namespace {

// Narrows data1 and data2 to bytes, and data2 defaults to 64, so most callers give only the status
// and the key or controller number.
Event Channel(std::uint32_t tick, std::uint8_t status, int data1, int data2 = 64) {
  return MakeChannelEvent(tick, status, static_cast<std::uint8_t>(data1),
                          static_cast<std::uint8_t>(data2));
}

// A position reads measure:beat:tick, with measure and beat counted from 1 and tick from 0. In 4/4
// at 120 ticks per quarter, "0002:03:010" is one whole measure (4*120 = 480) plus two beats (240)
// plus 10, which gives tick 730.
TEST(EditFrame, PositionsAndTheirMessages) {
  Song song;  // 4/4, 120 ticks per quarter
  struct Case {
    const char* text;
    std::uint32_t tick;
    const char* message;
  };
  // The tick column is compared only when parsing succeeds, so the 0 in each failing case is never
  // checked.
  const Case cases[] = {
      {"0001:01:000", 0, ""},
      {"0002:03:010", 4 * 120 + 2 * 120 + 10, ""},
      {"0001:05:000", 0, "beat maximum is 4"},
      {"0001:01:120", 0, "tick maximum is 119"},
      {"0000:01:000", 0, "measure minimum is 1"},
      {"0001:00:000", 0, "beat minimum is 1"},
  };
  for (const Case& c : cases) {
    const Result<std::uint32_t> result = ParsePosition(song, c.text);
    // MessageOf yields an empty string for a success, so the message column also tells which cases
    // parse.
    EXPECT_EQ(MessageOf(result), c.message) << c.text;
    if (result.ok()) {
      EXPECT_EQ(*result, c.tick) << c.text;
    }
  }
  EXPECT_EQ(FormatPosition(song, 4 * 120 + 2 * 120 + 10), "0002:03:010");

  // From is checked before Thru. A bad From is reported against the From field even though the
  // Thru text "x" would not parse either.
  EXPECT_EQ(CheckEditRange(song, "0001:01:000", "0002:01:000").value(), (EditRange{0, 480}));
  EXPECT_EQ(CheckEditRange(song, "0001:05:000", "x").error(),
            (FieldError{"beat maximum is 4", "From value", EditField::From}));
  // An error in Thru carries the lower-case caption "thru value".
  EXPECT_EQ(CheckEditRange(song, "0001:01:000", "0001:09:000").error().caption, "thru value");
  EXPECT_EQ(MessageOf(CheckEditRange(song, "0002:01:000", "0001:01:000")),
            "THRU must not be smaller than FROM");
  // The trailing true says test mode is running, and then even a valid range is refused.
  EXPECT_EQ(MessageOf(CheckEditRange(song, "0001:01:000", "0002:01:000", true)),
            "First stop testmode");
  // The last two Selection fields are 0-based measures. Measures 1 and 2 cover ticks 480 through
  // 1439, so the range ends on the last tick of the last measure rather than on the start of the
  // next one.
  const EditRange range = DefaultEditRange(song, Selection{0, 0, 1, 2});
  EXPECT_EQ(range, (EditRange{480, 3 * 480 - 1}));
  // contains is inclusive at both ends: 1439 is inside and 1440 is outside.
  EXPECT_TRUE(range.contains(480) && range.contains(3 * 480 - 1) && !range.contains(3 * 480));
}

TEST(EditFrame, FilterPredicate) {
  EventFilter filter;
  // A default-constructed filter restricts nothing.
  EXPECT_FALSE(HasRestrictions(filter));
  // With noteon_bool still false, setting from and to to the same key admits that key alone.
  filter.noteon_from = filter.noteon_to = 60;
  const Event key60 = Channel(0, EventType::NoteOn | 0, 60);
  const Event key61 = Channel(0, EventType::NoteOn | 0, 61);
  EXPECT_TRUE(PassesFilter(key60, filter));
  EXPECT_FALSE(PassesFilter(key61, filter));
  filter.noteon_bool = true;  // excluding: every key but 60
  EXPECT_FALSE(PassesFilter(key60, filter));
  EXPECT_TRUE(PassesFilter(key61, filter));
  EXPECT_TRUE(HasRestrictions(filter));

  EventFilter channels;
  // Clearing every channel rejects all channel Events, but Sysex and text Events carry no channel
  // and still pass. The cleared channels count as a restriction.
  channels.ch.fill(false);
  const std::uint8_t sysex[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
  EXPECT_TRUE(PassesFilter(MakeSysexEvent(0, sysex), channels));
  EXPECT_TRUE(PassesFilter(MakeTextEvent(0, EventType::Lyric, "la"), channels));
  EXPECT_FALSE(PassesFilter(key60, channels));
  EXPECT_TRUE(HasRestrictions(channels));

  EventFilter texts;
  texts.songtext_bool = texts.sysex_bool = true;  // not restrictions of the edit dialogs
  EXPECT_FALSE(HasRestrictions(texts));
  // songtext_bool still excludes Marker text from the predicate, although HasRestrictions ignored
  // it.
  EXPECT_FALSE(PassesFilter(MakeTextEvent(0, EventType::Marker, "A"), texts));
  // pitchbend_bool excludes pitch bend on any channel, here channel index 3.
  texts.pitchbend_bool = true;
  EXPECT_FALSE(PassesFilter(Channel(0, EventType::PitchBend | 3, 0), texts));

  // Tells which filter rows a dialog uses. For "pitch" the poly pressure row is active and the
  // control change row is not, and an empty dialog name leaves the Sysex row active.
  EXPECT_TRUE(FilterRowActive("pitch", FilterRow::PolyPressure));
  EXPECT_FALSE(FilterRowActive("pitch", FilterRow::ControlChange));
  EXPECT_FALSE(FilterRowActive("channelchange", FilterRow::Sysex));
  EXPECT_TRUE(FilterRowActive("", FilterRow::Sysex));

  // Entries are looked up by exact spelling and give list indices, so "D0" is 2. The lower-case
  // "c0" matches nothing and is refused with the spelling message rather than the order message.
  const std::vector<std::string> list = {"C0", "C#0", "D0"};
  EXPECT_EQ(CheckFilterRange(list, "C#0", "D0")->to, 2);
  EXPECT_EQ(MessageOf(CheckFilterRange(list, "D0", "C0")), "FROM must not be higher than TO");
  EXPECT_EQ(MessageOf(CheckFilterRange(list, "c0", "D0")),
            "Wrong value 'c0'\n\nPlease open ComboBox and choose right spelling");
}

// A Selection is first track, last track, first measure, last measure, with 0-based measures. The
// Event at 5*480 therefore lies in measure 5.
TEST(EditFrame, SelectionCommands) {
  Song song;
  EXPECT_EQ(SelectAll(song), std::nullopt);
  song.track(2).insertSorted(Channel(480, EventType::NoteOn | 0, 60));
  song.track(5).insertSorted(Channel(5 * 480, EventType::NoteOn | 0, 60));
  // Spans tracks 2 to 5, the first and last holding Events, and measures 1 to 5, where the Events
  // at 480 and 2400 lie.
  EXPECT_EQ(SelectAll(song), (Selection{2, 5, 1, 5}));
  // Without a Selection: the cursor track alone, to the measure of its last Event.
  EXPECT_EQ(SelectToRightEnd(song, std::nullopt, 5, 2), (Selection{5, 5, 2, 5}));
  EXPECT_EQ(SelectToRightEnd(song, std::nullopt, 3, 0), std::nullopt);  // empty track
  EXPECT_EQ(SelectToRightEnd(song, std::nullopt, 2, 3), std::nullopt);  // last Event before it
  // The given Selection overrides the cursor, and its end measure grows to 1, the measure of the
  // last Event in tracks 2 and 3.
  EXPECT_EQ(SelectToRightEnd(song, Selection{2, 3, 0, 0}, 0, 0), (Selection{2, 3, 0, 1}));
  // A Selection that already reaches that measure gives nothing to do.
  EXPECT_EQ(SelectToRightEnd(song, Selection{2, 3, 1, 1}, 0, 0), std::nullopt);
  // The last track grows to 5, the lowest track that holds an Event.
  EXPECT_EQ(SelectToBottom(song, Selection{1, 1, 1, 5}, 0, 0), (Selection{1, 5, 1, 5}));
  EXPECT_EQ(SelectToBottom(song, std::nullopt, 2, 1), (Selection{2, 2, 1, 1}));
  // Cursor measure 3 of track 2 lies past that track's only Event, so nothing is selected.
  EXPECT_EQ(SelectToBottom(song, std::nullopt, 2, 3), std::nullopt);
}

TEST(EditFrame, RunReportsAndChannelLabels) {
  struct Listener : EditListener {
    std::vector<std::string> texts;
    std::vector<int> tracks;
    bool changed = false;
    void status(std::string_view text) override { texts.emplace_back(text); }
    void trackEdited(int track) override { tracks.push_back(track); }
    void finished(bool anything) override { changed = anything; }
  } listener;
  Song song;
  song.track(0).insertSorted(Channel(0, EventType::NoteOn | 2, 60));
  song.track(0).insertSorted(Channel(0, EventType::ContrChg | 5, 7));
  song.track(1).insertSorted(Channel(0, EventType::NoteOn | 2, 60));
  song.track(1).insertSorted(Channel(0, EventType::NoteOn | 3, 60));
  {
    // The run reports its text when it is made, and "Ready." plus finished(true) when it is
    // destroyed at the end of the block, because changed() was called. touchTracks reports each
    // track of the Selection in order.
    EditRun run(song, &listener, "Changing channel...");
    run.touchTracks(Selection{0, 1, 0, 0});
    run.changed();
  }
  EXPECT_EQ(listener.texts, (std::vector<std::string>{"Changing channel...", "Ready."}));
  EXPECT_EQ(listener.tracks, (std::vector<int>{0, 1}));
  EXPECT_TRUE(listener.changed);
  // Track 0 is labelled "3", the 1-based channel of its NoteOns, even though its controller uses
  // another channel. Track 1's NoteOns use two channels and track 2 has no Events, and both get
  // "--".
  RecomputeChannelLabels(song);
  EXPECT_EQ(song.track(0).channelLabel, "3");
  EXPECT_EQ(song.track(1).channelLabel, "--");
  EXPECT_EQ(song.track(2).channelLabel, "--");
}

// Keeps one snapshot of track 0 only. Each record_undo overwrites it, so undo restores the most
// recent level, and labels stands for the depth of the undo stack.
class FakeUndo : public UndoRecorder {
 public:
  explicit FakeUndo(Song& song) : song_(song) {}
  std::vector<std::string> labels;
  void record_undo(const UndoLabel& label) override {
    labels.emplace_back(label.text);
    saved_ = song_.track(0).events();
  }
  bool undo() override {
    song_.track(0).mutableEvents() = saved_;
    labels.pop_back();
    return true;
  }

 private:
  Song& song_;
  EventArray saved_;
};

TEST(EditFrame, PerformEditTakesTheLevelBeforeTheChangeAndMarksTheSong) {
  Song song;
  song.track(0).append(Channel(0, EventType::NoteOn | 0, 60));
  FakeUndo undo(song);
  EditContext edit{song, &undo};
  // PerformEdit records the undo level before running the change, marks the song modified
  // afterwards, and returns what the change returned.
  EXPECT_TRUE(PerformEdit(edit, kPitchLabel, [&] {
    EXPECT_EQ(undo.labels, std::vector<std::string>{"pitch"});  // taken first
    song.track(0)[0].data1 = 62;
    return true;
  }));
  EXPECT_TRUE(song.songModified);
  undo.undo();
  EXPECT_EQ(song.track(0)[0].data1, 60);
  // Without an undo stack (davuvi-cli) the change is made all the same.
  EditContext bare{song};
  // The change's false result is passed through unchanged.
  EXPECT_FALSE(PerformEdit(bare, kPitchLabel, [] { return false; }));
}

TEST(EditFrame, TestModeUndoesItsChangeWhenStopped) {
  OutputRig rig;
  Song song;
  song.track(0).insertSorted(Channel(0, EventType::NoteOn | 0, 60));
  FakeUndo undo(song);
  // Stands in for the player's owner. On a stop that asks for UndoAndRewind it pops the undo
  // level, and this is the only path by which the test change is rolled back.
  struct Owner : PlayerListener {
    FakeUndo* undo;
    void afterStop(AfterStopAction action) override {
      if (action == AfterStopAction::UndoAndRewind) undo->undo();
    }
  } owner;
  owner.undo = &undo;
  Player player(song, rig.output, &owner);
  EditTestMode test(player, undo);
  PlayerSettings settings;
  settings.determine = false;
  // Starting records the "Test" level before applying the change. That is why undoing brings the
  // key back to 60 rather than 72.
  ASSERT_TRUE(test.start([&] { song.track(0)[0].data1 = 72; }, {.startTick = 0, .endTick = 100000},
                         settings, std::make_unique<SteadyPlayerClock>()));
  EXPECT_TRUE(test.running());
  EXPECT_EQ(undo.labels, std::vector<std::string>{"Test"});
  // stop only requests the stop. wait lets the player finish and deliver afterStop before the
  // result is checked.
  test.stop();
  player.wait();
  EXPECT_FALSE(test.running());
  EXPECT_EQ(song.track(0)[0].data1, 60);
  EXPECT_TRUE(undo.labels.empty());
}

}  // namespace
}  // namespace davuvi::testing
