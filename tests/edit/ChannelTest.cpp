// Channel change, Split channels, Insert Track and Delete Track.

#include <gtest/gtest.h>

#include <random>

#include "device/DeviceMode.h"
#include "edit/ChannelChange.h"
#include "edit/SplitChannels.h"
#include "edit/TrackInsertDelete.h"
#include "song/Song.h"
#include "support/Results.h"

namespace davuvi::testing {
namespace {

// The int arguments are narrowed to bytes. data2 defaults to 64, so tests that only care about the
// note or controller number can leave it out.
Event Channel(std::uint32_t tick, int status, int data1, int data2 = 64) {
  return MakeChannelEvent(tick, static_cast<std::uint8_t>(status), static_cast<std::uint8_t>(data1),
                          static_cast<std::uint8_t>(data2));
}

// A drum-instrument parameter puts the parameter number in data1 and the drum key in data3.
Event DrumParameter(std::uint32_t tick, int channel, int parameter, int key) {
  Event event = Channel(tick, EventType::DrNRPN | channel, parameter);
  event.data3 = static_cast<std::uint8_t>(key);
  return event;
}

// These bytes hold no F0, in the same form as the describer's GM and XG mode messages. An XG-on
// message anywhere in the song is what makes SFX kits possible.
const std::uint8_t kGmOn[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
const std::uint8_t kXgOn[] = {0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00, 0xF7};

// Every appended note is a NoteOn at tick 0, key 60, so only the count per channel matters to the
// defaults.
void Fill(Song& song, int slot, int channel, int count) {
  for (int i = 0; i < count; ++i)
    song.track(slot).append(Channel(0, EventType::NoteOn | channel, 60));
}

TEST(ChannelChange, DefaultChannels) {
  struct Case {
    const char* what;
    void (*build)(Song&);
    ChannelChangeOptions expected;
  };
  // Selection{0, 1, 0, 0} covers slots 0 and 1. The tied channels 1 and 9 give {1, 0} in the first
  // case. With a single channel, the second value is the first channel the whole song leaves free
  // (channels 0–3 sit in slot 3, so 5). When no channel is free, both values are the source.
  const Case cases[] = {
      {"most and fewest used",
       [](Song& s) { Fill(s, 0, 0, 100), Fill(s, 0, 1, 3), Fill(s, 1, 9, 3); },
       {1, 0}},
      {"one channel: the first one the Song leaves free",
       [](Song& s) {
         Fill(s, 0, 4, 5);
         for (int c = 0; c < 4; ++c) Fill(s, 3, c, 1);
       },
       {4, 5}},
      {"nothing selected", [](Song&) {}, {0, 0}},
      {"Sysex and text have no channel",
       [](Song& s) {
         Fill(s, 0, 2, 1);
         for (int i = 0; i < 5; ++i) s.track(0).append(MakeSysexEvent(0, kGmOn));
         s.track(1).append(MakeTextEvent(0, EventType::Lyric, "la"));
       },
       {2, 0}},
      {"every channel used",
       [](Song& s) {
         Fill(s, 0, 3, 1);
         for (int c = 0; c < 16; ++c) Fill(s, 2, c, 1);
       },
       {3, 3}},
  };
  for (const Case& c : cases) {
    Song song;
    c.build(song);
    EXPECT_EQ(ChannelChangeDefaults(song, Selection{0, 1, 0, 0}), c.expected) << c.what;
  }
  EXPECT_EQ(MessageOf(CheckChannelChange({0, 15})), "");
  // Both channels must lie in 0..15, so 16 and -1 are refused with the same message.
  EXPECT_EQ(MessageOf(CheckChannelChange({16, 0})), "Unknown channel !?!");
  EXPECT_EQ(MessageOf(CheckChannelChange({0, -1})), "Unknown channel !?!");
}

TEST(ChannelChange, MovesOnlyCandidatesOfTheSourceChannel) {
  Song song;
  Track& track = song.track(0);
  track.append(Channel(0, EventType::NoteOn | 0, 60));
  track.append(MakeSysexEvent(0, kGmOn));
  track.append(MakeTextEvent(0, EventType::Text, "x"));
  track.append(Channel(0, EventType::ContrChg | 0, 5));  // excluded by the filter
  track.append(Channel(0, EventType::NoteOn | 1, 60));   // other channel
  track.append(Channel(0, EventType::ChanPrefx | 0, 0));
  track.append(Channel(480, EventType::PitchBend | 0, 0));  // after Thru
  EventFilter filter;
  filter.contrch_bool = true;
  struct Listener : EditListener {
    std::vector<std::string> texts;
    void status(std::string_view text) override { texts.emplace_back(text); }
  } listener;
  // The range 0..479 leaves out the pitch bend at tick 480. Sysex and text have no channel and
  // stay as they are, while the channel prefix moves along with the note.
  ASSERT_TRUE(
      RunChannelChange(song, Selection{0, 0, 0, 0}, EditRange{0, 479}, filter, {0, 5}, &listener));
  const int expected[] = {EventType::NoteOn | 5,   EventType::Sysex,      EventType::Text,
                          EventType::ContrChg | 0, EventType::NoteOn | 1, EventType::ChanPrefx | 5,
                          EventType::PitchBend | 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(track[i].status, expected[i]) << "event " << i;
  EXPECT_EQ(track.channelLabel, "--");  // NoteOns on channels 6 and 2
  EXPECT_EQ(listener.texts, (std::vector<std::string>{"Changing channel...", "Ready."}));

  track.remove(4);
  // Once index 4 is removed, no event on channel 0 is left that passes the filter within range.
  // The run then reports false.
  EXPECT_FALSE(
      RunChannelChange(song, Selection{0, 0, 0, 0}, EditRange{0, 479}, filter, {0, 5}, nullptr));
  EXPECT_TRUE(
      RunChannelChange(song, Selection{0, 0, 0, 0}, EditRange{0, 479}, {}, {5, 6}, nullptr));
  // The label is "7" because the only NoteOn left is on channel index 6. The remaining channel 0
  // controller and pitch bend do not make the label "--".
  EXPECT_EQ(track.channelLabel, "7");
}

TEST(TrackInsertDelete, ShiftTheSlots) {
  Song song;
  for (int slot = 0; slot < kTrackSlots; ++slot) song.track(slot).name = std::to_string(slot);
  song.track(255).append(Channel(0, EventType::NoteOn, 60));
  song.track(2).channelLabel = "1";

  Song inserted = song;
  // Inserting at slot 2 pushes slots 2..254 down by one, leaves an empty slot 2 labelled "--", and
  // drops the track that was in slot 255.
  RunInsertTrack(inserted, 2, nullptr);
  EXPECT_EQ(inserted.track(1).name, "1");
  EXPECT_EQ(inserted.track(2).name, "");
  EXPECT_EQ(inserted.track(2).channelLabel, "--");
  EXPECT_EQ(inserted.track(3).name, "2");
  EXPECT_EQ(inserted.track(3).channelLabel, "1");
  EXPECT_EQ(inserted.track(255).name, "254");  // the last slot's track is gone
  EXPECT_TRUE(inserted.track(255).empty());

  Song deleted = song;
  // Deleting slot 2 pulls every later slot up, so the one event of slot 255 ends up in slot 254,
  // and slot 255 becomes empty.
  RunDeleteTrack(deleted, 2, nullptr);
  EXPECT_EQ(deleted.track(2).name, "3");
  EXPECT_EQ(deleted.track(254).name, "255");
  EXPECT_EQ(deleted.track(254).eventCount(), 1);
  EXPECT_EQ(deleted.track(255).name, "");
  EXPECT_TRUE(deleted.track(255).empty());

  const std::string message =
      "By contrast to some other edit functions\n'insert track' can only "
      "be applied to a single track.\nPlease release selection.";
  EXPECT_EQ(MessageOf(CheckInsertTrack(Selection{})), message);
  // Without a selection there is nothing to refuse, so the message is empty.
  EXPECT_EQ(MessageOf(CheckInsertTrack(std::nullopt)), "");
  EXPECT_NE(MessageOf(CheckDeleteTrack(Selection{})).find("'delete track'"), std::string::npos);
  EXPECT_NE(MessageOf(CheckSplitChannels(Selection{})).find("'split channels'"), std::string::npos);
}

// The split as the dialog runs it: the plan, then the change.
Result<bool> Split(Song& song, int track, const SplitOptions& options) {
  const Result<SplitPlan> plan = PlanSplitChannels(song, track, options, DeviceMode::GM);
  // A failed plan is passed on as a failure with its message, and the song is left untouched.
  if (!plan) return Failure(plan.error());
  return RunSplitChannels(song, *plan, nullptr);
}

// A track of a song that is not XG: channel 1, channel 10 (the drum part), a text Event and the
// channel prefix before it.
Song DrumSong() {
  // Source events by index: 0 prefix, 1 text, 2 program change ch1, 3 snare ch10, 4 note ch1, 5
  // controller ch10, 6 bass drum ch10, 7 drum parameter for key 36, 8 snare ch10.
  Song song;
  Track& track = song.track(2);
  track.append(MakeChannelEvent(0, EventType::ChanPrefx | 9, 0, 0));
  track.append(MakeTextEvent(0, EventType::Text, "hello"));
  track.append(Channel(0, EventType::ProgChg | 0, 5));
  track.append(Channel(0, EventType::NoteOn | 9, 38));
  track.append(Channel(0, EventType::NoteOn | 0, 60));
  track.append(Channel(10, EventType::ContrChg | 9, 5));
  track.append(Channel(10, EventType::NoteOn | 9, 36));
  track.append(DrumParameter(20, 9, 5, 36));
  track.append(Channel(30, EventType::NoteOn | 9, 38, 99));
  song.track(3).name = "below";
  song.track(3).append(Channel(0, EventType::NoteOn | 3, 60));
  return song;
}

TEST(SplitChannels, OneTrackPerChannelAndDrumInstrument) {
  struct Expected {
    const char* name;
    std::vector<int> sourceEvents;  // indexes into the source track
    const char* label;
  };
  struct Case {
    SplitOptions options;
    std::vector<Expected> tracks;
  };
  const Case cases[] = {
      {{true, false},
       {{"", {0, 1}, "--"},
        {"", {2, 4}, "1"},
        {"Not drum instrum. related", {5}, "--"},
        {"Bass Drum 1", {6, 7}, "10"},
        {"Acoustic Snare", {3, 8}, "10"}}},
      {{false, false}, {{"", {0, 1}, "--"}, {"", {2, 4}, "1"}, {"", {3, 5, 6, 7, 8}, "10"}}},
  };
  for (const Case& c : cases) {
    const Song original = DrumSong();
    Song song = original;
    ASSERT_TRUE(Split(song, 2, c.options).valueOr(false));
    int slot = 2;
    for (const Expected& expected : c.tracks) {
      const Track& track = song.track(slot);
      EXPECT_EQ(track.name, expected.name) << "slot " << slot;
      EXPECT_EQ(track.channelLabel, expected.label) << "slot " << slot;
      ASSERT_EQ(track.eventCount(), static_cast<int>(expected.sourceEvents.size())) << slot;
      for (std::size_t i = 0; i < expected.sourceEvents.size(); ++i)
        EXPECT_EQ(track[static_cast<int>(i)], original.track(2)[expected.sourceEvents[i]]);
      ++slot;
    }
    // The split needs four or five new slots below the source. Slot 3 was not empty, so its track
    // was pushed down, and the source slot is gone.
    EXPECT_EQ(song.track(slot).name, "below");  // the track below moved down, not lost
  }
}

TEST(SplitChannels, RefusesWhatItCannotDo) {
  Song song = DrumSong();
  // Slot 5 holds no events, so there is nothing to split.
  EXPECT_EQ(MessageOf(Split(song, 5, {})), kSplitTrackEmpty);
  EXPECT_EQ(SplitDefaults(song).sfx, false);
  song.track(0).append(MakeSysexEvent(0, kXgOn));
  // An XG-on message anywhere in the song turns on the SFX default.
  EXPECT_EQ(SplitDefaults(song).sfx, true);

  // Every slot in use: a new track would push the last one out.
  Song full;
  // Each of the 256 slots holds one note, so no slot is free.
  for (int slot = 0; slot < kTrackSlots; ++slot) Fill(full, slot, slot % 16, 1);
  const Song before = full;
  EXPECT_EQ(MessageOf(Split(full, 10, {})), kSplitNoRoom);
  EXPECT_EQ(MessageOf(Split(full, 255, {})), kSplitNoRoom);
  // A refused split must leave every slot exactly as it was.
  for (int slot = 0; slot < kTrackSlots; ++slot)
    ASSERT_EQ(full.track(slot).events(), before.track(slot).events());
  // With an empty slot below, the same split fits.
  full.track(11).clear();
  EXPECT_TRUE(Split(full, 10, {}).valueOr(false));
}

// The split as the one-group-at-a-time walk over the source track does it.
void ReferenceSplit(Song& song, int source, const SplitOptions& options,
                    const std::vector<PartType>& parts) {
  const Track& from = song.track(source);
  // Marks source events already placed, so that each event goes to exactly one group.
  std::vector<bool> taken(static_cast<std::size_t>(from.eventCount()));
  int target = source + 1;
  const auto newTrack = [&] {
    // An empty target slot is reused. Otherwise every slot from the target down shifts by one, the
    // last slot's track is lost, and an empty track is placed at the target.
    if (song.track(target).empty()) return;
    for (int i = kTrackSlots - 1; i > target; --i) song.track(i) = std::move(song.track(i - 1));
    song.track(target) = Track{};
  };
  const auto group = [&](auto belongs, auto name) {
    // A track is opened and named only by the first matching event, so groups with no events take
    // no slot and do not advance target.
    bool any = false;
    for (int i = 0; i < from.eventCount(); ++i) {
      if (taken[i] || !belongs(from[i], parts[i])) continue;
      if (!any) {
        newTrack();
        name(song.track(target), parts[i]);
        any = true;
      }
      song.track(target).append(from[i]);
      taken[i] = true;
    }
    if (any) ++target;
  };
  // Channel prefixes, text and Sysex, as the rule names them.
  const auto channelLess = [](const Event& e) {
    return e.type() == EventType::ChanPrefx || e.type() == EventType::Sysex || IsTextType(e.type());
  };
  // Channel prefixes, text and Sysex always come first, in one unnamed track.
  group([&](const Event& e, PartType) { return channelLess(e); }, [](Track&, PartType) {});
  // Key -1 is the group of everything on a channel that is not keyed. It runs before the drum keys
  // 0..127 and, with SFX on, before the SFX keys stored as 128..255.
  std::vector<int> keys = {-1};
  for (int k = 0; k < 128 && options.drums; ++k) keys.push_back(k);
  for (int k = 128; k < 256 && options.sfx; ++k) keys.push_back(k);
  for (int channel = 0; channel < 16; ++channel) {
    for (int k : keys) {
      group(
          [&](const Event& e, PartType part) {
            if (channelLess(e) || e.channel() != channel) return false;
            const std::uint8_t type = e.type();
            const bool noteLike = type == EventType::NoteOn || type == EventType::PoliPress ||
                                  type == EventType::DrNRPN;
            // Drum parameters carry their key in data3, and notes and poly pressure carry it in
            // data1.
            const int key = type == EventType::DrNRPN ? e.data3 : e.data1;
            const bool drum = part == PartType::Drum && options.drums;
            const bool sfx = part == PartType::SfxKit && options.sfx;
            // In a drum or SFX part that is being split, the -1 group takes only events that are
            // not keyed. Otherwise it takes the whole channel.
            if (k < 0) return drum || sfx ? !noteLike : true;
            if (k < 128) return drum && noteLike && key == k;
            return sfx && noteLike && key == k - 128;
          },
          [&](Track& track, PartType part) {
            if (k >= 128)
              track.name = PartInstrumentName(PartType::SfxKit, k - 128);
            else if (k >= 0)
              track.name = PartInstrumentName(PartType::Drum, k);
            else if (part == PartType::Drum && options.drums)
              track.name = kNotDrumRelated;
            else if (part == PartType::SfxKit && options.sfx)
              track.name = kNotSfxRelated;
          });
    }
  }
  // With all groups placed below it, the source slot is removed by shifting the rest up, and the
  // last slot is cleared.
  for (int i = source; i < kTrackSlots - 1; ++i) song.track(i) = std::move(song.track(i + 1));
  song.track(kTrackSlots - 1) = Track{};
  RecomputeChannelLabels(song);
}

TEST(SplitChannels, MatchesTheGroupByGroupWalk) {
  // The fixed seed keeps the 60 rounds the same on every run.
  std::mt19937 random(11);
  const int channels[] = {0, 2, 3, 9};
  const int types[] = {EventType::NoteOn,   EventType::PoliPress, EventType::DrNRPN,
                       EventType::ContrChg, EventType::ProgChg,   EventType::PitchBend,
                       EventType::WaveOn};
  int sawSfx = 0, sawDrum = 0;
  for (int round = 0; round < 60; ++round) {
    Song song;
    // Odd rounds add XG-on, so that bank select 126 can make SFX kits.
    if (round % 2) song.track(0).append(MakeSysexEvent(0, kXgOn));
    const int source = 1 + static_cast<int>(random() % 2);
    for (int slot = 1; slot < 6; ++slot) {
      // Other slots are filled at random so that new tracks sometimes have to push existing ones
      // down.
      if (slot != source && random() % 2) continue;
      std::vector<std::uint32_t> ticks(slot == source ? 60 : 8);
      for (auto& tick : ticks) tick = random() % 200;
      std::sort(ticks.begin(), ticks.end());
      for (std::uint32_t tick : ticks) {
        const int channel = channels[random() % 4];
        const int type = types[random() % 7];
        // Bank select 126/127 then a program change turns a part into an SFX kit or drum kit.
        if (type == EventType::ContrChg) {
          // Controller 0 (bank select MSB) with 125..127 randomly sets up drum, SFX or ordinary
          // parts for the program changes that follow.
          song.track(slot).append(Channel(tick, type | channel, 0, 125 + random() % 3));
        } else if (type == EventType::DrNRPN) {
          song.track(slot).append(DrumParameter(tick, channel, random() % 10, 35 + random() % 4));
        } else if (slot == source && random() % 10 == 0) {
          song.track(slot).append(MakeTextEvent(tick, EventType::Marker, "m"));
        } else if (slot == source && random() % 10 == 1) {
          song.track(slot).append(MakeChannelEvent(tick, EventType::ChanPrefx | channel, 0, 0));
        } else {
          // Keys are limited to 35..38 so that drum groups collect several events and collide
          // across channels.
          song.track(slot).append(Channel(tick, type | channel, 35 + random() % 4));
        }
      }
    }
    const SplitOptions options{random() % 3 != 0, random() % 3 != 0};
    const std::vector<PartType> parts = PartTypesOfTrack(song, source);
    // Counts the rounds that actually had SFX or drum parts. The checks at the end require more
    // than 5 of each, so the random data really exercises both kinds of split.
    sawSfx += std::count(parts.begin(), parts.end(), PartType::SfxKit) > 0;
    sawDrum += std::count(parts.begin(), parts.end(), PartType::Drum) > 0;
    Song reference = song;
    ReferenceSplit(reference, source, options, parts);
    ASSERT_TRUE(Split(song, source, options).valueOr(false));
    // Only the first 40 slots are compared. The source is slot 1 or 2, and its 60 events make at
    // most a few dozen new tracks.
    for (int slot = 0; slot < 40; ++slot) {
      ASSERT_EQ(song.track(slot).name, reference.track(slot).name) << round << " slot " << slot;
      ASSERT_EQ(song.track(slot).channelLabel, reference.track(slot).channelLabel) << slot;
      ASSERT_EQ(song.track(slot).events(), reference.track(slot).events())
          << "round " << round << " slot " << slot;
    }
  }
  EXPECT_GT(sawSfx, 5);
  EXPECT_GT(sawDrum, 5);
}

}  // namespace
}  // namespace davuvi::testing
