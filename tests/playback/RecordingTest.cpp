// Recording from MIDI input while a song plays: stamping, note lengths, the count-in, the split,
// MIDI Thru and the merge into the cursor Track.

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "playback/Player.h"
#include "playback/PlayerClock.h"
#include "playback/Recording.h"
#include "song/Song.h"
#include "support/PlaybackDoubles.h"

namespace davuvi::testing {
namespace {

// Plays input messages at given ticks of a Record run, then stops at a tick.
class InputScript : public PlayerListener {
 public:
  // Multimaps keep several messages on one tick, in insertion order; the held-notes test relies on
  // this to send 60 NoteOns at tick 10 and their releases at tick 20.
  std::multimap<std::uint32_t, Message> countIn;  // by tick of the count-in
  std::multimap<std::uint32_t, Message> take;     // by tick of the recording
  // Stop is asked for only on a recording tick equal to this value, never during the count-in. In
  // the count-in test a count-in message at tick 400 therefore plays without ending the run.
  std::uint32_t stopAt = 400;
  std::function<void(const Message&)> input;
  std::function<bool()> countingIn;
  std::function<void()> stop;
  std::vector<std::string> messages;

  // The player calls this for each tick. It feeds every message scheduled for that tick before it
  // checks for the stop, so a message at stopAt is still recorded.
  void position(std::uint32_t tick) override {
    const auto& script = countingIn() ? countIn : take;
    for (auto [it, end] = script.equal_range(tick); it != end; ++it) input(it->second);
    if (!countingIn() && tick == stopAt) stop();
  }
  void showMessage(std::string_view text) override { messages.emplace_back(text); }
};

struct RecordRig : OutputRig {
  Song song;
  VirtualPlayerClock clock;
  InputScript script;
  InputSettings input;
  // The script is the player's listener, so it receives the ticks and any text the player shows,
  // such as the full-buffer message.
  Player player{song, output, &script};
  // The session reaches the player only through these callbacks. It reads the tick and the
  // count-in state when each input arrives, and requestStop lets it end the run itself, as the
  // full-buffer case shows.
  RecordSession session{{.currentTick = [this] { return player.currentTick(); },
                         .countingIn = [this] { return player.countingIn(); },
                         .startTick = [this] { return player.startTick(); },
                         .requestStop = [this] { player.stop(); }}};

