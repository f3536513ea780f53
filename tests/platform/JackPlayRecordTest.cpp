// davuvi-cli play and record through a real JACK server: notes leave at their exact frames, and
// notes played into our input end up in the saved song.

#include <gtest/gtest.h>

#include <fcntl.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "JackTestServer.h"
#include "support/SongTestUtil.h"

namespace davuvi::testing {
namespace {

using namespace std::chrono_literals;

class JackPlayRecordTest : public JackServerTest {
 protected:
  void SetUp() override {
    JackServerTest::SetUp();
    if (HasFatalFailure()) return;
    folder_ =
        std::filesystem::temp_directory_path() / ("davuvi-jackplay-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::filesystem::path writeSong(const Bytes& image) {
    const auto path = folder_ / "song.mid";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    return path;
  }
  std::string cli(const std::string& arguments) const {
    return "JACK_DEFAULT_SERVER=" + server_->name() + " " DAVUVI_CLI_PATH +
           std::string(" --settings /nonexistent/davuvi.conf ") + arguments + " 2>&1";
  }
  // The tool started with the test's server, its output thrown away; gives its process id.
  pid_t spawn(const std::vector<std::string>& arguments) const {
    return SpawnCli(server_->name(), arguments);
  }
  static int WaitFor(pid_t child) { return WaitForChild(child); }
  static int Run(const std::string& command) {
    std::FILE* pipe = ::popen(command.c_str(), "r");
    char buffer[256];
    while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    }
    return pipe == nullptr ? -1 : ::pclose(pipe);
  }

