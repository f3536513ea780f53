// The MIDI clipboard: Copy, Cut, Paste, Delete and Insert of measures, drag and drop; and the
// merges that do them checked against the one-Event-at-a-time way on random tracks.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/Settings.h"
#include "edit/Clipboard.h"
#include "edit/ClipboardDragDrop.h"
#include "edit/ClipboardMeasures.h"
#include "edit/ClipboardPaste.h"
#include "edit/EditRun.h"
#include "edit/UndoStack.h"
#include "song/Song.h"
#include "support/Random.h"
#include "support/Results.h"
#include "support/SongTestUtil.h"

namespace davuvi::testing {
namespace {

// Tests that leave a Song's ticksPerQuarter alone count on this measure length, so measure index 2
// begins at 2 * kMeasure = 960.
constexpr std::uint32_t kMeasure = 480;  // 4/4 at 120 ticks per quarter

// A note-on with velocity 100. The 0-based channel goes into the low bits of the status, so
// channel 2 shows as MIDI channel 3.
Event Note(std::uint32_t tick, int key, std::uint32_t length = 10, int channel = 0) {
  return MakeChannelEvent(tick, static_cast<std::uint8_t>(EventType::NoteOn | channel),
                          static_cast<std::uint8_t>(key), 100, length);
}

// Ticks are taken in stored order, so comparing them checks both where Events landed and their
// order within a track.
std::vector<std::uint32_t> Ticks(const EventArray& events) {
  std::vector<std::uint32_t> ticks;
  for (const Event& event : events) ticks.push_back(event.tick);
  return ticks;
}

// Keeps every status text and every finished flag in call order, so a test can tell how many runs
// ended and whether each changed anything.
class CountingListener : public EditListener {
 public:
  std::vector<bool> finishes;
  std::vector<std::string> statuses;
  void status(std::string_view text) override { statuses.emplace_back(text); }
  void finished(bool changed) override { finishes.push_back(changed); }
};

// With 96 ticks per quarter a 4/4 measure is 384 ticks, so the range 384..767 used below is
// measure index 1.
TEST(Clipboard, CopyTakesCandidatesRelativeToFromAsOwnCopies) {
  Song song;
  song.ticksPerQuarter = 96;
  song.track(1).append(Note(100, 60));
  song.track(1).append(MakeTextEvent(400, EventType::Lyric, "la"));
  song.track(1).append(Note(500, 62, 10, 2));  // channel 3 is filtered out
  song.track(1).append(Note(900, 64));         // after Thru
  song.track(3).append(Note(384, 65));         // at From
  EventFilter filter;
  filter.ch[2] = false;
  MidiClipboard clipboard;
  // Slot 9 lies outside the selected tracks, so its being emptied shows that a copy clears every
  // slot, not only those it fills.
  clipboard.slots[9].push_back(Note(0, 1));  // an earlier copy is cleared
  CountingListener listener;
  // Trace: the note at 100 is before From, the channel 3 note is filtered, and 900 is after Thru.
  // The lyric at 400 and the track 3 note at 384 remain, stored as 400 - 384 = 16 and 0.
  const std::size_t copied =
      RunCopy(song, Selection{1, 3, 1, 1}, EditRange{384, 767}, filter, clipboard, &listener);
  EXPECT_EQ(copied, 2u);
  EXPECT_EQ(clipboard.ticksPerQuarter, 96);
  EXPECT_EQ(clipboard.firstTrack, 1);
  EXPECT_EQ(clipboard.lastTrack, 3);
  EXPECT_EQ(Ticks(clipboard.slots[1]), (std::vector<std::uint32_t>{16}));
  EXPECT_EQ(Ticks(clipboard.slots[3]), (std::vector<std::uint32_t>{0}));
  EXPECT_TRUE(clipboard.slots[9].empty());
  // Changing the song's lyric afterwards leaves the clipboard's text as it was, and the song still
  // has all four Events: the clipboard holds its own copies.
  song.track(1)[1].payload.assign("changed");
  EXPECT_EQ(clipboard.slots[1][0].text(), "la");
  EXPECT_EQ(song.track(1).eventCount(), 4);
  EXPECT_EQ(listener.finishes, std::vector<bool>{true});

  // Track 2 has no Events, so the clipboard ends up empty and the listener is told nothing
  // changed.
  RunCopy(song, Selection{2, 2, 0, 0}, EditRange{0, 479}, filter, clipboard, &listener);
  EXPECT_FALSE(clipboard.holdsEvents());
  EXPECT_EQ(listener.finishes.back(), false);
}

TEST(Clipboard, CutKeepsLaterEventsWhereTheyAreDeleteMovesThemUp) {
  Song song;
  for (std::uint32_t tick : {0u, 480u, 500u, 960u, 1500u}) song.track(0).append(Note(tick, 60));
  song.track(1).append(Note(480, 70));  // not selected
  // Measure index 1 of track 0 alone, ticks 480..959, which holds the notes at 480 and 500.
  const Selection measure2{0, 0, 1, 1};
  const Song original = song;

  Settings settings;
  UndoStack undo(song, settings);
  MidiClipboard clipboard;
  CountingListener listener;
  // The undo level is taken here, before RunCut, so the undo() below can put the cut Events back
  // before Delete runs on the same Song.
  undo.record_undo(kCutLabel);
  EXPECT_TRUE(RunCut(song, measure2, DefaultEditRange(song, measure2), EventFilter{}, &clipboard,
                     &listener));
  // Cut takes 480 and 500 out and leaves 960 and 1500 where they are. The clipboard keeps the cut
  // notes relative to From, as 0 and 20.
  EXPECT_EQ(Ticks(song.track(0).events()), (std::vector<std::uint32_t>{0, 960, 1500}));
  EXPECT_EQ(Ticks(clipboard.slots[0]), (std::vector<std::uint32_t>{0, 20}));
  EXPECT_EQ(listener.statuses, (std::vector<std::string>{"Cuting...", "Ready."}));
  ASSERT_TRUE(undo.undo());

  MaybeSelection selection = measure2;
  EditContext edit{song, &undo};
  // Delete removes the same two notes but pulls later Events back one measure: 960 to 480 and 1500
  // to 1020. Track 1 lies outside the Selection and keeps its note at 480.
  EXPECT_TRUE(DeleteCommand(edit, selection, 0, 0));
  EXPECT_EQ(Ticks(song.track(0).events()), (std::vector<std::uint32_t>{0, 480, 1020}));
  EXPECT_EQ(Ticks(song.track(1).events()), (std::vector<std::uint32_t>{480}));
  EXPECT_FALSE(selection.has_value());
  EXPECT_EQ(undo.topLabel(), kDeleteLabel.text);

  // A test run of Cut leaves the clipboard alone.
  ASSERT_TRUE(undo.undo());
  // This second undo() takes the Song back to its state before the cut.
  ExpectSameContent(original, song);
  RunCut(song, Selection{0, 0, 0, 0}, EditRange{0, 479}, EventFilter{}, nullptr, nullptr);
  EXPECT_EQ(Ticks(clipboard.slots[0]), (std::vector<std::uint32_t>{0, 20}));
}

TEST(Clipboard, InsertMakesRoomFromTheFirstMeasureOn) {
  Song song;
  // Events at 0 and 479 sit in measure 0; those at 480 and 1000 sit in measure 1.
  for (std::uint32_t tick : {0u, 479u, 480u, 1000u}) song.track(2).append(Note(tick, 60));
  Settings settings;
  UndoStack undo(song, settings);
  const MaybeSelection selection = Selection{2, 2, 1, 2};
  EditContext edit{song, &undo};
  // Selecting measures 1..2 inserts 960 ticks at 480, so 480 moves to 1440 and 1000 to 1960, while
  // the two earlier notes stay.
  EXPECT_TRUE(InsertCommand(edit, selection, 0, 0).valueOr(false));
  // With no Selection, one measure goes in at measure 0 of track 2 and every Event moves by 480:
  // 0, 479, 1440 and 1960 become 480, 959, 1920 and 2440.
  EXPECT_TRUE(InsertCommand(edit, std::nullopt, 2, 0).valueOr(false));  // the cursor cell
  EXPECT_EQ(Ticks(song.track(2).events()),
            (std::vector<std::uint32_t>{480, 959, 480 + 1440, 1000 + 1440}));
  // The two InsertCommands on one EditContext are expected to leave a single level on the stack.
  EXPECT_EQ(undo.levelCount(), 1);
}

TEST(Clipboard, PasteScalesTicksAndLengthsToTheSongsQuarter) {
  MidiClipboard clipboard;
  clipboard.ticksPerQuarter = 96;
  clipboard.firstTrack = clipboard.lastTrack = 0;
  clipboard.slots[0].push_back(Note(48, 60, 24));
  clipboard.slots[0].push_back(MakeWaveOnEvent(50, 0, "a.wav", 100, 1.0, 0xFFFFFFFF));
  Song song;
  song.ticksPerQuarter = 480;  // a measure is 1920 ticks
  // A clipboard at 96 and a song at 480 ticks per quarter scale by 5: tick 48 becomes 240 and
  // length 24 becomes 120, both placed after measure 1's start at 1920.
  const PasteResult result = RunPaste(song, clipboard, PasteTarget{std::nullopt, 4, 1}, nullptr);
  ASSERT_EQ(result.pasted, 2u);
  EXPECT_EQ(song.track(4)[0].tick, 1920u + 240u);
  EXPECT_EQ(song.track(4)[0].length, 120u);
  EXPECT_EQ(song.track(4)[1].tick, 1920u + 250u);
  // The wave record's all-ones length comes through unscaled, while its tick 50 still becomes 250.
  EXPECT_EQ(song.track(4)[1].length, 0xFFFFFFFFu);
  EXPECT_EQ(result.cursorMeasure, 2);  // the measure after the latest pasted Event
}

TEST(Clipboard, PasteStopsAtTrack255AndAtTheSelectionsEdges) {
  MidiClipboard clipboard;
  clipboard.firstTrack = 10;
  clipboard.lastTrack = 12;
  // Each of the three source slots holds the first and last tick of measure 0 and the first tick
  // of measure 1.
  for (auto& slot : {&clipboard.slots[10], &clipboard.slots[11], &clipboard.slots[12]}) {
    slot->push_back(Note(0, 60));
    slot->push_back(Note(kMeasure - 1, 61));
    slot->push_back(Note(kMeasure, 62));
  }
  Song song;
  // From track 254 only two target tracks exist. Sources 10 and 11 land on 254 and 255, and source
  // 12 is dropped, giving 6 Events.
  const PasteResult cursor = RunPaste(song, clipboard, PasteTarget{std::nullopt, 254, 0}, nullptr);
  EXPECT_EQ(cursor.pasted, 6u);
  EXPECT_EQ(song.track(254).eventCount(), 3);
  EXPECT_EQ(song.track(255).eventCount(), 3);

  Song limited;
  const PasteResult selected =
      RunPaste(limited, clipboard, PasteTarget{Selection{3, 4, 2, 2}, 100, 100}, nullptr);
  EXPECT_EQ(selected.cursorTrack, 3);
  EXPECT_EQ(selected.cursorMeasure, 2);
  EXPECT_EQ(Ticks(limited.track(3).events()),
            (std::vector<std::uint32_t>{2 * kMeasure, 3 * kMeasure - 1}));
  EXPECT_EQ(limited.track(4).eventCount(), 2);
  EXPECT_EQ(limited.track(5).eventCount(), 0);
  // Pasting again gives the same again: the clipboard keeps its own copies.
  RunPaste(limited, clipboard, PasteTarget{Selection{3, 4, 2, 2}, 0, 0}, nullptr);
  EXPECT_EQ(limited.track(3).eventCount(), 4);
  EXPECT_EQ(clipboard.slots[10].size(), 3u);

  // Without a Selection the cursor stays put when the measure after would be 600 or beyond.
  Song late;
  // Measure 598 starts at 598 * 480 = 287040. The record at kMeasure lands in measure 599, so the
  // measure after would be 600.
  const PasteResult end = RunPaste(late, clipboard, PasteTarget{std::nullopt, 0, 598}, nullptr);
  EXPECT_EQ(end.cursorMeasure, 598);
}

TEST(Clipboard, InsertAndPasteRefuseToPutEventsPastTheLargestTick) {
  Song song;
  song.track(0).append(Note(0, 60));
  // A note 100 ticks before the largest Tick, which puts it inside the last measure.
  song.track(0).append(Note(kLargestTick - 100, 61));
  const Song original = song;
  Settings settings;
  UndoStack undo(song, settings);
  EditContext edit{song, &undo};
  const Selection first{0, 0, 0, 0};

  // Inserting a measure would push the last Event out; nothing changes, no level is taken.
  EXPECT_EQ(MessageOf(InsertCommand(edit, first, 0, 0)), kBeyondSongEnd);
  // Inserting after the last measure there is moves nothing.
  const Measure last = song.TickToMeasure(kLargestTick);
  // The note at kLargestTick - 100 lies in measure last, so inserting there would also move it
  // past the end. One measure later there is nothing to move.
  EXPECT_EQ(MessageOf(InsertCommand(edit, Selection{0, 0, last, last}, 0, 0)), kBeyondSongEnd);
  EXPECT_TRUE(InsertCommand(edit, Selection{0, 0, last + 1, last + 1}, 0, 0).ok());
  // That successful insert took a level, and undoing it restores the original.
  ASSERT_TRUE(undo.undo());
  ExpectSameContent(original, song);

  // The last measure starts 255 Ticks before the largest Tick.
  MidiClipboard clipboard;
  clipboard.firstTrack = clipboard.lastTrack = 0;
  // At measure last only 255 ticks remain, and the record at 300 goes past them.
  clipboard.slots[0] = {Note(0, 60), Note(300, 61), Note(2200, 62)};
  EXPECT_EQ(MessageOf(PasteCommand(edit, clipboard, PasteTarget{std::nullopt, 1, last})),
            kBeyondSongEnd);
  EXPECT_EQ(MessageOf(PasteCommand(edit, clipboard, PasteTarget{Selection{1, 1, last, last}})),
            kBeyondSongEnd);
  // Neither refused paste took an undo level or changed a track.
  EXPECT_TRUE(undo.empty());
  ExpectSameContent(original, song);
  // What a Selection leaves out does not count: the measure before takes two of the three.
  const Selection before{1, 1, last - 1, last - 1};
  // In measure last - 1, the records at 0 and 300 fit and reach no further than the last measure.
  // The record at 2200 lies past the selected measure and is not counted.
  ASSERT_EQ(PasteCommand(edit, clipboard, PasteTarget{before})->pasted, 2u);
  ASSERT_TRUE(undo.undo());

  // A drag onto the last measure is refused the same way, and leaves no level behind.
  song.track(3).append(Note(300, 63));
  const Song withDragged = song;
  EXPECT_EQ(MessageOf(DragAndDrop(song, undo, clipboard, Selection{3, 3, 0, 0}, 4, last, nullptr)),
            kBeyondSongEnd);
  EXPECT_TRUE(undo.empty());
  ExpectSameContent(withDragged, song);
}

TEST(Clipboard, PasteCommandWithAnEmptyClipboardDoesNothing) {
  Song song;
  Settings settings;
  UndoStack undo(song, settings);
  MidiClipboard clipboard;
  EditContext edit{song, &undo};
  EXPECT_FALSE(PasteCommand(edit, clipboard, PasteTarget{})->ran);
  EXPECT_TRUE(undo.empty());
  clipboard.firstTrack = clipboard.lastTrack = 0;
  clipboard.slots[0].push_back(Note(0, 60));
  EXPECT_EQ(PasteCommand(edit, clipboard, PasteTarget{})->pasted, 1u);
  EXPECT_EQ(undo.topLabel(), kPasteLabel.text);
}

TEST(Clipboard, DragAndDropMovesTheSelectionUnderTwoLevels) {
  Song song;
  song.track(0).append(Note(0, 60));
  song.track(0).append(Note(kMeasure + 5, 61, 10, 3));
  song.track(1).append(MakeTextEvent(kMeasure, EventType::Marker, "verse"));
  const Song original = song;
  Settings settings;
  UndoStack undo(song, settings);
  MidiClipboard clipboard;

  const DropResult drop =
      DragAndDrop(song, undo, clipboard, Selection{0, 1, 1, 1}, 5, 3, nullptr).value();
  ASSERT_TRUE(drop.dropped);
  EXPECT_EQ(drop.paste.pasted, 2u);
  EXPECT_EQ(Ticks(song.track(0).events()), (std::vector<std::uint32_t>{0}));
  EXPECT_EQ(Ticks(song.track(5).events()), (std::vector<std::uint32_t>{3 * kMeasure + 5}));
  EXPECT_EQ(song.track(6)[0].text(), "verse");
  // A drop takes two levels, so both undo() calls are needed to get back to the original.
  EXPECT_EQ(undo.levelCount(), 2);
  EXPECT_EQ(undo.topLabel(), kDropLabel.text);
  ASSERT_TRUE(undo.undo());
  ASSERT_TRUE(undo.undo());
  ExpectSameContent(original, song);

  // Dragging empty measures leaves no level behind.
  const DropResult none =
      DragAndDrop(song, undo, clipboard, Selection{0, 1, 4, 5}, 5, 3, nullptr).value();
  EXPECT_FALSE(none.dropped);
  EXPECT_TRUE(undo.empty());
  ExpectSameContent(original, song);
}

// --- The merges against the one-Event-at-a-time way -------------------------------------------

EventArray RandomTrack(std::mt19937& random, int count) {
  // Ticks only grow, each time by 40 times the gap drawn, so the array stays sorted and often has
  // several Events on one tick.
  EventArray events;
  const auto gap = [](std::mt19937& r) { return Draw(r, 0, 3); };
  const auto kind = [](std::mt19937& r) { return Draw(r, 0, 4); };
  const auto byte = [](std::mt19937& r) { return Draw(r, 0, 127); };
  const auto channel = [](std::mt19937& r) { return Draw(r, 0, 3); };
  std::uint32_t tick = 0;
  for (int i = 0; i < count; ++i) {
    tick += static_cast<std::uint32_t>(gap(random) * 40);  // many Events share a tick
    // Kind 0 gives a text Event and kind 1 a controller with a number below 31 and value 5. The
    // rest are notes whose length is their index, so Events that otherwise look alike still
    // differ.
    const int k = kind(random);
    if (k == 0)
      events.push_back(
          MakeTextEvent(tick, EventType::Text, std::string(1, 't').append(std::to_string(i))));
    else if (k == 1)
      events.push_back(MakeChannelEvent(tick, static_cast<std::uint8_t>(0xB0 | channel(random)),
                                        static_cast<std::uint8_t>(byte(random) % 31), 5));
    else
      events.push_back(Note(tick, byte(random), static_cast<std::uint32_t>(i), channel(random)));
  }
  return events;
}

// Cut: each candidate removed where it is found.
void ReferenceCut(Track& track, const EditRange& range, const EventFilter& filter,
                  EventArray& clipboardSlot) {
  // Erasing at i shifts the next Event into i, so i only advances when the Event stays. Kept and
  // cut Events keep their order.
  EventArray& events = track.mutableEvents();
  for (std::size_t i = 0; i < events.size();) {
    if (IsCandidate(events[i], range, filter)) {
      Event copy = events[i];
      // Records are stored relative to From; for example, tick 520 with From 480 becomes 40.
      copy.tick -= range.from;
      clipboardSlot.push_back(copy);
      events.erase(events.begin() + static_cast<std::ptrdiff_t>(i));
    } else {
      ++i;
    }
  }
}

// Paste: each record inserted after every Event at or before its tick.
void ReferencePaste(Song& song, const MidiClipboard& clipboard, int firstTarget,
                    std::uint32_t start) {
  // Sources go to consecutive targets from firstTarget. Once a target would pass 255, the
  // remaining sources are dropped.
  for (int source = clipboard.firstTrack; source <= clipboard.lastTrack; ++source) {
    const int slot = firstTarget + source - clipboard.firstTrack;
    if (slot > 255) break;
    EventArray& events = song.track(slot).mutableEvents();
    for (const Event& record : clipboard.slots[static_cast<std::size_t>(source)]) {
      Event event = record;
      std::uint64_t rel = record.tick;
      // Tick and length are scaled only when the quarters differ, through 64-bit products and
      // truncating division. For example, tick 40 at 96 per quarter becomes 40 * 120 / 96 = 50 in
      // a song with 120.
      if (clipboard.ticksPerQuarter != song.ticksPerQuarter) {
        rel = rel * static_cast<std::uint64_t>(song.ticksPerQuarter) /
              static_cast<std::uint64_t>(clipboard.ticksPerQuarter);
        event.length = static_cast<std::uint32_t>(
            std::uint64_t{event.length} * static_cast<std::uint64_t>(song.ticksPerQuarter) /
            static_cast<std::uint64_t>(clipboard.ticksPerQuarter));
      }
      event.tick = static_cast<std::uint32_t>(start + rel);
      // The scan stops at the first Event later than the record, so a record goes after the
      // existing Events on its tick and after records pasted before it.
      std::size_t at = 0;
      while (at < events.size() && events[at].tick <= event.tick) ++at;
      events.insert(events.begin() + static_cast<std::ptrdiff_t>(at), event);
    }
  }
}

// Delete: from the last Event back to the first before From.
void ReferenceDelete(Track& track, std::uint32_t from, std::uint32_t thru) {
  EventArray& events = track.mutableEvents();
  // span is the deleted length: 480..959 gives 480, so an Event at 1000 moves to 520.
  const std::uint32_t span = thru - from + 1;
  // Walking back from the end, the loop stops at the first Event before from, which relies on the
  // ticks being sorted. Events in from..thru are erased, and later ones move back by span.
  for (int i = static_cast<int>(events.size()) - 1; i >= 0 && events[i].tick >= from; --i) {
    if (events[i].tick <= thru)
      events.erase(events.begin() + i);
    else
      events[i].tick -= span;
  }
}

void ExpectSameTracks(const Song& expected, const Song& actual, int seed) {
  // Every slot is compared, not only the three in use, so an Event pasted onto a wrong track also
  // fails, with the seed in the message.
  for (int slot = 0; slot < kTrackSlots; ++slot)
    ASSERT_TRUE(expected.track(slot).events() == actual.track(slot).events())
        << "seed " << seed << " track " << slot;
}

TEST(Clipboard, MergesGiveTheOrderOfOneEventAtATime) {
  // Forty seeds, each with three random 300-Event tracks in slots 250..252.
  for (int seed = 0; seed < 40; ++seed) {
    std::mt19937 random(static_cast<unsigned>(seed));
    Song fast;
    for (int slot : {250, 251, 252}) fast.track(slot).mutableEvents() = RandomTrack(random, 300);
    Song slow = fast;
    // The Selection starts in one of measures 0..3 and spans one to three measures.
    const int firstMeasure = static_cast<int>(random() % 4);
    const Selection selection{250, 252, firstMeasure,
                              firstMeasure + static_cast<int>(random() % 3)};
    // Offsets on the 40-tick grid of the Events, so pasted Events meet Events at their ticks.
    const EditRange range{HeldToTicks(fast.MeasureToTick(firstMeasure) + 40),
                          DefaultEditRange(fast, selection).thru - 39};
    EventFilter filter;
    // Channel index 1 is filtered out. songtext_bool alternates between seeds so both of its
    // settings are covered.
    filter.ch[1] = false;
    filter.songtext_bool = seed % 2 == 0;

    MidiClipboard clipboard, reference;
    // Cut runs on fast through RunCut and on slow one Event at a time. The tracks and every
    // clipboard slot must then agree.
    RunCut(fast, selection, range, filter, &clipboard, nullptr);
    reference.firstTrack = 250;
    reference.lastTrack = 252;
    for (int slot = 250; slot <= 252; ++slot)
      ReferenceCut(slow.track(slot), range, filter,
                   reference.slots[static_cast<std::size_t>(slot)]);
    ExpectSameTracks(slow, fast, seed);
    for (int slot = 250; slot <= 252; ++slot)
      ASSERT_TRUE(clipboard.slots[static_cast<std::size_t>(slot)] ==
                  reference.slots[static_cast<std::size_t>(slot)]);

    // Into the tracks themselves (ties with their own Events), from another quarter now and then.
    clipboard.ticksPerQuarter = reference.ticksPerQuarter = seed % 3 == 0 ? 96 : 120;
    // Target 249 puts each source one track lower, so records meet the remaining Events of other
    // tracks as well as those of their own.
    const int target = 249 + static_cast<int>(random() % 3);
    const int measure = static_cast<int>(random() % 5);
    RunPaste(fast, clipboard, PasteTarget{std::nullopt, target, measure}, nullptr);
    // fast and slow share their timing, so the measure's start taken from fast also serves as the
    // reference's start.
    ReferencePaste(slow, reference, target, HeldToTicks(fast.MeasureToTick(measure)));
    ExpectSameTracks(slow, fast, seed);

    // Deleting the selected measures must pull later Events back the same way the backward walk
    // does.
    RunDeleteMeasures(fast, selection, nullptr);
    const EditRange measures = DefaultEditRange(slow, selection);
    for (int slot = 250; slot <= 252; ++slot)
      ReferenceDelete(slow.track(slot), measures.from, measures.thru);
    ExpectSameTracks(slow, fast, seed);
  }
}

}  // namespace
}  // namespace davuvi::testing
