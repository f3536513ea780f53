// A written Song reads back as the same Song: random Songs with every Event type, and every
// third-party file of the test corpus.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "song/SongText.h"
#include "song/WriteSong.h"
#include "support/Corpus.h"
#include "support/Random.h"
#include "support/SongTestUtil.h"

namespace davuvi::testing {
namespace {

class RandomSongMaker {
 public:
  explicit RandomSongMaker(unsigned seed) : random_(seed) {}

  Song Make() {
    Song song;
    song.ticksPerQuarter = Pick(1, 960);
    song.copyright = RandomText(0, 80);
    for (int i = Pick(0, 6); i > 0; --i)
      song.InsertTempo(Tick(), BpmOfMicroseconds(static_cast<std::uint32_t>(Pick(1, 0xFFFFFF))));
    for (int i = Pick(0, 4); i > 0; --i) song.InsertKey(Tick(), Pick(-7, 7), Pick(0, 1) == 1);
    for (int i = Pick(0, 4); i > 0; --i) song.InsertMeter(Tick(), Pick(1, 16), 1 << Pick(0, 5));
    std::set<int> slots;
    for (int n = Pick(1, 20); n > 0; --n) slots.insert(Pick(0, 255));
    for (int slot : slots) FillTrack(song.track(slot));
    return song;
  }

 private:
  int Pick(int low, int high) { return Draw(random_, low, high); }
  std::uint8_t Byte(int high = 127) { return static_cast<std::uint8_t>(Pick(0, high)); }
  std::uint32_t Tick() { return static_cast<std::uint32_t>(Pick(0, 20000)); }

  std::string RandomText(int minLength, int maxLength) {
    std::string text;
    for (int i = Pick(minLength, maxLength); i > 0; --i)
      text += static_cast<char>(Pick(0, 3) == 0 ? Pick(0xA0, 0xFF) : Pick(0x21, 0x7E));
    return text;
  }

  void FillTrack(Track& track) {
    track.name = Pick(0, 3) == 0 ? "" : RandomText(1, 120);
    std::vector<Event> events;
    // Notes of one channel and key never overlap, and at most 40 keys are used per track, so
    // no note is cut or refused on reading.
    std::vector<std::pair<std::uint8_t, std::uint8_t>> voices;
    for (int i = Pick(1, 40); i > 0; --i) voices.emplace_back(Byte(15), Byte());
    std::map<std::pair<std::uint8_t, std::uint8_t>, std::uint32_t> freeFrom;
    const int count = Pick(0, 300);
    for (int i = 0; i < count; ++i) {
      const std::uint32_t tick = Tick();
      const auto channel = Byte(15);
      Event event;
      switch (Pick(0, 16)) {
        case 0: {
          const auto voice = voices[static_cast<std::size_t>(Pick(0, int(voices.size()) - 1))];
          const std::uint32_t start = std::max(tick, freeFrom[voice]);
          const auto length = static_cast<std::uint32_t>(Pick(1, 2000));
          freeFrom[voice] = start + length;
          event = MakeChannelEvent(start, static_cast<std::uint8_t>(0x90 | voice.first),
                                   voice.second, static_cast<std::uint8_t>(Pick(1, 127)), length);
          break;
        }
        case 1:
          event = MakeChannelEvent(tick, 0xA0 | channel, Byte(), Byte());
          break;
        case 2:
          event = MakeChannelEvent(tick, 0xB0 | channel, Byte(30), Byte());
          break;
        case 3:
          event = MakeChannelEvent(tick, 0xC0 | channel, Byte(), 0);
          break;
        case 4:
          event = MakeChannelEvent(tick, 0xD0 | channel, Byte(), 0);
          break;
        case 5: {
          const auto parameter = Byte(8);
          event = MakeChannelEvent(tick, 0x50 | channel, parameter, parameter == 8 ? 0 : Byte());
          break;
        }
        case 6: {
          const auto parameter = Byte(1);
          event = MakeChannelEvent(tick, 0x60 | channel, parameter, parameter == 1 ? 0 : Byte());
          break;
        }
        case 7:
          event = MakeChannelEvent(tick, 0xE0 | channel, Byte(), Byte());
          break;
        case 8:
          event = MakeChannelEvent(tick, 0x20 | channel, Byte(9), Byte());
          event.data3 = Byte();
          break;
        case 9:
          event = MakeWaveOnEvent(tick, channel, RandomText(1, 200), Byte(255),
                                  DrawReal(random_, 0.001, 100.0),
                                  static_cast<std::uint32_t>(Pick(0, 1 << 30)));
          break;
        case 10: {
          std::vector<std::uint8_t> data;
          for (int n = Pick(0, 2040); n > 0; --n) data.push_back(Byte());
          data.push_back(0xF7);
          event = MakeSysexEvent(tick, data);
          break;
        }
        case 11:
          event = MakeChannelEvent(tick, 0x10 | channel, 0, 0);
          break;
        default: {
          constexpr std::uint8_t kTexts[] = {0x70, 0x71, 0x72, 0x73, 0x74};
          std::string text = RandomText(1, 250);
          if (IsCommandText(text)) text = "plain";
          event = MakeTextEvent(tick, kTexts[Pick(0, 4)], text);
          break;
        }
      }
      events.push_back(std::move(event));
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event& a, const Event& b) { return a.tick < b.tick; });
    for (Event& event : events) track.append(std::move(event));
  }

