// Whole runs on the virtual clock: the order and song times of what is sent, start points, loops,
// stopping, and Tracks moved earlier by latency.

#include <gtest/gtest.h>

#include <map>

#include "playback/PlayRange.h"
#include "playback/PlaybackSampler.h"
#include "playback/Player.h"
#include "playback/PlayerClock.h"
#include "song/Song.h"
#include "support/PlaybackDoubles.h"
#include "support/SongTestUtil.h"

namespace davuvi::testing {
namespace {

// One port message with the song time in ms stamped on it.
struct Sent {
  double ms;
  Message bytes;
  friend bool operator==(const Sent&, const Sent&) = default;
};

// Records tempo and shift callbacks and counts rewinds; the function hooks let a test act, mostly
// stop the player, from inside the run's callbacks.
class CountingListener : public PlayerListener {
 public:
  std::vector<int> tempoIndexes;
  std::vector<int> shiftedTracks;
  int rewinds = 0;
  std::function<void()> onRewind;
  std::function<void(std::uint32_t)> onPosition;
  std::function<void()> onPreviewEnded;
  void previewEnded(int) override {
    if (onPreviewEnded) onPreviewEnded();
  }
  void tempoIndexChanged(int index) override { tempoIndexes.push_back(index); }
  void trackShifted(int track) override { shiftedTracks.push_back(track); }
  void rewind() override {
    ++rewinds;
    if (onRewind) onRewind();
  }
  void position(std::uint32_t tick) override {
    if (onPosition) onPosition(tick);
  }
};

struct PlayRig : OutputRig {
  Song song;
  VirtualPlayerClock clock;
  CountingListener listener;
  PlayerSettings settings;
  Player player{song, output, &listener};

  PlayRig() : OutputRig(DeviceMode::GM) { settings.detsenddelay = 0; }

