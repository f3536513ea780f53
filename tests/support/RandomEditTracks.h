#pragma once
// Random tracks for comparing the edit functions with the one-Event-at-a-time way they are
// described: many Events on the same ticks, every kind the functions tell apart, and each Event
// numbered (in a playback word, which no edit touches) so that its place can be followed.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "edit/EditRange.h"
#include "edit/EventFilter.h"
#include "edit/Selection.h"
#include "song/Song.h"
#include "support/Random.h"

namespace davuvi::testing {

inline Event RandomEditEvent(std::mt19937& random, std::uint32_t tick) {
  const auto byte = [&](int high) { return static_cast<std::uint8_t>(Draw(random, 0, high)); };
  const int channel = Draw(random, 0, 3);
  switch (Draw(random, 0, 7)) {
    case 0:
    case 1:
    case 2:
      return MakeChannelEvent(tick, EventType::NoteOn | channel, byte(127), 100,
                              static_cast<std::uint32_t>(Draw(random, 1, 200)));
    case 3:
      return MakeWaveOnEvent(tick, channel, "w.wav", 100, 1.0,
                             Draw(random, 0, 3) == 0 ? 0xFFFFFFFFu : Draw(random, 0, 400));
    case 4:
      return MakeTextEvent(tick, EventType::Lyric, "la");
    case 5: {
      const std::uint8_t bytes[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
      return MakeSysexEvent(tick, bytes);
    }
    case 6:
      return MakeChannelEvent(tick, EventType::PoliPress | channel, byte(127), 10);
    default:
      return MakeChannelEvent(tick, EventType::ContrChg | channel, byte(30), 64);
  }
}

// count Events on ticks 0..lastTick, numbered from first on in playback[0].
inline void FillRandomTrack(Track& track, std::mt19937& random, int count, std::uint32_t lastTick,
                            std::uint32_t first = 0) {
  std::vector<std::uint32_t> ticks(static_cast<std::size_t>(count));
  for (auto& tick : ticks) tick = static_cast<std::uint32_t>(Draw(random, 0, int(lastTick)));
  std::sort(ticks.begin(), ticks.end());
  for (std::uint32_t tick : ticks) {
    Event event = RandomEditEvent(random, tick);
    event.playback[0] = first++;
    track.append(std::move(event));
  }
}

// Mostly the open filter, sometimes with a channel off, a key range or a type left out.
inline EventFilter RandomFilter(std::mt19937& random) {
  EventFilter filter;
  if (Draw(random, 0, 2) == 0) filter.ch[static_cast<std::size_t>(Draw(random, 0, 3))] = false;
  if (Draw(random, 0, 2) == 0) {
    filter.noteon_from = Draw(random, 0, 60);
    filter.noteon_to = Draw(random, 60, 127);
    filter.noteon_bool = Draw(random, 0, 1) == 1;
  }
  if (Draw(random, 0, 3) == 0) filter.songtext_bool = true;
  if (Draw(random, 0, 3) == 0) filter.waveon_bool = true;
  return filter;
}

// One round of a differential test: up to three random Tracks (Events numbered by Track from 0,
// 1000 and 2000 on), a selection among them, a range and a filter.
struct RandomEditCase {
  Song song;
  std::uint32_t lastTick = 0;
  Selection selection;
  EditRange range;
  EventFilter filter;
};

inline RandomEditCase MakeRandomEditCase(std::mt19937& random) {
  RandomEditCase c;
  c.lastTick = static_cast<std::uint32_t>(Draw(random, 0, 2) == 0 ? 40 : 2000);
  for (int slot = 0; slot < 3; ++slot)
    FillRandomTrack(c.song.track(slot), random, Draw(random, 0, 150), c.lastTick,
                    static_cast<std::uint32_t>(slot * 1000));
  const int first = Draw(random, 0, 2);
  c.selection = Selection{first, Draw(random, first, 2), 0, 0};
  const auto from = static_cast<std::uint32_t>(Draw(random, 0, int(c.lastTick)));
  c.range = EditRange{from, static_cast<std::uint32_t>(Draw(random, int(from), int(c.lastTick)))};
  c.filter = RandomFilter(random);
  return c;
}

// Same Events in the same order, each one the same numbered Event as before.
inline void ExpectSameTracks(const Song& expected, const Song& actual) {
  for (int slot = 0; slot < kTrackSlots; ++slot) {
    const Track& a = expected.track(slot);
    const Track& b = actual.track(slot);
    ASSERT_EQ(a.eventCount(), b.eventCount()) << "track " << slot;
    for (int i = 0; i < a.eventCount(); ++i) {
      ASSERT_EQ(a[i].playback[0], b[i].playback[0]) << "track " << slot << " index " << i;
      ASSERT_EQ(a[i], b[i]) << "track " << slot << " index " << i;
    }
  }
}

}  // namespace davuvi::testing
