// The undo stack: snapshots that give back exactly the Song that was kept, the 100 levels and the
// runs that make one level, what an undo does afterwards, and the Edit menu state.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/Settings.h"
#include "edit/Clipboard.h"
#include "edit/ClipboardMeasures.h"
#include "edit/EditMenuState.h"
#include "edit/EditRun.h"
#include "edit/UndoStack.h"
#include "song/Song.h"
#include "song/WriteSong.h"
#include "support/SongTestUtil.h"

namespace davuvi::testing {
namespace {

namespace fs = std::filesystem;

// Builds a NoteOn with velocity 100 and the given length, ORing the channel into the status byte,
// so channel 2 gives status NoteOn|2.
Event Note(std::uint32_t tick, int key, std::uint32_t length, int channel = 0) {
  return MakeChannelEvent(tick, static_cast<std::uint8_t>(EventType::NoteOn | channel),
                          static_cast<std::uint8_t>(key), 100, length);
}

// Everything a Song holds that an undo must give back, every slot included.
void ExpectSameSong(const Song& expected, const Song& actual) {
  // Beyond the shared content check, compares per-slot fields for all kTrackSlots slots, unused
  // ones included, so a stray name or mute flag on an empty slot still fails. The master ruler's
  // tempo is compared last.
  ExpectSameContent(expected, actual);
  for (int slot = 0; slot < kTrackSlots; ++slot) {
    const Track& a = expected.track(slot);
    const Track& b = actual.track(slot);
    EXPECT_EQ(a.name, b.name) << "track " << slot;
    EXPECT_EQ(a.muted, b.muted) << "track " << slot;
    EXPECT_EQ(a.channelLabel, b.channelLabel) << "track " << slot;
    EXPECT_EQ(a.editorX, b.editorX) << "track " << slot;
    EXPECT_EQ(a.editorY, b.editorY) << "track " << slot;
    EXPECT_EQ(a.eventCount(), b.eventCount()) << "track " << slot;
  }
  EXPECT_EQ(expected.masterRuler.tempo, actual.masterRuler.tempo);
}

// A Song with what a MIDI file cannot carry or the reader tidies away.
Song AwkwardSong() {
  Song song;
  song.ticksPerQuarter = 96;
  song.copyright = "(c) here";
  song.InsertTempo(960, 90.5);
  song.InsertMeter(960, 3, 4);
  song.track(0).name = "Conductor";
  Track& chord = song.track(1);  // 60 notes sounding at once
  // Notes start at ticks 0 to 59 on keys 30 to 89, each 1000 ticks long, so all 60 are still
  // sounding at tick 59.
  for (int i = 0; i < 60; ++i) chord.append(Note(static_cast<std::uint32_t>(i), 30 + i, 1000));
  chord.muted = true;
  chord.channelLabel = "1";
  chord.editorX = 10;
  chord.editorY = 20;
  Track& overlap = song.track(2);  // the later note of a key would cut the earlier one
  overlap.append(Note(0, 60, 100));
  // Starts at tick 50 on key 60 while the first note, which runs from 0 to 100, still holds that
  // key.
  overlap.append(Note(50, 60, 10));
  // A zero-length note, kept as it is.
  overlap.append(Note(200, 61, 0));
  Track& texts = song.track(3);
  texts.append(MakeTextEvent(0, EventType::Text, "two\nlines"));
  texts.append(MakeTextEvent(10, EventType::Lyric, " "));
  texts.append(MakeSysexEvent(20, std::vector<std::uint8_t>{0x7D, 0x01, 0x02, 0xF7}));
  texts.append(MakeChannelEvent(30, EventType::ContrChg | 2, 40, 1));  // no such controller
  texts.append(MakeWaveOnEvent(40, 3, "drum loop.wav", 90, 1.5, 0xFFFFFFFF));
  song.track(5).name = "   ";  // a blank name, no Events, after an unused slot
  song.track(7).muted = true;  // unused but muted
  // Rebuilt after the tempo and meter inserts, because ExpectSameSong compares masterRuler.tempo.
  song.RebuildMasterRuler();
  return song;
}

// Each test gets a fresh default Song and Settings, which every UndoStack here is built over.
class UndoTest : public ::testing::Test {
 protected:
  Song song;
  Settings settings;
};

TEST_F(UndoTest, SnapshotGivesBackExactlyTheSongKept) {
  song = AwkwardSong();
  const Song kept = song;
  // A snapshot read keeps every note of the 60 sounding at once.
  const std::vector<std::uint8_t> image = EncodeSong(song);
  // The encoded image is checked directly first, so a lossy snapshot format fails here rather than
  // only through the stack.
  Song readBack;
  ASSERT_TRUE(ReadSnapshotImage(readBack, image));
  ASSERT_EQ(readBack.track(1).eventCount(), 60);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(readBack.track(1)[i].length, 1000u) << i;

  // record_undo writes level 0 as the file "~orvundo0" in the stack's own directory.
  UndoStack undo(song, settings);
  undo.record_undo(kQuantizeLabel);
  EXPECT_TRUE(fs::exists(undo.directory() / "~orvundo0"));
  // Everything changed after the level must be rolled back, except fileName and songModified,
  // which the undo leaves as they are now.
  song.fileName = "now.mid";
  song.songModified = true;
  song.Empty(true);
  song.track(1).muted = false;
  song.track(9).append(Note(0, 1, 1));
  ASSERT_TRUE(undo.undo());
  ExpectSameSong(kept, song);
  // The Song still belongs to the file it belongs to now.
  EXPECT_EQ(song.fileName, "now.mid");
  EXPECT_TRUE(song.songModified);
  // The consumed level's file is deleted by the undo.
  EXPECT_FALSE(fs::exists(undo.directory() / "~orvundo0"));
}

TEST_F(UndoTest, DirectoryIsPrivateAndRemoved) {
  fs::path directory;
  {
    UndoStack undo(song, settings);
    // Two stacks over the same Song must not share a directory, or one could overwrite the other's
    // level files.
    UndoStack other(song, settings);
    directory = undo.directory();
    EXPECT_NE(directory, other.directory());
    undo.record_undo(kMoveLabel);
    undo.record_undo(kVolumeLabel);
    // The second level recorded is stored as "~orvundo1".
    EXPECT_TRUE(fs::exists(directory / "~orvundo1"));
  }
  // The stack's destructor removes its directory together with the level files in it.
  EXPECT_FALSE(fs::exists(directory));
}

TEST_F(UndoTest, RunsOfLikeCommandsMakeOneLevel) {
  struct Case {
    std::vector<UndoLabel> labels;
    int levels;
  };
  // Both tempo labels carry kTempoChangesRun, so an insert followed by a delete merges into one
  // level.
  const UndoLabel insertTempo{"Insert tempo change", UndoEffect::None, kTempoChangesRun};
  const UndoLabel deleteTempo{"Delete tempo change", UndoEffect::None, kTempoChangesRun};
  const UndoLabel meter{"Change meter", UndoEffect::None, kMeterChangesRun};
  const UndoLabel key{"Change key", UndoEffect::None, kKeyChangesRun};
  // A different label ends a run: Delete, Insert, Delete gives 3 levels. Quantize splits the two
  // tempo labels into 3. Meter, key, key gives 2 because only the two keys share a run. Two Cuts
  // give 2, since Cut forms no run.
  const Case cases[] = {
      {{kDeleteLabel, kDeleteLabel, kDeleteLabel, kDeleteLabel, kDeleteLabel}, 1},
      {{kInsertLabel, kInsertLabel}, 1},
      {{kDeleteLabel, kInsertLabel, kDeleteLabel}, 3},
      {{insertTempo, deleteTempo}, 1},
      {{insertTempo, kQuantizeLabel, deleteTempo}, 3},
      {{meter, key, key}, 2},
      {{kCutLabel, kCutLabel}, 2},
  };
  for (const Case& c : cases) {
    // A new stack for each case keeps levels from one case out of the next.
    UndoStack undo(song, settings);
    for (const UndoLabel& label : c.labels) undo.record_undo(label);
    EXPECT_EQ(undo.levelCount(), c.levels)
        << c.labels.front().text << " ... " << c.labels.back().text;
  }
}

TEST_F(UndoTest, FiveDeletesAreUndoneByOneUndo) {
  // Eight notes, one every 480 ticks.
  for (int measure = 0; measure < 8; ++measure)
    song.track(0).append(Note(static_cast<std::uint32_t>(measure * 480), 60 + measure, 10));
  const Song kept = song;
  UndoStack undo(song, settings);
  MaybeSelection selection;
  // The context hands DeleteCommand the stack, so the command records its own levels. The five
  // deletes leave 3 of the 8 notes but only one level.
  EditContext edit{song, &undo};
  for (int i = 0; i < 5; ++i) DeleteCommand(edit, selection, 0, 0);
  ASSERT_EQ(song.track(0).eventCount(), 3);
  EXPECT_EQ(undo.levelCount(), 1);
  ASSERT_TRUE(undo.undo());
  ExpectSameSong(kept, song);
  // Undoing the only level leaves the stack empty.
  EXPECT_TRUE(undo.empty());
}

TEST_F(UndoTest, HundredLevelsAtMostEachGivingBackItsSong) {
  UndoStack undo(song, settings);
  // Level i keeps a Song of i notes.
  for (int i = 0; i <= kUndoLevels; ++i) {
    const std::string text = "Level " + std::to_string(i);
    undo.record_undo(UndoLabel{text});
    // The note is appended after recording, so level i keeps the Song as it stood with i notes.
    song.track(0).append(Note(static_cast<std::uint32_t>(i), 60, 1));
  }
  EXPECT_EQ(undo.levelCount(), kUndoLevels);
  EXPECT_EQ(undo.counter(), kUndoLevels);
  EXPECT_EQ(undo.topLabel(), "Level 100");
  EXPECT_EQ(undo.label(0), "Level 1");
  // The oldest level, level 0, was dropped along with its file. Level 1's file is still kept.
  EXPECT_FALSE(fs::exists(undo.directory() / "~orvundo0"));
  EXPECT_TRUE(fs::exists(undo.directory() / "~orvundo1"));
  // The menu text is "&Undo " plus the top level's label, then "\tCtrl+Z".
  EXPECT_EQ(ComputeEditMenuState(false, false, undo, MidiClipboard{}).undoText,
            "&Undo Level 100\tCtrl+Z");
  // Undoing from the top, the first undo gives back 100 notes and the last gives back 1.
  for (int i = kUndoLevels; i >= 1; --i) {
    ASSERT_TRUE(undo.undo());
    EXPECT_EQ(song.track(0).eventCount(), i) << "level " << i;
  }
  // Level 0, the empty Song, was dropped, so a 101st undo fails. The counter falls to -1, and the
  // Song keeps its 1 note.
  EXPECT_FALSE(undo.undo());
  EXPECT_EQ(undo.counter(), -1);
  EXPECT_EQ(song.track(0).eventCount(), 1);  // the oldest level is gone
}

// Counts every callback, so each case can check how often the listener was told of changes and
// which sounds were played.
class RecordingUndoListener : public UndoListener {
 public:
  int stateChanges = 0;
  int labelChanges = 0;
  std::vector<int> sounds;
  void undoStateChanged() override { ++stateChanges; }
  void channelLabelsChanged() override { ++labelChanges; }
  void playSound(int resource) override { sounds.push_back(resource); }
};

TEST_F(UndoTest, WhatAnUndoDoesAfterwards) {
  struct Case {
    UndoLabel label;
    UndoKind kind;
    bool soundEffects;
    bool labelsRecomputed;
    bool sound;
  };
  // Only channel change, delete track, insert track and split channels recompute channel labels.
  // The undo sound plays only for a Command undo of a level whose effects include it, and only
  // with soundefx on. Cut undone as Internal, and Drop, Test and Credits, stay silent.
  const Case cases[] = {
      {kChannelChangeLabel, UndoKind::Command, true, true, true},
      {kDeleteTrackLabel, UndoKind::Command, true, true, true},
      {kInsertTrackLabel, UndoKind::Command, true, true, true},
      {kSplitChannelsLabel, UndoKind::Command, true, true, true},
      {kQuantizeLabel, UndoKind::Command, true, false, true},
      {kQuantizeLabel, UndoKind::Command, false, false, false},
      {kCutLabel, UndoKind::Internal, true, false, false},
      {kDropLabel, UndoKind::Command, true, false, false},
      {kTestLabel, UndoKind::Command, true, false, false},
      {kCreditsLabel, UndoKind::Command, true, false, false},
      // What an undo does follows the level's effects, never the wording of its label.
      {UndoLabel{"Test channel change"}, UndoKind::Command, true, false, true},
  };
  for (const Case& c : cases) {
    Song local;
    // The note is on channel 2, counting from 0. A recompute turns this track's label into "3";
    // without one it stays "--".
    local.track(4).append(Note(0, 60, 10, 2));
    Settings effects;
    effects.general.soundefx = c.soundEffects;
    RecordingUndoListener listener;
    UndoStack undo(local, effects, &listener);
    undo.record_undo(c.label);
    const UndoOutcome outcome = undo.undo(c.kind);
    ASSERT_TRUE(outcome.restored) << c.label.text;
    EXPECT_EQ(outcome.label, c.label.text);
    EXPECT_EQ(outcome.channelLabelsRecomputed, c.labelsRecomputed) << c.label.text;
    EXPECT_EQ(local.track(4).channelLabel, c.labelsRecomputed ? "3" : "--") << c.label.text;
    EXPECT_EQ(listener.sounds, c.sound ? std::vector<int>{kUndoSound} : std::vector<int>{})
        << c.label.text;
    EXPECT_EQ(listener.stateChanges, 2) << c.label.text;  // after the level and after the undo
  }
}

// Whether a level file is empty or holds a bad MIDI header, a failed undo keeps the level and
// leaves the Song untouched.
TEST_F(UndoTest, DamagedSnapshotKeepsItsLevel) {
  song.track(0).append(Note(0, 60, 10));
  UndoStack undo(song, settings);
  undo.record_undo(kMoveLabel);
  // Moving the note after recording lets a wrongly successful undo show up, since it would put the
  // note back at tick 0.
  song.track(0)[0].tick = 99;
  const Song now = song;
  for (const char* damage : {"", "MThd garbage"}) {
    // Truncates the level file and writes only the damage into it.
    std::ofstream(undo.directory() / "~orvundo0", std::ios::binary | std::ios::trunc) << damage;
    EXPECT_FALSE(undo.undo());
    EXPECT_EQ(undo.levelCount(), 1);
    ExpectSameSong(now, song);
  }
  fs::remove(undo.directory() / "~orvundo0");
  // A level whose file is missing also fails, and it stays until clear_undo drops it.
  EXPECT_FALSE(undo.undo());
  undo.clear_undo();
  EXPECT_TRUE(undo.empty());
  EXPECT_EQ(undo.counter(), -1);
}

TEST_F(UndoTest, SongKeptInMemoryWhenItsFileCannotBeWritten) {
  song.track(0).append(Note(0, 60, 10));
  const Song kept = song;
  UndoStack undo(song, settings);
  // With the directory gone, the level cannot be written to disk. The undo still succeeds, so the
  // stack must keep that Song in memory.
  fs::remove_all(undo.directory());
  undo.record_undo(kPitchLabel);
  song.track(0).clear();
  ASSERT_TRUE(undo.undo());
  ExpectSameSong(kept, song);
}

TEST(EditMenuState, GreyedCommandsUndoTextAndToolbar) {
  struct Case {
    EditMenuInput input;
    bool undoEnabled;
    bool pasteEnabled;
    bool othersEnabled;
    const char* undoText;
    ToolbarImage toolbar;
  };
  // As the cases show, the input is: playing, recording, top label, undo available, clipboard
  // holding an Event. Playing or recording greys Undo, Paste, Play, Delete and Credits and picks
  // the matching toolbar image. The undo text still names the label, and an empty label gives
  // "&Undo\tCtrl+Z".
  const Case cases[] = {
      {{false, false, "", false, false}, false, false, true, "&Undo\tCtrl+Z", ToolbarImage::Idle},
      {{false, false, "Cut", true, true},
       true,
       true,
       true,
       "&Undo Cut\tCtrl+Z",
       ToolbarImage::IdleWithUndoAndClipboard},
      {{false, false, "", false, true},
       false,
       true,
       true,
       "&Undo\tCtrl+Z",
       ToolbarImage::IdleWithClipboard},
      {{false, false, "Move", true, false},
       true,
       false,
       true,
       "&Undo Move\tCtrl+Z",
       ToolbarImage::IdleWithUndo},
      {{true, false, "Move", true, true},
       false,
       false,
       false,
       "&Undo Move\tCtrl+Z",
       ToolbarImage::Playing},
      {{true, true, "", false, false},
       false,
       false,
       false,
       "&Undo\tCtrl+Z",
       ToolbarImage::Recording},
  };
  for (const Case& c : cases) {
    const EditMenuState state = ComputeEditMenuState(c.input);
    EXPECT_EQ(state.isEnabled(MenuCommand::Undo), c.undoEnabled) << c.undoText;
    EXPECT_EQ(state.isEnabled(MenuCommand::Paste), c.pasteEnabled) << c.undoText;
    for (MenuCommand command : {MenuCommand::Play, MenuCommand::Delete, MenuCommand::Credits})
      EXPECT_EQ(state.isEnabled(command), c.othersEnabled) << c.undoText;
    EXPECT_EQ(state.undoText, c.undoText);
    EXPECT_EQ(state.toolbar, c.toolbar) << c.undoText;
  }
}

TEST(EditMenuState, PasteGreyedUntilTheClipboardHoldsAnEvent) {
  Song song;
  Settings settings;
  UndoStack undo(song, settings);
  MidiClipboard clipboard;
  EXPECT_FALSE(ComputeEditMenuState(false, false, undo, clipboard).isEnabled(MenuCommand::Paste));
  // A copy of a range without Events names its tracks but holds nothing.
  song.track(1).append(Note(960, 60, 10));
  // The only note is at tick 960, outside 0..479. The clipboard then names its tracks but holds no
  // Event, and Paste stays greyed.
  RunCopy(song, Selection{0, 1, 0, 0}, EditRange{0, 479}, EventFilter{}, clipboard, nullptr);
  EXPECT_FALSE(clipboard.empty());
  EXPECT_FALSE(ComputeEditMenuState(false, false, undo, clipboard).isEnabled(MenuCommand::Paste));
  // The range 0..1439 takes in tick 960, so the clipboard now holds the note and Paste is enabled.
  RunCopy(song, Selection{0, 1, 0, 2}, EditRange{0, 1439}, EventFilter{}, clipboard, nullptr);
  EXPECT_TRUE(ComputeEditMenuState(false, false, undo, clipboard).isEnabled(MenuCommand::Paste));
}

}  // namespace
}  // namespace davuvi::testing
