#include <gtest/gtest.h>

#include "song/Song.h"

namespace davuvi {
namespace {

TEST(SongModel, NewSongHasDefaultMaps) {
  Song song;
  EXPECT_EQ(song.ticksPerQuarter, 120);
  ASSERT_EQ(song.tempoMap.size(), 1u);
  EXPECT_EQ(song.tempoMap[0], (TempoEntry{120.0, 0}));
  EXPECT_EQ(song.meterMap[0], (MeterEntry{4, 4, 0}));
  EXPECT_EQ(song.keyMap[0], (KeyEntry{true, 0, 0}));
  EXPECT_EQ(song.trackCount(), 0);
  for (const Track& track : song.tracks) EXPECT_EQ(track.channelLabel, "--");
  EXPECT_EQ(song.masterRuler.tempo.substr(0, 2), "T ");
}

}  // namespace
}  // namespace davuvi
