// davuvi-cli play through the Virtual Sampler on a real JACK server: a two-note song is played on
// the sampler, the sound of its ports is recorded by a client of the test's own, and the notes are
// found at their frequencies, at their frames (those of MIDI notes sent beside them, on the same
// client's frame clock), and equal to `davuvi-cli render` of the same song.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "JackTestServer.h"
#include "platform/JackAudioBackend.h"
#include "playback/EventOutput.h"
#include "sampler/CAudioThread.h"
#include "sampler/ReadInstrumentGroup.h"
#include "sampler/Sampler.h"
#include "sampler/SamplerEngine.h"
#include "sampler/SamplerTestFiles.h"
#include "sampler/WavFile.h"
#include "support/PlaybackDoubles.h"
#include "support/ScriptedPrompter.h"
#include "support/SmfBuilder.h"

namespace davuvi::testing {
namespace {

using namespace std::chrono_literals;

// Records two audio inputs, every frame at its place on the server's frame clock.
class AudioRecorder {
 public:
  AudioRecorder(const std::string& server, std::size_t frames) : left_(frames), right_(frames) {
    jack_status_t status{};
    client_ =
        jack_client_open("rec", static_cast<jack_options_t>(JackNoStartServer | JackServerName),
                         &status, server.c_str());
    if (client_ == nullptr) return;
    in_[0] = jack_port_register(client_, "in_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    in_[1] = jack_port_register(client_, "in_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(client_, &AudioRecorder::Process, this);
    jack_activate(client_);
  }
  ~AudioRecorder() {
    if (client_ != nullptr) jack_client_close(client_);
  }
  AudioRecorder(const AudioRecorder&) = delete;
  AudioRecorder& operator=(const AudioRecorder&) = delete;

  bool ok() const { return client_ != nullptr && in_[0] != nullptr && in_[1] != nullptr; }
  // Waits until the port exists and connects it to our input side (0 left, 1 right).
  bool connect(const std::string& port, int side, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (jack_port_by_name(client_, port.c_str()) == nullptr) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(2ms);
    }
    return jack_connect(client_, port.c_str(), jack_port_name(in_[side])) == 0;
  }
  // Stops recording; the frames are then the test's.
  void stop() {
    if (client_ != nullptr) jack_deactivate(client_);
  }
  jack_nframes_t firstFrame() const { return first_.load(); }
  // The recording as 16-bit samples, interleaved.
  std::vector<std::int16_t> samples() const {
    std::vector<std::int16_t> out(2 * left_.size());
    for (std::size_t i = 0; i < left_.size(); ++i) {
      out[2 * i] = static_cast<std::int16_t>(std::lround(left_[i] * 32768.0f));
      out[2 * i + 1] = static_cast<std::int16_t>(std::lround(right_[i] * 32768.0f));
    }
    return out;
  }

 private:
  static int Process(jack_nframes_t frames, void* arg) {
    auto* self = static_cast<AudioRecorder*>(arg);
    const jack_nframes_t cycle = jack_last_frame_time(self->client_);
    if (!self->started_) {
      self->started_ = true;
      self->first_.store(cycle);
    }
    const auto* left = static_cast<const float*>(jack_port_get_buffer(self->in_[0], frames));
    const auto* right = static_cast<const float*>(jack_port_get_buffer(self->in_[1], frames));
    for (jack_nframes_t i = 0; i < frames; ++i) {
      const std::size_t at = cycle + i - self->first_.load();
      if (at >= self->left_.size()) break;
      self->left_[at] = left[i];
      self->right_[at] = right[i];
    }
    return 0;
  }