  std::mt19937 random_;
};

TEST(RoundTrip, RandomSongsReadBackUnchanged) {
  for (unsigned seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Song song = RandomSongMaker(seed).Make();
    const Bytes image = EncodeSong(song);
    ScriptedPrompter prompter;
    const ReadOutcome back = ReadBytes(image, prompter, {.quiet = true});
    ASSERT_TRUE(back.result.ok);
    EXPECT_TRUE(prompter.records.empty());
    // Names are written cut to 80 bytes.
    Song expected = song;
    for (Track& track : expected.tracks) track.name = track.name.substr(0, 80);
    ExpectSameContent(expected, back.song);
    EXPECT_EQ(EncodeSong(back.song), image);
    if (::testing::Test::HasFailure()) break;
  }
}

TEST(RoundTrip, ManyNotesSoundingAtOnceReadBackWhole) {
  // 50 notes held together on two channels, ending in another order than they began.
  Song song;
  for (std::uint8_t key = 0; key < 50; ++key)
    song.track(2).append(MakeChannelEvent(key, static_cast<std::uint8_t>(0x90 | (key % 2)), key,
                                          100, 1000 - 7u * key));
  ScriptedPrompter prompter;
  const ReadOutcome back = ReadBytes(EncodeSong(song), prompter);
  EXPECT_TRUE(prompter.records.empty());
  ExpectSameContent(song, back.song);
}

// What a save may change in a Song read from a file: a note that sounds on when the next one of
// its key begins ends there (at once when both begin at one tick), and a Sysex loses what follows
// its first F7. Everything else comes back as it was.
void ExpectSavedWhole(const Song& read, const Song& back) {
  ASSERT_EQ(read.trackCount(), back.trackCount());
  for (int slot = 0; slot < read.trackCount(); ++slot) {
    const Track& before = read.track(slot);
    const Track& after = back.track(slot);
    ASSERT_EQ(before.eventCount(), after.eventCount()) << "track " << slot;
    std::map<std::pair<int, int>, std::uint32_t> nextStart;  // per channel and key, going back
    for (int i = before.eventCount() - 1; i >= 0; --i) {
      SCOPED_TRACE("track " + std::to_string(slot) + " event " + std::to_string(i));
      Event expected = before[i];
      if (expected.type() == EventType::NoteOn) {
        const std::pair<int, int> key{expected.channel(), expected.data1};
        if (const auto next = nextStart.find(key); next != nextStart.end())
          expected.length = std::max(1u, std::min(expected.length, next->second - expected.tick));
        nextStart[key] = expected.tick;
      }
      if (expected.type() == EventType::Sysex) {
        const std::string_view data = expected.payload.view();
        expected.payload.assign(data.substr(0, data.find('\xF7') + 1));
      }
      ASSERT_EQ(expected, after[i]) << EventTypeName(expected.status) << " at " << expected.tick;
    }
  }
}

// Reads a file, saves it and reads it back, twice: the first save keeps the file's content
// (ExpectSavedWhole), and from then on a save and a read change nothing.
void ExpectSaveSettles(const Bytes& original) {
  ScriptedPrompter prompter;  // No to the song-text questions
  const ReadOutcome read = ReadBytes(original, prompter);
  ASSERT_TRUE(read.result.ok);
  const Bytes firstImage = EncodeSong(read.song);
  const ReadOutcome first = ReadBytes(firstImage, {.quiet = true});
  ExpectSavedWhole(read.song, first.song);
  const Bytes secondImage = EncodeSong(first.song);
  const ReadOutcome second = ReadBytes(secondImage, {.quiet = true});
  ExpectSameContent(first.song, second.song);
  EXPECT_EQ(secondImage, firstImage) << "the second save changed the file";
}

TEST(RoundTrip, OverlappingNotesOfOneKeyAreCutOnceThenKept) {
  // Notes of one key overlapping, and two beginning at one tick: the first save ends each where
  // the next begins; the file then settles.
  TrackBuilder t;
  t.event(0, {0x90, 60, 100}).event(50, {0x90, 60, 90}).event(50, {0x80, 60, 0});
  t.event(50, {0x80, 60, 0}).event(0, {0x91, 40, 1}).event(0, {0x91, 40, 2});
  t.event(10, {0x81, 40, 0}).event(10, {0x81, 40, 0});
  t.event(0, {0xF0, 0x04, 0x7D, 0xF7, 0x01, 0xF7}).end();
  const Bytes image = Smf(1, 96, {t});
  ExpectSaveSettles(image);
  // The cuts happen, so a comparison with the first read would not hold.
  const ReadOutcome read = ReadBytes(image, {.quiet = true});
  const ReadOutcome back = ReadBytes(EncodeSong(read.song), {.quiet = true});
  EXPECT_EQ(read.song.track(0)[0].length, 100u);
  EXPECT_EQ(back.song.track(0)[0].length, 50u);
  EXPECT_EQ(read.song.track(0)[2].length, 10u);
  EXPECT_EQ(back.song.track(0)[2].length, 1u);
}

TEST(RoundTrip, CorpusFilesSaveAndReadBackUnchanged) {
  DAVUVI_SKIP_WITHOUT_CORPUS();
  const auto files = CorpusSongFiles();
  ASSERT_GE(files.size(), 10u);
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    ExpectSaveSettles(Bytes((std::istreambuf_iterator<char>(in)), {}));
  }
}

TEST(RoundTrip, FuzzFindingsSettleAfterOneSave) {
  // Inputs the fuzzer found: a Song read from them may hold what a save tidies away (a tempo that
  // repeats the one in force once the tracks are merged), but a saved file saves unchanged.
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(DAVUVI_FIXTURES_DIR) / "fuzz")) {
    SCOPED_TRACE(entry.path().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const Bytes original((std::istreambuf_iterator<char>(in)), {});
    ScriptedPrompter prompter;
    const ReadOutcome first = ReadBytes(original, prompter);
    const Bytes saved = EncodeSong(ReadBytes(EncodeSong(first.song), {.quiet = true}).song);
    EXPECT_EQ(EncodeSong(ReadBytes(saved, {.quiet = true}).song), saved);
  }
}

}  // namespace
}  // namespace davuvi::testing
