// Delete doubles: which Events change nothing, the question about each, and the deletions.

#include <gtest/gtest.h>

#include <map>
#include <random>

#include "edit/DeleteDoubles.h"
#include "song/Song.h"
#include "support/ScriptedPrompter.h"

namespace davuvi::testing {
namespace {

// Takes a raw status byte with the channel included. data2 defaults to 64 and length to 9999.
Event Channel(std::uint32_t tick, int status, int data1, int data2 = 64,
              std::uint32_t length = 9999) {
  return MakeChannelEvent(tick, static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1),
                          static_cast<std::uint8_t>(data2), length);
}
// A controller: index is the controller number and value is the setting, on the 0-based channel.
Event Cc(std::uint32_t tick, int index, int value, int channel = 0) {
  return Channel(tick, EventType::ContrChg | channel, index, value);
}
// A drum parameter Event carries its parameter in data1, its value in data2 and the key in data3,
// so two Events with different keys are different settings.
Event Drum(std::uint32_t tick, int channel, int parameter, int key, int value) {
  Event event = Channel(tick, EventType::DrNRPN | channel, parameter, value);
  event.data3 = static_cast<std::uint8_t>(key);
  return event;
}
Event Note(std::uint32_t tick, int key, std::uint32_t length, int channel = 0) {
  return Channel(tick, EventType::NoteOn | channel, key, 100, length);
}

// A SysEx payload. In the reset case below it stands between two equal controller settings, and
// the second of those is not counted as a double.
const std::uint8_t kGmOn[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};

// One Event of a case: the track it goes on, the Event itself, and whether the search should
// delete it.
struct Placed {
  int track;
  Event event;
  bool isDouble;
};

TEST(DeleteDoubles, WhatCountsAsADouble) {
  struct Case {
    const char* what;
    std::vector<Placed> events;
  };
  // For example, in the first case controller 5 = 100 at tick 10 repeats tick 0 and is a double,
  // but at tick 30 it follows the 80 and is not; channel 1 and controller 6 keep values of their
  // own. In the last case, track 2's 90 at tick 20 is a double because track 1 sets 90 first at
  // that tick.
  const Case cases[] = {
      {"a controller set again",
       {{0, Cc(0, 5, 100), false},
        {0, Cc(10, 5, 100), true},
        {0, Cc(20, 5, 80), false},
        {0, Cc(30, 5, 100), false},
        {0, Cc(30, 5, 100, 1), false},
        {0, Cc(40, 6, 100), false}}},
      {"resets forget; commands are never doubles",
       {{0, Cc(0, 5, 100), false},
        {0, MakeSysexEvent(1, kGmOn), false},
        {0, Cc(2, 5, 100), false},
        {0, Cc(3, 21, 0), false},
        {0, Cc(4, 5, 100), false},
        {0, Cc(5, 5, 100), true},
        {0, Cc(6, 22, 0), false},
        {0, Cc(7, 22, 0), false},
        {0, Cc(8, 14, 60), false},
        {0, Cc(9, 14, 60), false}}},
      {"parameters, pressure and bend",
       {{0, Channel(0, EventType::NRPN, 0, 10), false},
        {0, Channel(1, EventType::NRPN, 0, 10), true},
        {0, Channel(2, EventType::NRPN, 8, 0), false},
        {0, Channel(3, EventType::NRPN, 8, 0), false},
        {0, Channel(4, EventType::RPN, 0, 2), false},
        {0, Channel(5, EventType::RPN, 0, 2), true},
        {0, Channel(6, EventType::RPN, 1, 0), false},
        {0, Channel(7, EventType::RPN, 1, 0), false},
        {0, Channel(8, EventType::ChanPress, 5, 0), false},
        {0, Channel(9, EventType::ChanPress, 5, 0), true},
        {0, Channel(10, EventType::PitchBend, 0, 64), false},
        {0, Channel(11, EventType::PitchBend, 0, 64), true},
        {0, Channel(12, EventType::PitchBend, 1, 64), false}}},
      {"drum parameters",
       {{0, Drum(0, 9, 0, 36, 10), false},
        {0, Drum(1, 9, 0, 36, 10), true},
        {0, Drum(2, 9, 0, 38, 10), false},
        {0, Drum(3, 10, 0, 36, 10), false},
        {0, Drum(4, 9, 0, 36, 10), false},  // channel 11 may share the drum map
        {0, Drum(5, 9, 0, 36, 10), true},
        {0, Channel(6, EventType::ProgChg | 3, 1), false},
        {0, Drum(7, 9, 0, 36, 10), false}}},  // a program change resets drum maps
      {"program changes",
       {{0, Channel(0, EventType::ProgChg, 5), false},
        {0, Channel(1, EventType::ProgChg, 5), true},
        {0, Cc(2, 0, 8), false},
        {0, Channel(3, EventType::ProgChg, 5), false},
        {0, Cc(4, 0, 8), true},
        {0, Channel(5, EventType::ProgChg, 5), true},
        {0, Drum(6, 9, 1, 36, 10), false},
        {0, Channel(7, EventType::ProgChg, 5), false}}},
      {"notes of one key at one tick",
       {{0, Note(0, 60, 100), false},
        {0, Note(0, 60, 100), true},
        {0, Note(0, 60, 50), false},  // shorter: its note-off ends the key
        {0, Note(0, 60, 80), true},
        {0, Note(0, 61, 100), false},
        {0, Note(0, 60, 100, 1), false},
        {0, Note(1, 60, 100), false},
        {0, Note(2, 62, 100), false},
        {0, Channel(2, EventType::ProgChg, 7), false},
        {0, Note(2, 62, 100), false},  // another sound now
        {0, Note(3, 63, 1), false},
        {0, Note(3, 63, 0), true}}},
      {"across tracks in play order",
       {{1, Cc(0, 5, 100), false},
        {0, Cc(10, 5, 100), true},
        {2, Cc(10, 5, 100), true},
        {2, Cc(20, 5, 90), true},  // track 2 plays after track 1 at one tick
        {1, Cc(20, 5, 90), false},
        {0, Note(30, 60, 10), false},
        {3, Note(30, 60, 10), true}}},
  };
  for (const Case& c : cases) {
    Song song;
    Song expected;
    // expected gets every Event not marked as a double, in the same order.
    for (const Placed& placed : c.events) {
      song.track(placed.track).append(placed.event);
      if (!placed.isDouble) expected.track(placed.track).append(placed.event);
    }
    ScriptedPrompter prompter;
    // YesAll answers the first question and deletes every later double without asking, so at most
    // one question is recorded.
    prompter.defaultAnswer = Answer::YesAll;
    const DeleteDoublesResult result =
        RunDeleteDoubles(song, Selection{0, 3, 0, 0}, EditRange{0, 1000}, {}, prompter, nullptr);
    for (int slot = 0; slot < 4; ++slot)
      EXPECT_EQ(song.track(slot).events(), expected.track(slot).events())
          << c.what << ", track " << slot;
    EXPECT_EQ(prompter.records.size(), result.deleted > 0 ? 1u : 0u) << c.what;
  }
}

TEST(DeleteDoubles, AnswersRangeAndSelection) {
  Song song;
  song.track(0).append(Cc(0, 5, 100));  // sets the value, outside the range
  song.track(3).append(Cc(5, 5, 100));  // a double, outside the Selection
  // Five more settings of 100 at ticks 10..50, all doubles inside the range and the Selection.
  for (std::uint32_t tick = 10; tick < 60; tick += 10) song.track(0).append(Cc(tick, 5, 100));
  song.track(0).append(Cc(2000, 5, 100));  // after Thru
  const Song original = song;

  ScriptedPrompter prompter;
  // No keeps the double at 10 and Yes deletes the one at 20. YesAll then deletes 30, 40 and 50
  // without more questions, giving 4 deleted after 3 questions.
  prompter.answers = {Answer::No, Answer::Yes, Answer::YesAll};
  DeleteDoublesResult result =
      RunDeleteDoubles(song, Selection{0, 1, 0, 0}, EditRange{10, 1000}, {}, prompter, nullptr);
  EXPECT_EQ(result.deleted, 4);
  EXPECT_FALSE(result.cancelled);
  ASSERT_EQ(prompter.records.size(), 3u);
  EXPECT_EQ(prompter.records[0].caption, "Found MIDI event");
  EXPECT_EQ(prompter.records[0].text,
            "Track 1, position 0001:01:010, MIDI channel 1:\nController 7 = 100\n\n"
            "The channel already has this value.\n\nDelete this event ?");
  // found lists all five doubles, each marked with whether it was deleted.
  ASSERT_EQ(result.found.size(), 5u);
  EXPECT_EQ(result.found[0].text, "0001:01:010  Track 1  Ch 1  Controller 7 = 100");
  EXPECT_FALSE(result.found[0].deleted);
  EXPECT_TRUE(result.found[4].deleted);
  // Of its seven Events, track 0 keeps those at 0, 10 and 2000.
  EXPECT_EQ(song.track(0).eventCount(), 3);
  EXPECT_EQ(song.track(3).eventCount(), 1);

  song = original;
  prompter.records.clear();
  // Yes deletes the double at 10, then Cancel stops the search. That leaves one deletion after two
  // questions, and the third answer is never read.
  prompter.answers = {Answer::Yes, Answer::Cancel, Answer::Yes};
  result =
      RunDeleteDoubles(song, Selection{0, 1, 0, 0}, EditRange{10, 1000}, {}, prompter, nullptr);
  EXPECT_TRUE(result.cancelled);
  EXPECT_EQ(result.deleted, 1);
  EXPECT_EQ(prompter.records.size(), 2u);
  EXPECT_EQ(song.track(0).eventCount(), original.track(0).eventCount() - 1);

  EventFilter filter;
  // With channel 1 filtered out, every controller here is skipped, so nothing is found.
  filter.ch[0] = false;
  song = original;
  result =
      RunDeleteDoubles(song, Selection{0, 1, 0, 0}, EditRange{10, 1000}, filter, prompter, nullptr);
  EXPECT_TRUE(result.found.empty());
}

// Against the literal search: one Event after the other in play order, each double asked about
// and deleted from its track at once.
void ReferenceDeleteDoubles(Song& song, const Selection& selection, const EditRange& range,
                            ScriptedPrompter& prompter) {
  // cursor holds, for each slot, the index of the next Event to play.
  std::array<int, kTrackSlots> cursor{};
  DoubleTracker tracker;
  bool all = false;
  for (;;) {
    int slot = -1;
    // The next Event to play is the one with the lowest tick. The strict < keeps the lowest slot
    // on ties, which gives the play order across tracks.
    for (int s = 0; s < kTrackSlots; ++s) {
      const Track& track = song.track(s);
      if (cursor[s] < track.eventCount() &&
          (slot < 0 || track[cursor[s]].tick < song.track(slot)[cursor[slot]].tick))
        slot = s;
    }
    if (slot < 0) return;
    Track& track = song.track(slot);
    const Event& event = track[cursor[slot]];
    // Every Event is played into the tracker, including those outside the Selection and range, so
    // values set there still count.
    const DoubleKind kind = tracker.play(event);
    if (kind != DoubleKind::None && slot >= selection.firstTrack && slot <= selection.lastTrack &&
        range.contains(event.tick)) {
      const Answer answer = all ? Answer::YesAll
                                : prompter.ask(DescribeDouble(song, slot, event, kind), "",
                                               Buttons::YesNoAllCancel, Icon::Question);
      // Cancel ends the whole search and keeps the deletions made so far.
      if (answer == Answer::Cancel) return;
      // Once YesAll is given, no further questions are asked.
      all = answer == Answer::YesAll;
      if (answer == Answer::Yes || all) {
        // Removing moves the track's next Event into cursor[slot], so the cursor is not advanced.
        track.remove(cursor[slot]);
        continue;
      }
    }
    ++cursor[slot];
  }
}

TEST(DeleteDoubles, MatchesTheOneByOneSearch) {
  // A fixed seed makes the 80 rounds the same on every run.
  std::mt19937 random(5);
  for (int round = 0; round < 80; ++round) {
    Song song;
    for (int slot = 0; slot < 4; ++slot) {
      // Up to 79 Events per track at ticks 0..59, sorted. Channels, values and controller numbers
      // come from two or three choices, so repeats, and therefore doubles, are common.
      std::vector<std::uint32_t> ticks(random() % 80);
      for (auto& tick : ticks) tick = random() % 60;
      std::sort(ticks.begin(), ticks.end());
      for (std::uint32_t tick : ticks) {
        const int channel = static_cast<int>(random() % 2);
        const int value = static_cast<int>(random() % 2);
        switch (random() % 9) {
          case 0:
            song.track(slot).append(
                Cc(tick, static_cast<int>(random() % 3) * 10 + 1, value, channel));
            break;
          case 1:
            song.track(slot).append(Note(tick, 60 + value, random() % 3 * 10, channel));
            break;
          case 2:
            song.track(slot).append(Drum(tick, channel, 0, 36 + value, 5));
            break;
          case 3:
            song.track(slot).append(Channel(tick, EventType::ProgChg | channel, value));
            break;
          case 4:
            // The SysEx is added only one time in eight when its case is drawn, so resets stay
            // rare.
            if (random() % 8 == 0) song.track(slot).append(MakeSysexEvent(tick, kGmOn));
            break;
          case 5:
            song.track(slot).append(Channel(tick, EventType::PitchBend | channel, 0, 64 + value));
            break;
          default:
            song.track(slot).append(Cc(tick, 5, value, channel));
            break;
        }
      }
    }
    // Only tracks 1..2 may lose Events, but all four tracks play into the tracker.
    const Selection selection{1, 2, 0, 0};
    // From falls in 0..19 and Thru in 30..59.
    const EditRange range{static_cast<std::uint32_t>(random() % 20),
                          static_cast<std::uint32_t>(30 + random() % 30)};
    ScriptedPrompter answers;
    for (int i = 0; i < 200; ++i) {
      // One pick in 40 cancels and one answers YesAll. Of the rest, odd picks answer Yes and even
      // ones No.
      const unsigned pick = random() % 40;
      answers.answers.push_back(pick == 0   ? Answer::Cancel
                                : pick == 1 ? Answer::YesAll
                                : pick % 2  ? Answer::Yes
                                            : Answer::No);
    }
    // Both searches read copies of one script, so each sees the same answers in the same order.
    ScriptedPrompter referenceAnswers = answers;
    Song reference = song;
    ReferenceDeleteDoubles(reference, selection, range, referenceAnswers);
    RunDeleteDoubles(song, selection, range, {}, answers, nullptr);
    // Asking the same number of questions with the same texts, then leaving the same tracks, shows
    // that both searches met the same doubles in the same order.
    ASSERT_EQ(answers.records.size(), referenceAnswers.records.size()) << "round " << round;
    for (std::size_t i = 0; i < answers.records.size(); ++i)
      ASSERT_EQ(answers.records[i].text, referenceAnswers.records[i].text) << round;
    for (int slot = 0; slot < 4; ++slot)
      ASSERT_EQ(song.track(slot).events(), reference.track(slot).events())
          << "round " << round << " track " << slot;
  }
}

}  // namespace
}  // namespace davuvi::testing
