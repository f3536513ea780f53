// The sampler engine's cost. Mixing: nanoseconds per voice and output frame (stereo out,
// interpolating) for 1, 16 and 150 voices, beside a plain loop that only sums the same number of
// samples into the same bus, measured in the same run; and 64 WaveOn streams read from a file in
// the page cache. Rendering: a three-minute 16-channel General MIDI song through the demo kit,
// the whole way a render goes (player, output path, voices, engine, file), as seconds of song per
// second of work.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "demokit/DemoKit.h"
#include "demokit/GmSong.h"
#include "playback/EventOutput.h"
#include "playback/Player.h"
#include "playback/PlayerClock.h"
#include "sampler/ReadInstrumentGroup.h"
#include "sampler/RenderSampler.h"
#include "sampler/SampleData.h"
#include "sampler/Sampler.h"
#include "sampler/SamplerEngine.h"
#include "sampler/WavFile.h"
#include "song/Song.h"

namespace davuvi {
namespace {

constexpr int kBlockFrames = 256;  // an audio period
constexpr int kSampleFrames = 5 * 44100;

// A temporary folder, removed at exit.
const std::filesystem::path& BenchFolder() {
  struct Folder {
    std::filesystem::path path;
    Folder() {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "davuvi-bench-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) std::abort();
      path = pattern;
    }
    ~Folder() {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
  };
  static const Folder folder;
  return folder.path;
}

std::vector<std::int16_t> Sound(int channels) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(channels) * kSampleFrames);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
  return samples;
}

// Takes every message's default: OK.
class QuietPrompter final : public Prompter {
 public:
  void showMessage(std::string_view, std::string_view, Icon) override {}
  Answer ask(std::string_view, std::string_view, Buttons, Icon) override { return Answer::Ok; }
  std::optional<std::filesystem::path> chooseSavePath(std::string_view) override { return {}; }
};

class NoWait final : public Sleeper {
 public:
  void sleepMs(int) override {}
};

// `voices` voices looping over a 5-second sample at spread pitches and pans.
void BM_MixVoices(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  const int channels = static_cast<int>(state.range(1));
  const auto kind = state.range(2) != 0 ? Interpolation::Cubic : Interpolation::Linear;
  const auto sample =
      SampleData::FromFrames(Sound(channels), channels, SampleLoop{0, kSampleFrames});
  SamplerEngine engine({.headroom = 2, .interpolation = kind});
  for (int v = 0; v < voices; ++v) {
    EngineCommand start = MakeCommand(EngineCommandKind::StartVoice);
    start.slot = static_cast<std::int16_t>(kVoiceSlots - 1 - v);
    start.serial = static_cast<std::uint64_t>(v + 1);
    start.channel = static_cast<std::int8_t>(v % 16);
    start.sample = sample.get();
    start.step = StepOfRatio(std::pow(2.0, (v % 25 - 12) / 12.0) * 1.0013);
    start.level = 100.0f;
    start.panLeft = 1.0f;
    start.panRight = 0.5f + 0.5f * static_cast<float>(v % 3) / 2.0f;
    sample->readers().fetch_add(1);
    engine.post(start);
  }
  std::vector<std::int16_t> out(2 * kBlockFrames);
  for (auto _ : state) {
    engine.render(out);
    benchmark::DoNotOptimize(out.data());
  }
  if (engine.playingVoices() != voices) state.SkipWithError("a voice ended early");
  const double voiceFrames = static_cast<double>(state.iterations()) * kBlockFrames * voices;
  state.counters["ns_per_voice_frame"] =
      benchmark::Counter(voiceFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  engine.reset();
}
BENCHMARK(BM_MixVoices)
    ->ArgNames({"voices", "channels", "cubic"})
    ->ArgsProduct({{1, 16, 150}, {1, 2}, {1}})
    ->Args({150, 1, 0})
    ->Unit(benchmark::kMicrosecond);

// The floor: the same number of samples, read at a fixed step and added into the bus with a gain,
// no interpolation, no loop seam, no ramps.
void BM_SumReference(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  const std::vector<std::int16_t> sound = Sound(1);
  std::vector<float> bus(2 * kBlockFrames);
  std::vector<std::int16_t> out(2 * kBlockFrames);
  std::size_t at = 0;
  for (auto _ : state) {
    std::fill(bus.begin(), bus.end(), 0.0f);
    for (int v = 0; v < voices; ++v) {
      const std::size_t offset =
          (at + static_cast<std::size_t>(v) * 6151) % (kSampleFrames - kBlockFrames);
      const float left = 0.25f, right = 0.125f;
      for (int frame = 0; frame < kBlockFrames; ++frame) {
        const float value = sound[offset + static_cast<std::size_t>(frame)];
        bus[2 * static_cast<std::size_t>(frame)] += value * left;
        bus[2 * static_cast<std::size_t>(frame) + 1] += value * right;
      }
    }
    for (std::size_t i = 0; i < bus.size(); ++i)
      out[i] = static_cast<std::int16_t>(std::lround(std::clamp(bus[i], -32768.0f, 32767.0f)));
    at += kBlockFrames;
    benchmark::DoNotOptimize(out.data());
  }
  const double voiceFrames = static_cast<double>(state.iterations()) * kBlockFrames * voices;
  state.counters["ns_per_voice_frame"] =
      benchmark::Counter(voiceFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SumReference)
    ->ArgName("voices")
    ->Arg(1)
    ->Arg(16)
    ->Arg(150)
    ->Unit(benchmark::kMicrosecond);

// 64 stereo WaveOn streams looping over a file, as a live run reads them (here from the page
// cache, through the file source).
void BM_MixStreams(benchmark::State& state) {
  const std::filesystem::path file = BenchFolder() / "stream.wav";
  if (!std::filesystem::exists(file) && !WriteWavFile(file, 2, Sound(2)).ok())
    state.SkipWithError("cannot write the stream file");
  auto streams = std::make_shared<WaveOnList>();
  for (int i = 0; i < 64; ++i) {
    WaveOnStream stream;
    stream.fileName = file.string();
    stream.dataLength = 4 * kSampleFrames;
    stream.loopStart = 44;
    stream.loopEnd = 44 + 4 * kSampleFrames;
    stream.stretch = 0.9 + 0.2 * i / 64.0;
    stream.midiChannel = i % 16;
    stream.initialPosition = 4.0 * (i * 6151 % kSampleFrames);
    stream.fadeStartPosition = stream.stopPosition = 1 << 30;
    streams->push_back(stream);
  }
  FileBlockSource source;
  StreamRun run{.streams = streams, .source = &source, .mutes = nullptr};
  SamplerEngine engine({.headroom = 2, .interpolation = Interpolation::Cubic});
  EngineCommand begin = MakeCommand(EngineCommandKind::BeginStreams);
  begin.run = &run;
  engine.post(begin);
  std::vector<std::int16_t> out(2 * kBlockFrames);
  for (auto _ : state) {
    engine.render(out);
    benchmark::DoNotOptimize(out.data());
  }
  if (engine.playingStreams() != 64) state.SkipWithError("a stream ended early");
  const double streamFrames = static_cast<double>(state.iterations()) * kBlockFrames * 64;
  state.counters["ns_per_stream_frame"] =
      benchmark::Counter(streamFrames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  engine.reset();
}
BENCHMARK(BM_MixStreams)->Unit(benchmark::kMicrosecond);

// The whole render of a three-minute GM song with every channel routed to the demo kit.
void BM_RenderGmSong(benchmark::State& state) {
  const std::filesystem::path kit = BenchFolder() / "kit";
  if (!std::filesystem::exists(kit / "demo.igr") && !demokit::WriteDemoKit(kit).ok)
    state.SkipWithError("no demo kit");
  constexpr int kSeconds = 180;
  Song song;
  demokit::BuildGmSong(song, kSeconds);
  std::uint32_t endTick = 0;
  for (const Track& track : song.tracks)
    for (const Event& event : track.events()) endTick = std::max(endTick, event.tick + 480);
  QuietPrompter prompter;
  const auto group = ReadInstrumentGroup(kit / "demo.igr", prompter);
  if (!group) state.SkipWithError("the demo kit's group does not read");
  for (auto _ : state) {
    OutputMonitor monitor;
    NoWait noWait;
    EventOutput output(monitor, noWait);
    output.deviceOpened();
    NoSamplerStatus status;
    Settings settings;
    Sampler sampler(output, status, settings);
    sampler.content().useGroup(std::make_shared<const InstrumentGroup>(*group));
    output.setSampler(&sampler.voices());
    RenderSetup setup;
    setup.routed.fill(true);
    setup.output = BenchFolder() / "gm.wav";
    setup.endTick = endTick;
    RenderSampler render(song, sampler, setup);
    Player player(song, output, nullptr, &render);
    VirtualPlayerClock clock;
    player.runHere({.kind = RunKind::Render, .startTick = 0, .endTick = endTick},
                   PlayerSettingsFrom(settings), clock);
    if (!render.result().ok) state.SkipWithError(render.result().error.c_str());
  }
  state.counters["song_seconds_per_second"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kSeconds, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderGmSong)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace davuvi
