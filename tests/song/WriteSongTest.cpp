/*
 * Tests of the song writer. EncodeSong's bytes are checked chunk by chunk through TrackBodies, or
 * read back with ReadBytes and compared. WriteSong and NewSong are run against real files in a
 * TemporaryFolder, and a ScriptedPrompter supplies the answers to their questions and records what
 * was asked.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "song/SongFile.h"
#include "song/WriteSong.h"
#include "support/SongTestUtil.h"

namespace davuvi::testing {
namespace {

// The track chunks of a file image, without their headers.
std::vector<Bytes> TrackBodies(const Bytes& image) {
  std::vector<Bytes> tracks;
  // The MThd chunk is 14 bytes (8 of header, 6 of body), so the first track chunk header begins
  // there.
  std::size_t pos = 14;
  // Each chunk header is a 4-byte id and a 4-byte big-endian length; the loop stops once fewer
  // than 8 bytes are left.
  while (pos + 8 <= image.size()) {
    // Length bytes 0, 0, 0, 29 give 29, so the body is bytes pos+8 up to pos+37 and the next
    // header starts there.
    const std::size_t length = (std::size_t{image[pos + 4]} << 24) |
                               (std::size_t{image[pos + 5]} << 16) |
                               (std::size_t{image[pos + 6]} << 8) | image[pos + 7];
    tracks.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(pos + 8),
                        image.begin() + static_cast<std::ptrdiff_t>(pos + 8 + length));
    pos += 8 + length;
  }
  return tracks;
}

Bytes Body(std::initializer_list<std::uint8_t> bytes) {
  return Bytes(bytes);
}

TEST(WriteSong, EmptySlotsBelowTheLastUsedOne) {
  Song song;
  song.track(3).append(MakeChannelEvent(0, 0xC0, 5, 0));
  const Bytes image = EncodeSong(song);
  // Format 1, four track chunks, and a division of 0, 120, which is 120 ticks per quarter.
  EXPECT_EQ(Bytes(image.begin(), image.begin() + 14),
            Body({'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 4, 0, 120}));
  const auto tracks = TrackBodies(image);
  // Only slot 3 holds an event, yet slots 0 to 3 are all written.
  ASSERT_EQ(tracks.size(), 4u);
  // Track 0 holds the maps: tempo, key, meter at tick 0.
  EXPECT_EQ(tracks[0], Body({0,    0xFF, 0x03, 0x00, 0,    0xFF, 0x51, 0x03, 0x07, 0xA1,
                             0x20, 0,    0xFF, 0x59, 0x02, 0,    0,    0,    0xFF, 0x58,
                             0x04, 4,    2,    24,   8,    0,    0xFF, 0x2F, 0}));
  // An unused slot below the last used one still gets an empty name and an end of track.
  for (int slot : {1, 2}) EXPECT_EQ(tracks[slot], Body({0, 0xFF, 0x03, 0, 0, 0xFF, 0x2F, 0}));
  EXPECT_EQ(tracks[3], Body({0, 0xFF, 0x03, 0, 0, 0xC0, 5, 0, 0xFF, 0x2F, 0}));
}

TEST(WriteSong, NoteCutByTheNextOfItsKey) {
  Song song;
  Track& track = song.track(1);
  track.append(MakeChannelEvent(0, 0x90, 60, 100, 100));
  track.append(MakeChannelEvent(50, 0x90, 60, 90, 10));
  // The first note's off is written as a 0x90 with velocity 0 at delta 50, where the second note
  // of key 60 begins. It is not written at its own length of 100. The second note then ends 10
  // ticks later.
  EXPECT_EQ(TrackBodies(EncodeSong(song))[1],
            Body({0, 0xFF, 0x03, 0,  0,  0x90, 60, 100, 50, 0x90, 60,   0,
                  0, 0x90, 60,   90, 10, 0x90, 60, 0,   0,  0xFF, 0x2F, 0}));
}

TEST(WriteSong, ACutNoteEndsBeforeEverythingElseAtItsTick) {
  Song song;
  // Clearing the maps leaves track 0 holding only the events below, so the order within tick 50 is
  // visible.
  song.tempoMap.clear();  // one tempo at the cut, nothing else in the maps
  song.keyMap.clear();
  song.meterMap.clear();
  // 100 bpm is 600000 microseconds per quarter, 0x0927C0 in the expected bytes.
  song.InsertTempo(50, 100.0);
  Track& track = song.track(0);
  track.append(MakeChannelEvent(0, 0x90, 60, 100, 100));
  track.append(MakeChannelEvent(50, 0xB0, 7, 90));
  track.append(MakeChannelEvent(50, 0x90, 60, 90, 10));  // cuts the first note at 50
  track.append(MakeChannelEvent(50, 0x90, 60, 80, 10));  // and itself cuts the second at once
  EXPECT_EQ(TrackBodies(EncodeSong(song))[0],
            Body({0,  0xFF, 0x03, 0,                          //
                  0,  0x90, 60,   100,                        //
                  50, 0x90, 60,   0,                          // the cut, first at its tick
                  0,  0xFF, 0x51, 0x03, 0x09, 0x27, 0xC0,     // then the tempo
                  0,  0xB0, 10,   90,                         // index 7 is controller 10
                  0,  0x90, 60,   90,   0,    0x90, 60,   0,  // on and off at once
                  0,  0x90, 60,   80,   10,   0x90, 60,   0, 0, 0xFF, 0x2F, 0}));
}

TEST(WriteSong, ParameterSelectionsAreWrittenOnlyWhenTheyChange) {
  Song song;
  Track& track = song.track(1);
  track.append(MakeChannelEvent(0, 0x51, 3, 64));
  track.append(MakeChannelEvent(10, 0x51, 3, 70));
  // A channel-event status of 0x61 selects RPN parameter 0, and 0x51 selects NRPN 3. Each one is
  // followed by data entry 6.
  track.append(MakeChannelEvent(10, 0x61, 0, 2));  // RPN pitch-bend sensitivity
  track.append(MakeChannelEvent(10, 0x51, 8, 0));  // NRPN null
  // 0x29 writes on channel 9 (0xB9). The expected bytes show data3 as the NRPN low byte, 38.
  Event drum = MakeChannelEvent(20, 0x29, 4, 50);
  drum.data3 = 38;
  track.append(drum);
  // This is the same drum selection 10 ticks later, so only data entry 6 is written.
  drum.tick = 30;
  track.append(drum);
  EXPECT_EQ(TrackBodies(EncodeSong(song))[1],
            Body({0,  0xFF, 0x03, 0,                                          //
                  0,  0xB1, 99,   1,    0, 0xB1, 98,   0x20, 0, 0xB1, 6, 64,  // first NRPN selects
                  10, 0xB1, 6,    70,                                         // the second does not
                  0,  0xB1, 101,  0,    0, 0xB1, 100,  0,    0, 0xB1, 6, 2,   // RPN
                  0,  0xB1, 99,   0x7F, 0, 0xB1, 98,   0x7F,                  // NRPN null
                  10, 0xB9, 99,   0x18, 0, 0xB9, 98,   38,   0, 0xB9, 6, 50,  // drum NRPN
                  10, 0xB9, 6,    50,   0, 0xFF, 0x2F, 0}));
}

TEST(WriteSong, NamesAndOtherTypes) {
  Song song;
  song.copyright = "(c)";
  song.tempoMap.clear();  // no map entries, to keep the bytes short
  song.keyMap.clear();
  song.meterMap.clear();
  song.track(0).name = std::string(100, 'n');
  // ChanPrefx is written as meta 0x20 with a one-byte channel, 3 here.
  song.track(0).append(MakeChannelEvent(0, 0x13, 0, 0));  // ChanPrefx channel 4
  song.track(0).append(MakeTextEvent(1, EventType::Lyric, "la"));
  // The 0x55 after the first F7 is dropped, so the Sysex is written with length 5.
  const std::uint8_t sysex[] = {0x7E, 0x7F, 0x09, 0x01, 0xF7, 0x55};
  song.track(0).append(MakeSysexEvent(2, sysex));
  // The end of track follows the Sysex at delta 0, at tick 2, because this event leaves nothing.
  song.track(0).append(MakeChannelEvent(3, 0xB0, 31, 1));  // no such controller: not written
  const Bytes track = TrackBodies(EncodeSong(song))[0];
  Bytes expected = {0, 0xFF, 0x02, 3, '(', 'c', ')', 0, 0xFF, 0x03, 80};
  const Bytes name(80, 'n');
  expected.reserve(128);
  expected.insert(expected.end(), name.begin(), name.end());
  expected.insert(expected.end(),
                  {0,    0xFF, 0x20, 0x01, 3,    1,    0xFF, 0x05, 2,    'l',  'a', 1,
                   0xF0, 5,    0x7E, 0x7F, 0x09, 0x01, 0xF7, 0,    0xFF, 0x2F, 0});
  EXPECT_EQ(track, expected);
}

// The name limit is 80 bytes. When a name is valid UTF-8, the cut backs off to the start of the
// character that crosses byte 80. Otherwise exactly 80 bytes stay.
TEST(WriteSong, LongNamesAreCutOnACharacterWhenInUtf8) {
  const std::string a79(79, 'a');
  const struct {
    std::string name;
    std::size_t kept;  // bytes
  } cases[] = {
      {a79 + "\xC3\xA9", 79},                    // a two-byte character across byte 80
      {a79.substr(1) + "\xE2\x82\xAC", 78},      // a three-byte one
      {a79.substr(2) + "\xF0\x9F\x8E\xB5", 77},  // a four-byte one
      {a79 + "a\xC3\xA9", 80},                   // ends on a character anyway
      {a79 + "\xE9\xE9", 80},                    // not UTF-8 (an old code page): 80 bytes
      {a79 + "\xC0\x80", 80},                    // an overlong form is not UTF-8 either
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.name));
    Song song;
    song.track(0).name = c.name;
    EXPECT_EQ(ReadBytes(EncodeSong(song)).song.track(0).name, c.name.substr(0, c.kept));
  }
}

TEST(WriteSong, EveryNoteGetsItsOffBeyondFortyAtOnce) {
  Song song;
  // The notes are on 60 different keys, each held for 1000 ticks, so all 60 sound together at tick
  // 59.
  for (std::uint8_t key = 0; key < 60; ++key)
    song.track(0).append(MakeChannelEvent(key, 0x90, key, 100, 1000));
  const Bytes image = EncodeSong(song);
  int offs = 0;
  const Bytes track = TrackBodies(image)[0];
  // A note off is written as 0x90, key, 0, so a velocity byte of 0 two bytes after 0x90 counts one
  // off.
  for (std::size_t i = 0; i + 2 < track.size(); ++i)
    if (track[i] == 0x90 && track[i + 2] == 0) ++offs;
  EXPECT_EQ(offs, 60);
}

TEST(WriteSong, TempoBytes) {
  Song song;
  song.InsertTempo(0, 120.0);
  song.InsertTempo(10, 133.333);
  // 1234 microseconds per quarter is a very fast tempo. Reading back must return exactly the
  // tempoMap that was put in, not a value rounded off by the bytes.
  song.InsertTempo(20, BpmOfMicroseconds(1234));  // fast: the truncated value would drift
  const Bytes track = TrackBodies(EncodeSong(song))[0];
  // 120 bpm is 500000 microseconds, 0x07A120, and it must appear as a tempo meta event.
  const Bytes expected = {0, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20};
  EXPECT_TRUE(std::search(track.begin(), track.end(), expected.begin(), expected.end()) !=
              track.end());
  ScriptedPrompter prompter;
  const ReadOutcome back = ReadBytes(EncodeSong(song), prompter, {.quiet = true});
  EXPECT_EQ(back.song.tempoMap, song.tempoMap);
}

TEST(WriteSong, LongGapsSurviveTheFourByteDeltaLimit) {
  Song song;
  // This tick is beyond 0x0FFFFFFF, the largest four-byte variable-length delta, yet it must read
  // back unchanged.
  song.track(0).append(MakeChannelEvent(0xF0000000u, 0xC0, 1, 0));
  const ReadOutcome back = ReadBytes(EncodeSong(song), {.quiet = true});
  ASSERT_EQ(back.song.track(0).eventCount(), 1);
  EXPECT_EQ(back.song.track(0)[0].tick, 0xF0000000u);
}

class TemporaryFolder {
 public:
  TemporaryFolder() {
    // The process id and a counter shared by all instances keep each folder distinct, within a run
    // and across processes.
    path_ = std::filesystem::temp_directory_path() /
            ("davuvi-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(path_);
  }
  // Everything the test wrote under the folder is removed with it.
  ~TemporaryFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

TEST(WriteSong, SaveReplacesTheFileWholeOrNotAtAll) {
  TemporaryFolder folder;
  Song song;
  song.track(0).name = "first";
  ScriptedPrompter prompter;
  const auto target = folder.path() / "song.mid";
  // The first save creates the file, and the second one replaces it.
  ASSERT_TRUE(WriteSong(song, target, prompter));
  song.track(0).name = "second";
  ASSERT_TRUE(WriteSong(song, target, prompter));
  EXPECT_EQ(ReadBytes(
                [&] {
                  std::ifstream in(target, std::ios::binary);
                  return Bytes(std::istreambuf_iterator<char>(in), {});
                }(),
                {.quiet = true})
                .song.track(0)
                .name,
            "second");
  // No temporary file stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);

  // A target that cannot be replaced (a folder with content) reports failure; Retry tries again.
  const auto blocked = folder.path() / "blocked.mid";
  // A non-empty directory cannot be replaced by the file.
  std::filesystem::create_directories(blocked / "inside");
  // Retry makes WriteSong try once more, and Cancel ends it with false, so two prompts are
  // recorded.
  prompter.answers = {Answer::Retry, Answer::Cancel};
  EXPECT_FALSE(WriteSong(song, blocked, prompter));
  ASSERT_EQ(prompter.records.size(), 2u);
  EXPECT_EQ(prompter.records[0].caption, "MIDI file save");
  EXPECT_EQ(prompter.records[0].text.substr(0, 32), "Can't open MIDI file for writing");
  // The failed save leaves the blocking directory and its content in place.
  EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
  // The two entries are song.mid and blocked.mid, and no temporary file is among them.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            2);
}

TEST(SongFile, SaveFlowsAndTheSaveQuestion) {
  TemporaryFolder folder;
  Song song;
  song.track(0).append(MakeChannelEvent(0, 0xC0, 1, 0));
  // A modified song makes NewSong ask whether to save first.
  song.songModified = true;
  ScriptedPrompter prompter;
  // Yes with no file name runs Save As; a cancelled Save As asks again.
  prompter.answers = {Answer::Yes, Answer::Yes};
  // The song has no file name, so answering Yes leads to Save As, which takes this path.
  prompter.savePaths = {folder.path() / "new.mid"};
  ASSERT_TRUE(NewSong(song, prompter));
  EXPECT_EQ(prompter.records.size(), 1u);
  EXPECT_EQ(prompter.records[0].text, "Save changes ?");
  EXPECT_TRUE(std::filesystem::exists(folder.path() / "new.mid"));
  // After the save, NewSong leaves an empty, unmodified song with no file name.
  EXPECT_EQ(song.eventCount(), 0u);
  EXPECT_FALSE(song.songModified);
  EXPECT_TRUE(song.fileName.empty());
}

}  // namespace
}  // namespace davuvi::testing