  RecordRig() {
    output.setRecorder(&session);
    // Scripted input goes through HandleMidiInput with the rig's InputSettings, as live input
    // would. MIDI Thru and the cursor channel therefore apply to both the echo and the recording.
    script.input = [this](const Message& m) { HandleMidiInput(m, output, input, true); };
    script.countingIn = [this] { return player.countingIn(); };
    script.stop = [this] { player.stop(); };
  }
  // The run starts at tick 0 on the virtual clock in this thread, with the metronome and determine
  // off. The returned reference points into the rig's Song and stays valid while the rig lives.
  const Track& record(int track = 2) {
    PlayerSettings settings;
    settings.determine = false;
    settings.metronome = false;
    clear();
    player.runHere({.kind = RunKind::Record, .startTick = 0, .recordTrack = track}, settings, clock,
                   &session);
    return song.track(track);
  }
  // What reached the device from the input: the count-in clicks and the song left out.
  std::vector<Message> echoed() const {
    std::vector<Message> result;
    // Status 0x99 is a NoteOn on MIDI channel 10 and any 0xCn is a Program Change; every other
    // message sent counts as echoed input.
    for (const Message& m : port.sent)
      if (m[0] != 0x99 && (m[0] & 0xF0) != 0xC0) result.push_back(m);
    return result;
  }
};

TEST(Recording, StampsNotesAndControllersAndMergesBehindExistingEvents) {
  RecordRig rig;
  rig.song.track(2).insertSorted(MakeChannelEvent(100, EventType::ProgChg | 0, 9, 0));
  rig.script.take = {{100, {0x90, 60, 90}}, {150, {0x80, 60, 0}},   // Note Off closes it
                     {160, {0x92, 62, 80}}, {170, {0x92, 62, 0}},   // so does velocity 0
                     {180, {0xB0, 7, 50}},  {190, {0xB0, 3, 50}}};  // CC 3 has no index
  const Track& track = rig.record();
  // Four events: the existing ProgChg, two notes and one controller. Note endings and CC 3 add no
  // event.
  ASSERT_EQ(track.eventCount(), 4);
  EXPECT_EQ(track[0].type(), EventType::ProgChg);
  // The length is 150 − 100 = 50. The note sits after the ProgChg although both are at tick 100.
  EXPECT_EQ((std::tuple{track[1].tick, track[1].status, track[1].data1, track[1].length}),
            (std::tuple{100u, std::uint8_t{0x90}, std::uint8_t{60}, 50u}));
  EXPECT_EQ((std::tuple{track[2].tick, track[2].status, track[2].length}),
            (std::tuple{160u, std::uint8_t{0x92}, 10u}));
  // Controller 7 is stored with data1 5, not with its controller number 7.
  EXPECT_EQ((std::tuple{track[3].tick, track[3].status, track[3].data1, track[3].data2}),
            (std::tuple{180u, std::uint8_t{0xB0}, std::uint8_t{5}, std::uint8_t{50}}));
  // MIDI Thru echoed all but the controller without an index.
  EXPECT_EQ(rig.echoed(),
            (std::vector<Message>{
                {0x90, 60, 90}, {0x90, 60, 0}, {0x92, 62, 80}, {0x92, 62, 0}, {0xB0, 7, 50}}));
}

TEST(Recording, CountInStampsTheStartTickAndMidiThruOffIsSilent) {
  RecordRig rig;
  rig.input.midiThru = false;
  // Both count-in notes, on channels 0 and 1, are recorded with status 0x94.
  rig.input.cursorChannel = 4;  // the cursor Track plays channel 5
  rig.script.countIn = {{200, {0x90, 60, 90}}, {300, {0x90, 60, 0}}, {400, {0x91, 64, 90}}};
  // Released at 130: a note never released would keep the length 120 instead.
  rig.script.take = {{130, {0x91, 64, 0}}};
  const Track& track = rig.record();
  ASSERT_EQ(track.eventCount(), 2);
  // A note that ends during the count-in gets kCountInNoteLength, not the 100 ticks it was held
  // (200 to 300).
  EXPECT_EQ((std::tuple{track[0].tick, track[0].status, track[0].length}),
            (std::tuple{0u, std::uint8_t{0x94}, kCountInNoteLength}));
  // Pressed at count-in tick 400 and released at take tick 130, the note gets 130 − 0 = 130.
  EXPECT_EQ((std::tuple{track[1].tick, track[1].data1, track[1].length}),
            (std::tuple{0u, std::uint8_t{64}, 130u}));
  EXPECT_TRUE(rig.echoed().empty());
}

TEST(Recording, StampsInputWithItsArrivalWhereThePlayerKnowsIt) {
  // The player's tick has run on to 500 by the time the input is handled; the arrival decides.
  using namespace std::chrono_literals;
  const auto zero = std::chrono::steady_clock::now();
  bool countingIn = false;
  RecordSession session(
      {.currentTick = [] { return 500u; },
       .countingIn = [&] { return countingIn; },
       .startTick = [] { return 40u; },
       .tickAt = [&](auto moment) { return static_cast<std::uint32_t>((moment - zero) / 1ms); }});
  session.begin();
  const auto noteOn = static_cast<std::uint8_t>(EventType::NoteOn | 0);
  session.recordInput(noteOn, 60, 90, kDefaultData3, zero + 100ms);
  session.recordInput(noteOn, 60, 0, kDefaultData3, zero + 148ms);
  // A default time point means the arrival is unknown, so currentTick's 500 stamps this note.
  session.recordInput(noteOn, 62, 90, kDefaultData3, {});  // arrival unknown
  countingIn = true;
  session.recordInput(noteOn, 64, 90, kDefaultData3, zero + 120ms);
  const std::vector<Event> events = session.takeEvents();
  ASSERT_EQ(events.size(), 3u);
  // Key 60 arrives at 100 ms and is released at 148 ms, giving tick 100 and length 48. The
  // velocity-0 NoteOn closes it rather than adding a fourth event.
  EXPECT_EQ((std::tuple{events[0].tick, events[0].length}), (std::tuple{100u, 48u}));
  EXPECT_EQ(events[1].tick, 500u);
  EXPECT_EQ(events[2].tick, 40u);  // the count-in stamps the start tick
}

TEST(Recording, ManyHeldNotesAreAllRecordedAndAFullBufferStops) {
  RecordRig rig;
  for (int key = 0; key < 60; ++key)
    rig.script.take.insert({10, {0x90, Message::value_type(key), 90}});
  for (int key = 0; key < 60; ++key)
    rig.script.take.insert({20, {0x90, Message::value_type(key), 0}});
  const Track& held = rig.record();
  ASSERT_EQ(held.eventCount(), 60);
  for (int i = 0; i < 60; ++i) EXPECT_EQ(held[i].length, 10u);

  RecordRig full;
  // 10005 controllers on tick 50 exceed kRecordCapacity. Values i % 128 keep data2 in MIDI range.
  for (int i = 0; i < 10005; ++i)
    full.script.take.insert({50, {0xB0, 7, Message::value_type(i % 128)}});
  // The stop is pushed past the run, so only the session's full buffer can end it.
  full.script.stopAt = 100000;
  EXPECT_EQ(full.record().eventCount(), static_cast<int>(kRecordCapacity));
  // The full-buffer text is shown exactly once.
  EXPECT_EQ(full.script.messages, std::vector<std::string>{std::string(kRecordBufferFull)});
}

TEST(Recording, KeyboardSplitMovesChannelAndOctave) {
  struct Case {
    int key;
    int channel, shiftedKey;
  };
  // Keys below splitKey 60 stay on channel 0 and drop one octave (59 → 47); keys from 60 go to
  // channel 3 and rise two (60 → 84). A result below 0 comes out as 0 (5 → 0), and 127 still gives
  // 127.
  const Case cases[] = {{59, 0, 47}, {60, 3, 84}, {127, 3, 127}, {5, 0, 0}};
  for (const Case& c : cases) {
    OutputRig rig;
    InputSettings input{.midiThru = true,
                        .split = true,
                        .splitKey = 60,
                        .splitChannel = 3,
                        .shiftFront = true,
                        .shiftFrontOctaves = -1,
                        .shiftBeyond = true,
                        .shiftBeyondOctaves = 2};
    HandleMidiInput(Message{0x90, std::uint8_t(c.key), 100}, rig.output, input, false);
    // Exactly one message reaches the port per key.
    EXPECT_EQ(
        rig.port.sent,
        (std::vector<Message>{{std::uint8_t(0x90 | c.channel), std::uint8_t(c.shiftedKey), 100}}))
        << c.key;
  }
}

}  // namespace
}  // namespace davuvi::testing