  // Clears the rig, runs the request on the virtual clock, and pairs each recorded message with
  // its stamp by position.
  std::vector<Sent> play(RunRequest request) {
    clear();
    player.runHere(request, settings, clock);
    std::vector<Sent> sent;
    for (std::size_t i = 0; i < port.sent.size(); ++i)
      sent.push_back({port.stamps[i], port.sent[i]});
    return sent;
  }
  std::vector<Sent> playAll() {
    return play({.startTick = 0, .endTick = PlayEndTick(song, 0, std::nullopt)});
  }
  void note(int track, std::uint32_t tick, int channel, int key, std::uint32_t length) {
    song.track(track).insertSorted(
        MakeChannelEvent(tick, static_cast<std::uint8_t>(EventType::NoteOn | channel),
                         static_cast<std::uint8_t>(key), 100, length));
  }
  void event(int track, std::uint32_t tick, std::uint8_t status, int data1, int data2) {
    song.track(track).insertSorted(MakeChannelEvent(tick, status, static_cast<std::uint8_t>(data1),
                                                    static_cast<std::uint8_t>(data2)));
  }
};

std::vector<Message> BytesOf(const std::vector<Sent>& sent) {
  std::vector<Message> bytes;
  for (const Sent& s : sent) bytes.push_back(s.bytes);
  return bytes;
}

// At tick 10 the note-off of the note started at 0 goes first, then track 1's events in insertion
// order, then track 3's, though track 3's event was inserted first.
TEST(Player, SameTickOrderIsNoteOffsThenTracksInSlotOrder) {
  PlayRig rig;
  rig.settings.determine = false;
  rig.note(1, 0, 0, 60, 10);
  rig.event(3, 10, EventType::ProgChg | 2, 5, 0);
  rig.event(1, 10, EventType::ContrChg | 0, 7, 90);
  rig.note(1, 10, 1, 62, 0);  // length 0: its note-off comes one tick later
  const std::vector<Sent> sent = rig.playAll();
  EXPECT_EQ(BytesOf(sent), (std::vector<Message>{{0x90, 60, 100},
                                                 {0x90, 60, 0},
                                                 {0xB0, 10, 90},
                                                 {0x91, 62, 100},
                                                 {0xC2, 5},
                                                 {0x91, 62, 0}}));
  // Song time of each message is the time of its tick (120 ppq at 120 bpm: 1 tick = 4.1667 ms).
  EXPECT_DOUBLE_EQ(sent[1].ms, rig.song.TickToMs(10));
  EXPECT_DOUBLE_EQ(sent[5].ms, rig.song.TickToMs(11));
}

// The song has one note in measure 1, so measures 2 and 8 start at or past its end and PlayEndTick
// equals the start; such a run must send nothing and report no position. The hook stops after 1000
// positions a run that would not end.
TEST(Player, ARunStartingAtOrPastTheSongsEndEndsAtOnce) {
  PlayRig rig;
  rig.note(0, 0, 0, 60, 10);
  int ticks = 0;
  rig.listener.onPosition = [&](std::uint32_t) {
    if (++ticks >= 1000) rig.player.stop();  // a run that would not end by itself
  };
  for (const std::uint16_t measure : {2, 8}) {
    const std::uint32_t start = PlayStartTick(rig.song, measure);
    const std::uint32_t end = PlayEndTick(rig.song, measure, std::nullopt);
    ASSERT_EQ(end, start) << measure;
    ticks = 0;
    EXPECT_TRUE(rig.play({.startTick = start, .endTick = end}).empty());
    EXPECT_EQ(ticks, 0) << measure;
    EXPECT_FALSE(rig.player.isPlaying());
  }
}

// A preview ending at tick 40 must report previewEnded exactly once whether it starts before, at
// or past 40; the hook stops each run after 50 positions.
TEST(Player, APreviewToldItsEndOnceEvenWhenItStartsPastIt) {
  PlayRig rig;
  rig.note(0, 0, 0, 60, 10);
  int ends = 0;
  int ticks = 0;
  rig.listener.onPreviewEnded = [&] { ++ends; };
  rig.listener.onPosition = [&](std::uint32_t) {
    if (++ticks >= 50) rig.player.stop();  // the owner ends a preview some time after its end
  };
  for (const std::uint32_t start : {0u, 40u, 200u}) {
    ends = ticks = 0;
    rig.play({.kind = RunKind::Preview, .startTick = start, .endTick = 40});
    EXPECT_EQ(ends, 1) << start;
  }
}

// Tempo is 120 bpm until 480, 60 from 480 and 240 from 960. Each length-1 note ends at or before
// the next note's tick and note-offs go first at a shared tick, so even indices are the six
// note-ons.
TEST(Player, TempoChangesKeepSongTimeAndStartsFindTheirTempo) {
  PlayRig rig;
  rig.settings.determine = false;
  rig.song.InsertTempo(480, 60.0);
  rig.song.InsertTempo(960, 240.0);
  for (std::uint32_t tick : {0u, 479u, 480u, 481u, 960u, 1000u}) rig.note(0, tick, 0, 60, 1);
  std::vector<Sent> sent = rig.playAll();
  ASSERT_EQ(sent.size(), 12u);
  for (std::size_t i = 0; i < sent.size(); i += 2)
    EXPECT_DOUBLE_EQ(sent[i].ms,
                     rig.song.TickToMs(rig.song.track(0)[static_cast<int>(i / 2)].tick));
  EXPECT_EQ(rig.listener.tempoIndexes, (std::vector<int>{0, 1, 2}));

  // Starting inside the second segment finds tempo entry 1 at once.
  rig.listener.tempoIndexes.clear();
  // Starting at 700 reports tempo entries 1 then 2, and the first message is the note at 960.
  sent = rig.play({.startTick = 700, .endTick = 1200});
  EXPECT_EQ(rig.listener.tempoIndexes, (std::vector<int>{1, 2}));
  EXPECT_EQ(sent.front().bytes, (Message{0x90, 60, 100}));
  EXPECT_DOUBLE_EQ(sent.front().ms, rig.song.TickToMs(960));
}

// The chase is skipped when the first event at the start is a mode reset, here GM System On at
// tick 0.
TEST(Player, ChaseAtTheStartUnlessAModeResetComesFirst) {
  PlayRig rig;
  const std::uint8_t gmOn[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
  rig.song.track(0).insertSorted(MakeSysexEvent(0, gmOn));
  rig.event(0, 0, EventType::ProgChg | 0, 20, 0);
  rig.note(0, 480, 0, 60, 10);
  rig.playAll();
  std::vector<std::string> lines = rig.monitor.lines();
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[1], "DETERMINE & SEND");
  EXPECT_EQ(lines[2], "skipped, next event mode reset");
  EXPECT_EQ(lines[3], "DETERMINE END");

  // From measure 2 the program change is chased before the note, to a device that was reset.
  rig.output.deviceOpened();
  const std::vector<Sent> sent = rig.play({.startTick = 480, .endTick = 960});
  EXPECT_EQ(BytesOf(sent), (std::vector<Message>{{0xC0, 20}, {0x90, 60, 100}, {0x90, 60, 0}}));
}

// Loops measures 2 and 3 (ticks 480 to 1439); the hook stops at the second rewind, so two passes
// play, each with its own chase line, and the measure 4 note never sounds.
TEST(Player, LoopReplaysTheMeasuresWithANewChaseEachPass) {
  PlayRig rig;
  rig.event(0, 0, EventType::ContrChg | 0, 7, 30);
  rig.note(0, 480, 0, 60, 10);   // measure 2
  rig.note(0, 1440, 0, 64, 10);  // measure 4: outside the loop
  rig.listener.onRewind = [&] {
    if (rig.listener.rewinds == 2) rig.player.stop();
  };
  rig.output.SendEvent(EventType::ContrChg | 0, 7, 64);  // the device forgets between passes
  rig.clear();
  rig.player.runHere({.kind = RunKind::Loop, .startTick = 480, .loopEndTick = 1439}, rig.settings,
                     rig.clock);
  int notes = 0, chases = 0;
  for (const Message& m : rig.port.sent) notes += m == Message{0x90, 60, 100};
  for (const std::string& line : rig.monitor.lines())
    chases += line == "DETERMINE & SEND CONTROLLER POSITIONS AT YOUR STARTPOINT";
  // Stopped while rewinding after the second pass: no third pass starts.
  EXPECT_EQ(notes, 2);
  EXPECT_EQ(chases, 2);
  for (const Message& m : rig.port.sent) EXPECT_NE(m, (Message{0x90, 64, 100}));
}

// Notes every 2 ticks with length 1; stopping at tick 100 leaves the notes at 0, 2, ..., 98, which
// is 50 note-ons, each with its note-off.
TEST(Player, StopEndsTheRunWithNoNoteLeftSounding) {
  PlayRig rig;
  for (std::uint32_t tick = 0; tick < 20000; tick += 2) rig.note(0, tick, 0, 60, 1);
  rig.listener.onPosition = [&](std::uint32_t tick) {
    if (tick == 100) rig.player.stop();
  };
  const std::vector<Sent> sent = rig.playAll();
  // Stopped at tick 100: every note started has its note-off.
  int on = 0, off = 0;
  // A third byte above 0 is a note-on; 0 is a note-off sent as NoteOn.
  for (const Sent& s : sent) (s.bytes[2] > 0 ? on : off)++;
  EXPECT_EQ(on, 50);
  EXPECT_EQ(off, 50);
  EXPECT_FALSE(rig.player.isPlaying());
}

// Stops the player from inside the pre-scan on the tenth event it is shown.
class StoppingSampler : public PlaybackSampler {
 public:
  Player* player = nullptr;
  int seen = 0;
  bool holdsContent() const override { return false; }
  bool isRouted(int) const override { return false; }
  void preScanEvent(const Event&, int, const DeviceState&) override {
    if (++seen == 10) player->stop();
  }
};

// Starting at 10000 makes the player pre-scan earlier events; a stop there must end the run with
// nothing sent and no further events scanned.
TEST(Player, StopDuringThePreScanEndsItAtOnce) {
  PlayRig rig;
  for (std::uint32_t tick = 0; tick < 20000; tick += 2) rig.note(0, tick, 0, 60, 1);
  StoppingSampler sampler;
  Player player(rig.song, rig.output, nullptr, &sampler);
  sampler.player = &player;
  rig.clear();
  player.runHere({.startTick = 10000, .endTick = 20000}, rig.settings, rig.clock);
  EXPECT_EQ(sampler.seen, 10);
  EXPECT_TRUE(rig.port.sent.empty());
  EXPECT_FALSE(player.isPlaying());
}

// 100 notes at tick 0 on channel 0 and 100 from tick 10 on channel 1 that would outlast the end at
// 960: 200 note-ons and 200 note-offs make 400 messages, and each status and key pair nets to
// zero.
TEST(Player, ManyNotesAtOnceAllEnd) {
  PlayRig rig;
  rig.settings.determine = false;
  for (int key = 0; key < 100; ++key) rig.note(0, 0, 0, key, 480);
  for (int key = 0; key < 100; ++key) rig.note(1, 10, 1, key, 5000);  // cut short by the end
  const std::vector<Sent> sent = rig.play({.startTick = 0, .endTick = 960});
  std::map<std::pair<int, int>, int> sounding;
  for (const Sent& s : sent) sounding[{s.bytes[0], s.bytes[1]}] += s.bytes[2] > 0 ? 1 : -1;
  for (const auto& [note, count] : sounding) EXPECT_EQ(count, 0);
  EXPECT_EQ(sent.size(), 400u);
}

// A track with latency plays from a shifted copy: the note at 480 leaves at the song time of 468,
// while the Song keeps tick 480 during the run and equal content after it.
TEST(Player, LatencyShiftsATrackForTheRunOnly) {
  PlayRig rig;
  rig.settings.determine = false;
  rig.note(2, 480, 0, 60, 10);
  rig.note(2, 490, 0, 62, 10);
  const Song before = rig.song;
  rig.playAll();
  EXPECT_TRUE(rig.listener.shiftedTracks.empty());  // no latency: no copy

  rig.settings.shift.midiLatencyMs = 50;  // 12 ticks at 120 bpm, 120 ppq
  // The windows read the Song while the run plays: it keeps its own positions throughout.
  std::vector<std::uint32_t> seenDuringRun;
  rig.listener.onPosition = [&](std::uint32_t) {
    if (seenDuringRun.empty()) seenDuringRun.push_back(rig.song.track(2)[0].tick);
  };
  const std::vector<Sent> sent = rig.playAll();
  EXPECT_EQ(rig.listener.shiftedTracks, std::vector<int>{2});
  EXPECT_DOUBLE_EQ(sent.front().ms, rig.song.TickToMs(468));
  EXPECT_EQ(seenDuringRun, std::vector<std::uint32_t>{480});
  ExpectSameContent(before, rig.song);
}

// Track 1 is muted before the run and never sounds; muting track 0 at tick 100 drops its note at
// 240, while its first note, ended at tick 10, played in full.
TEST(Player, MutesSetDuringARunSilenceTheTrackFromThen) {
  PlayRig rig;
  rig.settings.determine = false;
  rig.note(0, 0, 0, 60, 10);
  rig.note(0, 240, 0, 62, 10);
  rig.note(1, 240, 1, 64, 10);
  rig.song.track(1).muted = true;  // muted before the run: taken from the Track
  rig.listener.onPosition = [&](std::uint32_t tick) {
    if (tick == 100) rig.player.setTrackMuted(0, true);
  };
  const std::vector<Message> sent = BytesOf(rig.playAll());
  EXPECT_EQ(sent, (std::vector<Message>{{0x90, 60, 100}, {0x90, 60, 0}}));
}

}  // namespace
}  // namespace davuvi::testing
