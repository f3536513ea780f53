// The player and the windows share the Song: a run on its own thread, in real time, with a
// Track moved earlier by latency, while this thread reads the Song as the position display and
// the track view do and mutes a Track. Run under ThreadSanitizer, any write of the run to what
// the windows read shows as a race.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "playback/PlayRange.h"
#include "playback/Player.h"
#include "playback/PlayerClock.h"
#include "song/Song.h"
#include "support/PlaybackDoubles.h"

namespace davuvi::testing {
namespace {

// What the windows read of a Song: every Event's position and the Tracks' flags.
std::uint64_t ReadLikeTheWindows(const Song& song) {
  std::uint64_t sum = 0;
  for (const Track& track : song.tracks) {
    sum += track.muted ? 1 : 0;
    for (const Event& event : track.events()) sum += event.tick + event.data1;
  }
  return sum;
}

TEST(SharedSong, WindowsReadTheSongWhileARunPlaysIt) {
  OutputRig rig;
  Song song;
  song.InsertTempo(0, 600.0);  // 120 ppq: a tick lasts under a millisecond
  for (int track = 0; track < 4; ++track)
    for (std::uint32_t tick = 0; tick < 480; tick += 30)
      song.track(track).insertSorted(MakeChannelEvent(
          tick, static_cast<std::uint8_t>(EventType::NoteOn | track), 60, 100, 20));
  const std::uint64_t before = ReadLikeTheWindows(song);

  PlayerSettings settings;
  settings.determine = false;
  settings.shift.midiLatencyMs = 20;  // every Track plays a copy moved earlier
  Player player(song, rig.output);
  ASSERT_TRUE(player.start({.startTick = 0, .endTick = PlayEndTick(song, 0, std::nullopt)},
                           settings, std::make_unique<SteadyPlayerClock>()));
  std::uint32_t lastTick = 0;
  int reads = 0;
  while (player.isPlaying()) {
    EXPECT_EQ(ReadLikeTheWindows(song), before);
    lastTick = std::max(lastTick, player.currentTick());
    player.setTrackMuted(3, reads % 2 == 0);
    ++reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  player.wait();
  EXPECT_GT(reads, 10);
  EXPECT_GT(lastTick, 0u);
  EXPECT_EQ(ReadLikeTheWindows(song), before);
  EXPECT_FALSE(rig.port.sent.empty());
}

}  // namespace
}  // namespace davuvi::testing
