// Every song of the corpus played from start to end on the virtual clock: messages go out in
// time order, every NoteOn of the song is sent once, and nothing is left sounding.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "playback/PlayRange.h"
#include "playback/Player.h"
#include "playback/PlayerClock.h"
#include "support/Corpus.h"
#include "support/PlaybackDoubles.h"
#include "support/SongTestUtil.h"

namespace davuvi::testing {
namespace {

// Plays a song file from its start to its end and checks what left the output.
void PlayWholeSong(const std::filesystem::path& file) {
  SCOPED_TRACE(file.string());
  std::ifstream in(file, std::ios::binary);
  const Bytes image((std::istreambuf_iterator<char>(in)), {});
  ReadOutcome read = ReadBytes(image, {.quiet = true});
  ASSERT_TRUE(read.result.ok);
  Song& song = read.song;
  std::size_t notes = 0;
  for (const Track& track : song.tracks)
    if (!track.muted)
      for (const Event& event : track.events()) notes += event.type() == EventType::NoteOn;

  OutputRig rig;
  rig.monitor.setOpen(false);
  VirtualPlayerClock clock;
  PlayerSettings settings;
  settings.detsenddelay = 0;
  Player player(song, rig.output);
  player.runHere({.startTick = 0, .endTick = PlayEndTick(song, 0, std::nullopt)}, settings, clock);

  std::size_t noteOns = 0;
  std::map<std::pair<int, int>, int> sounding;
  for (std::size_t i = 0; i < rig.port.sent.size(); ++i) {
    if (i > 0) {
      ASSERT_GE(rig.port.stamps[i], rig.port.stamps[i - 1]) << "message " << i;
    }
    const Message& m = rig.port.sent[i];
    if ((m[0] & 0xF0) != 0x90) continue;
    noteOns += m[2] > 0;
    sounding[{m[0], m[1]}] += m[2] > 0 ? 1 : -1;
  }
  EXPECT_EQ(noteOns, notes);
  for (const auto& [note, count] : sounding)
    EXPECT_EQ(count, 0) << note.first << " " << note.second;
}

TEST(WholeSong, DemoPlaysInOrderWithEveryNoteEnded) {
  PlayWholeSong(std::filesystem::path(DAVUVI_DATA_DIR) / "demo.mid");
}

TEST(WholeSong, CorpusPlaysInOrderWithEveryNoteEnded) {
  DAVUVI_SKIP_WITHOUT_CORPUS();
  for (const auto& file : CorpusSongFiles()) {
    PlayWholeSong(file);
    if (HasFatalFailure()) return;
  }
}

}  // namespace
}  // namespace davuvi::testing