  std::filesystem::path folder_;
};

TEST_F(JackPlayRecordTest, PlayedNotesLeaveAtTheirExactFrames) {
  // Ten notes 24 ticks apart at 120 bpm and 120 ticks a quarter: 100 ms, 4410 frames. The first
  // sounds at once: the tool waits for its port's connection before it plays.
  TrackBuilder notes;
  for (int i = 0; i < 10; ++i)
    notes.event(i == 0 ? 0 : 12, {0x90, std::uint8_t(60 + i), 100})
        .event(12, {0x80, std::uint8_t(60 + i), 0});
  const auto song = writeSong(Smf(1, 120, {notes.end()}));
  ASSERT_EQ(Run(cli("play " + song.string() + " --api jack --port stamp:in")), 0);
  std::vector<jack_nframes_t> onsets;
  std::string arrived;
  for (const auto& message : stamp_->received()) {
    arrived += " " + std::to_string(message.frame) + ":" + std::to_string(message.bytes[0]) + "/" +
               std::to_string(message.bytes.size() > 1 ? message.bytes[1] : 0);
    if (message.bytes.size() == 3 && (message.bytes[0] & 0xF0) == 0x90 && message.bytes[2] > 0)
      onsets.push_back(message.frame);
  }
  // One note may go with a cycle the server gives up when the machine is too busy for it.
  ASSERT_GE(onsets.size(), 9u) << arrived;
  // Steps of exactly 4410 frames. A port that sent in whole cycles, as RtMidi's does, could never
  // give one (4410 is no multiple of 256). A sending thread that a busy machine stalls for longer
  // than the port's two cycles of lead makes a note late, so a few steps may be off.
  std::string steps;
  int exact = 0;
  for (std::size_t i = 1; i < onsets.size(); ++i) {
    steps += " " + std::to_string(onsets[i] - onsets[i - 1]);
    if (onsets[i] - onsets[i - 1] == 4410u) ++exact;
  }
  EXPECT_GE(exact, 6) << "steps:" << steps;
}

TEST_F(JackPlayRecordTest, NotesHeldAtTheEndOfARunEndAtTheDevice) {
  // A chord held past the played measure: its note-offs are the last messages of each run, sent
  // as the run ends and just before the tool closes its port.
  TrackBuilder chord;
  for (const std::uint8_t key : {60, 64, 67}) chord.event(0, {0x90, key, 100});
  for (const std::uint8_t key : {60, 64, 67}) chord.event(key == 60 ? 960 : 0, {0x80, key, 0});
  const auto song = writeSong(Smf(1, 120, {chord.end()}));
  struct Case {
    const char* range;
    int passes;
  };
  for (const Case& c : {Case{"--to 1", 1}, Case{"--to 1 --loop 2", 2}}) {
    SCOPED_TRACE(c.range);
    stamp_->clear();
    ASSERT_EQ(Run(cli("play " + song.string() + " --api jack --port stamp:in " + c.range)), 0);
    stamp_->waitFor(static_cast<std::size_t>(6 * c.passes), 500ms);
    std::map<int, int> sounding;
    int onsets = 0;
    for (const auto& message : stamp_->received()) {
      if (message.bytes.size() != 3 || (message.bytes[0] & 0xE0) != 0x80) continue;
      const bool on = (message.bytes[0] & 0xF0) == 0x90 && message.bytes[2] > 0;
      sounding[message.bytes[1]] += on ? 1 : -1;
      onsets += on;
    }
    EXPECT_EQ(onsets, 3 * c.passes);
    for (const auto& [key, count] : sounding) EXPECT_EQ(count, 0) << "key " << key;
  }
}

TEST_F(JackPlayRecordTest, RecordPlaysThroughItsOutputAsPlayDoes) {
  // A GS song (its reverb send is a GS controller) with a chord held past the recorded measure,
  // recorded with the device's power-on mode set to GS: the device is left in the mode it has,
  // as play leaves it, so no GS reset goes out; and the chord ends when the recording does.
  TrackBuilder track;
  track.event(0, {0xB0, 91, 60});
  for (const std::uint8_t key : {60, 64, 67}) track.event(0, {0x90, key, 100});
  for (const std::uint8_t key : {60, 64, 67}) track.event(key == 60 ? 1920 : 0, {0x80, key, 0});
  const auto song = writeSong(Smf(1, 120, {track.end()}));
  const auto out = folder_ / "take.mid";
  ASSERT_EQ(
      Run(cli("--set Metronom/jn=n --set Hardware/poweronmode=1 record " + song.string() + " " +
              out.string() + " --api jack --port stamp:out --out-port stamp:in --measures 1")),
      0);
  stamp_->waitFor(8, 500ms);
  std::map<int, int> sounding;
  std::string sysex;
  for (const auto& message : stamp_->received()) {
    if (message.bytes[0] == 0xF0) sysex += " " + std::to_string(message.bytes.size()) + " bytes";
    // Channel 1 only: the count-in clicks on channel 10 end by themselves.
    if (message.bytes.size() != 3 || (message.bytes[0] & 0xEF) != 0x80) continue;
    sounding[message.bytes[1]] += message.bytes[0] == 0x90 && message.bytes[2] > 0 ? 1 : -1;
  }
  EXPECT_EQ(sysex, "");
  EXPECT_EQ(sounding.size(), 3u);
  for (const auto& [key, count] : sounding) EXPECT_EQ(count, 0) << "key " << key;
}

TEST_F(JackPlayRecordTest, ASignalEndsATakeAsStopDoes) {
  // A chord held through the eight measures the take would last: Ctrl-C during the take ends
  // the chord at the device, and what was recorded is saved.
  TrackBuilder chord;
  for (const std::uint8_t key : {60, 64, 67}) chord.event(0, {0x90, key, 100});
  for (const std::uint8_t key : {60, 64, 67}) chord.event(key == 60 ? 3840 : 0, {0x80, key, 0});
  const auto song = writeSong(Smf(1, 120, {chord.end()}));
  const auto out = folder_ / "take.mid";
  const pid_t tool =
      spawn({"--set", "Metronom/jn=n", "record", song.string(), out.string(), "--api", "jack",
             "--port", "stamp:out", "--out-port", "stamp:in", "--measures", "8"});
  ASSERT_GT(tool, 0);
  const auto chordOn = [&] {
    int on = 0;
    for (const auto& message : stamp_->received())
      on += message.bytes.size() == 3 && message.bytes[0] == 0x90 && message.bytes[2] > 0;
    return on;
  };
  // The chord sounds once the count-in is over.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (chordOn() < 3 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  ASSERT_EQ(chordOn(), 3);
  ::kill(tool, SIGINT);
  EXPECT_EQ(WaitFor(tool), 128 + SIGINT);
  stamp_->waitFor(6, 500ms);
  std::map<int, int> sounding;
  for (const auto& message : stamp_->received())
    if (message.bytes.size() == 3 && (message.bytes[0] & 0xEF) == 0x80)
      sounding[message.bytes[1]] += message.bytes[0] == 0x90 && message.bytes[2] > 0 ? 1 : -1;
  for (const auto& [key, count] : sounding) EXPECT_EQ(count, 0) << "key " << key;
  EXPECT_TRUE(std::filesystem::exists(out));
}

TEST_F(JackPlayRecordTest, RecordsNotesFromAJackSource) {
  // One empty measure to play: 4/4 at 120 bpm is 2 s of count-in, then 2 s of recording.
  const auto song = writeSong(Smf(1, 120, {TrackBuilder().end(480)}));
  const auto out = folder_ / "take.mid";
  std::FILE* pipe = ::popen(cli("--set Metronom/jn=n record " + song.string() + " " + out.string() +
                                " --api jack --port stamp:out --measures 1 --track 2")
                                .c_str(),
                            "r");
  ASSERT_NE(pipe, nullptr);
  // The tool connects its input to our "out" itself, then counts in for 2 s. Two notes are played
  // 800 ms into the recorded measure, counted from that connection, so a slow start of the run
  // (a sanitizer build) still leaves them inside it.
  ASSERT_TRUE(stamp_->waitForOutputConnection(10s));
  std::this_thread::sleep_for(2800ms);
  stamp_->sendNextCycle({{0x90, 64, 90}});
  std::this_thread::sleep_for(200ms);
  stamp_->sendNextCycle({{0x80, 64, 0}, {0x90, 67, 80}});
  std::this_thread::sleep_for(200ms);
  stamp_->sendNextCycle({{0x90, 67, 0}});
  char buffer[256];
  std::string output;
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  ASSERT_EQ(::pclose(pipe), 0) << output;

  std::ifstream in(out, std::ios::binary);
  const Bytes image((std::istreambuf_iterator<char>(in)), {});
  const ReadOutcome read = ReadBytes(image, {.quiet = true});
  ASSERT_TRUE(read.result.ok);
  const Track& take = read.song.track(1);
  ASSERT_EQ(take.eventCount(), 2) << output;
  EXPECT_EQ(take[0].data1, 64);
  EXPECT_EQ(take[1].data1, 67);
  // About 200 ms apart (48 ticks at 120 bpm), each about 200 ms long.
  EXPECT_NEAR(static_cast<double>(take[1].tick - take[0].tick), 48, 12);
  EXPECT_NEAR(static_cast<double>(take[0].length), 48, 12);
  // Within the recorded measure, counted from its start tick, not from the count-in's (which would
  // put it past tick 480): 800 ms after the connection is about 192 ticks.
  EXPECT_GT(take[0].tick, 0);
  EXPECT_LT(take[0].tick, 400);
}

}  // namespace
}  // namespace davuvi::testing