  jack_client_t* client_ = nullptr;
  std::array<jack_port_t*, 2> in_{};
  std::vector<float> left_;
  std::vector<float> right_;
  bool started_ = false;
  std::atomic<jack_nframes_t> first_{0};
};

// The first frame at or after `from` whose left sample is not 0, after at least `quiet` silent
// frames; -1 when there is none.
std::int64_t Onset(const std::vector<std::int16_t>& samples, std::size_t from, int quiet) {
  int silent = from == 0 ? quiet : 0;
  for (std::size_t i = from; i < samples.size() / 2; ++i) {
    if (samples[2 * i] == 0) {
      ++silent;
      continue;
    }
    if (silent >= quiet) return static_cast<std::int64_t>(i);
    silent = 0;
  }
  return -1;
}

// The frequency of the left side over `frames` frames from `first`, by its zero crossings.
double Frequency(const std::vector<std::int16_t>& samples, std::size_t first, std::size_t frames,
                 double rate) {
  int crossings = 0;
  double firstCrossing = -1, lastCrossing = -1;
  for (std::size_t i = first + 1; i < first + frames; ++i) {
    const int a = samples[2 * (i - 1)], b = samples[2 * i];
    if ((a < 0) == (b < 0)) continue;
    const double at = static_cast<double>(i - 1) + static_cast<double>(a) / (a - b);
    if (firstCrossing < 0) firstCrossing = at;
    lastCrossing = at;
    ++crossings;
  }
  return crossings < 2 ? 0.0 : (crossings - 1) / 2.0 / (lastCrossing - firstCrossing) * rate;
}

class JackSamplerAudioTest : public JackServerTest {
 protected:
  void SetUp() override {
    JackServerTest::SetUp();
    if (HasFatalFailure()) return;
    WriteSine(folder_ / "sine.wav", {.hz = 441.0, .frames = 44100});
    WriteText(folder_ / "g.igr", IgrImage({{0, "sine.wav"}}));
    // 120 ticks a quarter at 120 bpm: key 60 (the sample's own key, 441 Hz) at 1 s and key 67
    // (seven semitones up) at 1.5 s on the sampler's channel 1, each 125 ms long; the same notes
    // on channel 2 go to the MIDI port, on the same JACK client.
    TrackBuilder track;
    track.event(240, {0x90, 60, 100}).event(0, {0x91, 60, 100});
    track.event(30, {0x80, 60, 0}).event(0, {0x81, 60, 0});
    track.event(90, {0x90, 67, 100}).event(0, {0x91, 67, 100});
    track.event(30, {0x80, 67, 0}).event(0, {0x81, 67, 0});
    const Bytes image = Smf(1, 120, {track.end()});
    song_ = folder_ / "two.mid";
    std::ofstream(song_, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
  }
  std::vector<std::int16_t> playTwoNotes(const std::string& server, StampClient& stamp, double rate,
                                         std::int64_t& first);
  std::string cli(const std::string& arguments) const {
    return "JACK_DEFAULT_SERVER=" + server_->name() + " " DAVUVI_CLI_PATH +
           std::string(" --settings /nonexistent/davuvi.conf ") + arguments + " 2>&1";
  }

  SamplerFolder folder_;
  std::filesystem::path song_;
};

// The notes of the song played through davuvi-cli on the server whose MIDI messages `stamp`
// records, as the server heard them; empty after a failure.
std::vector<std::int16_t> JackSamplerAudioTest::playTwoNotes(const std::string& server,
                                                             StampClient& stamp, double rate,
                                                             std::int64_t& first) {
  AudioRecorder recorder(server, static_cast<std::size_t>(6 * rate));
  EXPECT_TRUE(recorder.ok());
  if (!recorder.ok()) return {};
  const std::string errors = (folder_ / "play.err").string();
  const pid_t tool =
      SpawnCli(server,
               {"play", song_.string(), "--igr", (folder_ / "g.igr").string(), "--sampler-channels",
                "1", "--api", "jack", "--port", "stamp:in", "--audio", "jack"},
               errors);
  const bool connected = recorder.connect("MIDI Davuvi:sampler_left", 0, 5s) &&
                         recorder.connect("MIDI Davuvi:sampler_right", 1, 1s);
  const int status = WaitForChild(tool);
  recorder.stop();
  std::ifstream errorFile(errors);
  const std::string told{std::istreambuf_iterator<char>(errorFile), {}};
  EXPECT_TRUE(connected);
  EXPECT_EQ(status, 0) << told;
  EXPECT_NE(told.find("Virtual Sampler sound output: jack at " +
                      std::to_string(static_cast<int>(rate)) + " Hz, 256 frames a period"),
            std::string::npos)
      << told;

  const std::vector<std::int16_t> heard = recorder.samples();
  first = Onset(heard, 0, 1);
  EXPECT_GE(first, 0) << "nothing was heard";
  if (first < 0) return {};
  const std::int64_t second = Onset(heard, static_cast<std::size_t>(first), 4410);
  EXPECT_GE(second, 0);
  if (second < 0) return {};
  // A note starts at its song frame, half a second apart on the server's clock whatever its
  // rate; the sine's first frame is 0, so the sound begins one frame later, one frame after the
  // MIDI note sent for the same song time.
  EXPECT_EQ(second - first, static_cast<std::int64_t>(rate / 2));
  std::vector<jack_nframes_t> midi;
  for (const auto& message : stamp.received())
    if (message.bytes.size() == 3 && message.bytes[0] == 0x91 && message.bytes[2] > 0)
      midi.push_back(message.frame);
  EXPECT_EQ(midi.size(), 2u);
  // At another rate the interpolator, which reads two engine frames ahead, shows a note's first
  // frames as a faint ring up to two frames before its place.
  const std::int64_t reach = rate == 44100 ? 0 : 2;
  if (midi.size() == 2) {
    const std::int64_t start = recorder.firstFrame();
    EXPECT_NEAR(start + first, std::int64_t{midi[0]} + 1, reach);
    EXPECT_NEAR(start + second, std::int64_t{midi[1]} + 1, reach);
  }
  const double g5 = 441.0 * std::pow(1.0595, 7);
  const auto window = static_cast<std::size_t>(rate / 10);
  EXPECT_NEAR(Frequency(heard, static_cast<std::size_t>(first) + 500, window, rate), 441.0, 4.41);
  EXPECT_NEAR(Frequency(heard, static_cast<std::size_t>(second) + 500, window, rate), g5, g5 / 100);
  return heard;
}

TEST_F(JackSamplerAudioTest, TwoNotesSoundAtTheirFramesAndPitchesAsTheyRender) {
  std::int64_t first = 0;
  const std::vector<std::int16_t> heard = playTwoNotes(server_->name(), *stamp_, 44100, first);
  ASSERT_FALSE(heard.empty());

  const auto rendered = folder_ / "two.wav";
  ASSERT_EQ(std::system(cli("render " + song_.string() + " " + rendered.string() + " --igr " +
                            (folder_ / "g.igr").string() + " --sampler-channels 1")
                            .c_str()),
            0);
  const WavFileData render = ReadWavFile(rendered);
  ASSERT_EQ(render.error, WavReadError::None);
  const std::int64_t renderFirst = Onset(render.samples, 0, 1);
  EXPECT_EQ(renderFirst, FrameOfMs(1000.0) + 1);
  // From just before the first note to the second one's note-off, within one step of 16 bits.
  int worst = 0;
  std::int64_t firstOff = 0;
  for (std::int64_t k = -100; k < 22050 + 5000; ++k) {
    for (int side = 0; side < 2; ++side) {
      const auto at = static_cast<std::size_t>(2 * (first + k) + side);
      const auto renderAt = static_cast<std::size_t>(2 * (renderFirst + k) + side);
      ASSERT_LT(renderAt, render.samples.size());
      const int difference = std::abs(heard[at] - render.samples[renderAt]);
      if (difference > 1 && worst <= 1) firstOff = k;
      worst = std::max(worst, difference);
    }
  }
  EXPECT_LE(worst, 1) << "first off at frame " << firstOff << " after the first note";
}

TEST_F(JackSamplerAudioTest, AServerAt48kHzKeepsPitchAndTempo) {
  // The engine stays at 44100 Hz; the ports convert, and the notes keep their pitch, their
  // distance in time and their place beside the MIDI notes.
  // libjack names a client's socket after the client alone: the suite's "stamp" on the other
  // server goes first.
  stamp_.reset();
  JackTestServer server(48000);
  std::string error;
  ASSERT_TRUE(server.start(&error)) << error;
  StampClient stamp(server.name());
  ASSERT_TRUE(stamp.ok());
  std::int64_t first = 0;
  EXPECT_FALSE(playTwoNotes(server.name(), stamp, 48000, first).empty());
}

TEST_F(JackSamplerAudioTest, ANoteSentAtOnceSoundsWithinOnePeriod) {
  // In the program itself: its JACK client carries the sampler's ports; notes sent at once (a
  // key of the keyboard window, MIDI Thru) go from SamplerNoteOn to the first frame they sound
  // in, measured on the server's frame clock.
  auto opened = JackClient::open({.clientName = "davuvi-latency", .serverName = server_->name()});
  ASSERT_TRUE(opened.client) << opened.reason;
  std::shared_ptr<JackClient> client = opened.client;
  OutputMonitor monitor;
  VirtualSleeper sleeper;
  EventOutput output(monitor, sleeper);
  output.deviceOpened();
  NoSamplerStatus status;
  Sampler sampler(output, status, EngineSettings{}, VoiceOptions{});
  output.setSampler(&sampler.voices());
  ScriptedPrompter prompter;
  auto group = ReadInstrumentGroup(folder_ / "g.igr", prompter);
  ASSERT_TRUE(group);
  sampler.content().useGroup(std::make_shared<const InstrumentGroup>(std::move(*group)));
  sampler.voices().setRouted(0, true);
  sampler.voices().setSynchronousContent(true);
  sampler.voices().UpdateSamplerContent();
  JackAudioBackend backend([client](std::string*) { return client; });
  CAudioThread audio(sampler.engine(), backend);
  ASSERT_EQ(audio.open(), "");

  constexpr int kNotes = 20;
  AudioRecorder recorder(server_->name(), static_cast<std::size_t>(kNotes) * 8192 + 44100);
  ASSERT_TRUE(recorder.ok());
  ASSERT_TRUE(recorder.connect("davuvi-latency:sampler_left", 0, 1s));
  ASSERT_TRUE(recorder.connect("davuvi-latency:sampler_right", 1, 1s));
  client->settleConnections();
  std::vector<jack_nframes_t> sent;
  for (int note = 0; note < kNotes; ++note) {
    // At a moment that falls anywhere in a period.
    std::this_thread::sleep_for(std::chrono::microseconds(100000 + 263 * note));
    const auto moment = std::chrono::steady_clock::now();
    output.SendEvent(EventType::NoteOn | 0, 60, 100);
    sent.push_back(client->frameAt(moment));
    std::this_thread::sleep_for(30ms);
    output.SendEvent(EventType::NoteOn | 0, 60, 0);
    sampler.voices().SamplerAllSoundsOff(0);
  }
  std::this_thread::sleep_for(100ms);
  recorder.stop();
  audio.close();

  const std::vector<std::int16_t> heard = recorder.samples();
  std::int64_t most = 0, total = 0;
  std::size_t from = 0;
  for (const jack_nframes_t frame : sent) {
    const auto at = static_cast<std::size_t>(frame - recorder.firstFrame());
    const std::int64_t onset = Onset(heard, std::max(from, at), 1);
    ASSERT_GE(onset, 0);
    // The sine's first frame is 0: the note sounds from the frame before.
    const std::int64_t latency = onset - 1 - static_cast<std::int64_t>(at);
    most = std::max(most, latency);
    total += latency;
    from = static_cast<std::size_t>(onset) + 4410;
  }
  std::printf("a note sent at once: %.0f frames on average, %lld at most (period %u)\n",
              static_cast<double>(total) / kNotes, static_cast<long long>(most),
              client->bufferSize());
  // The moment is placed on the frame clock by when the latest cycle's callback began, which a
  // busy or slow (sanitizer) build begins late now and then: on average a note sounds within one
  // period, and none waits for more than the period after its own. The figures themselves are
  // printed above; the benchmark scripts are where they are measured on a quiet machine.
  const auto period = static_cast<std::int64_t>(client->bufferSize());
  EXPECT_LE(total / kNotes, period);
  EXPECT_LE(most, 2 * period + 32);
}

class SilentRenderer final : public AudioRenderer {
 public:
  void renderAudio(std::span<std::int16_t> out, std::int64_t) noexcept override {
    std::fill(out.begin(), out.end(), std::int16_t{0});
  }
};

TEST_F(JackSamplerAudioTest, AWaveWindowsPortsOpenBesideTheSamplersOnTheOneClient) {
  auto opened = JackClient::open({.clientName = "davuvi-two", .serverName = server_->name()});
  ASSERT_TRUE(opened.client) << opened.reason;
  std::shared_ptr<JackClient> client = opened.client;
  const auto source = [client](std::string*) { return client; };
  SilentRenderer silent;
  JackAudioBackend sampler(source);
  JackAudioBackend wave(source, JackAudioBackend::kWavePorts);
  JackAudioBackend again(source);
  ASSERT_EQ(sampler.open(silent), "");
  EXPECT_EQ(wave.open(silent), "");
  // Ports of the same names cannot be had twice on one client.
  EXPECT_EQ(again.open(silent),
            "the JACK server refused the audio ports sampler_left and sampler_right");
  for (const char* port : {"davuvi-two:sampler_left", "davuvi-two:wave_right"})
    EXPECT_NE(jack_port_by_name(client->handle(), port), nullptr) << port;
  wave.close();
  EXPECT_EQ(jack_port_by_name(client->handle(), "davuvi-two:wave_left"), nullptr);
  EXPECT_TRUE(sampler.isOpen());
}

}  // namespace
}  // namespace davuvi::testing
