// The stream mixer on one render block of 16384 frames (371.5 ms of sound) with 1, 16 and 64
// playing stereo streams, with and without interpolation, read from a file in the page cache.
// "realtime" is seconds of sound mixed per second of CPU time: a half-buffer must be mixed in
// less time than it plays, so it must stay well above 1. The reference sums the same number of
// streams from memory without gains, pan or file reads: the floor the mixer is compared against.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sampler/StreamMixer.h"
#include "sampler/WavFormat.h"

namespace davuvi {
namespace {

constexpr int kFileFrames = 10 * 44100;
constexpr double kBlockSeconds = static_cast<double>(kRenderBlockFrames) / kSampleRate;

std::vector<std::int16_t> TestSound() {
  std::vector<std::int16_t> samples(2 * kFileFrames);
  for (int i = 0; i < kFileFrames; ++i) {
    samples[2 * i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
    samples[2 * i + 1] = static_cast<std::int16_t>((i * 53) % 16000 - 8000);
  }
  return samples;
}

// A ten-second stereo .wav in a folder of its own, removed at exit.
const std::string& SoundFile() {
  struct File {
    std::filesystem::path dir;
    std::string path;
    File() {
      std::string pattern =
          (std::filesystem::temp_directory_path() / "davuvi-bench-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) std::abort();
      dir = pattern;
      path = (dir / "sound.wav").string();
      const std::vector<std::int16_t> samples = TestSound();
      const auto header = EncodeWavHeader(MakeWavHeader(2, 4 * kFileFrames));
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(header.data()), header.size());
      out.write(reinterpret_cast<const char*>(samples.data()),
                static_cast<std::streamsize>(samples.size() * 2));
    }
    ~File() {
      std::error_code ec;
      std::filesystem::remove(path, ec);
      std::filesystem::remove(dir, ec);
    }
  };
  static const File file;
  return file.path;
}

// `streams` streams looping over the whole file at slightly different speeds, spread over the
// 16 channels with their pans, so that no two read the same block at the same time.
std::shared_ptr<StreamMixInput> Streams(int streams) {
  auto input = std::make_shared<StreamMixInput>();
  for (int i = 0; i < streams; ++i) {
    WaveOnStream stream;
    stream.fileName = SoundFile();
    stream.dataLength = 4 * kFileFrames;
    stream.loopStart = 44;
    stream.loopEnd = 44 + 4 * kFileFrames;
    stream.stretch = 0.9 + 0.2 * i / 64.0;
    stream.midiChannel = i % 16;
    stream.initialPosition = 4.0 * (i * 6151 % kFileFrames);
    stream.fadeStartPosition = stream.stopPosition = 1 << 30;
    input->streams.push_back(stream);
  }
  for (int c = 0; c < 16; ++c) input->startValues[c].pan = c * 8;
  return input;
}

void SetRealtime(benchmark::State& state) {
  state.counters["realtime"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kBlockSeconds, benchmark::Counter::kIsRate);
}

void BM_MixRenderBlock(benchmark::State& state) {
  const auto input = Streams(static_cast<int>(state.range(0)));
  FileBlockSource source;
  StreamMixer mixer(input, source, {.headroom = 2, .interpolate = state.range(1) != 0}, 0);
  std::vector<std::int16_t> block(2 * kRenderBlockFrames);
  for (auto _ : state) {
    mixer.mix(block);
    benchmark::DoNotOptimize(block.data());
  }
  if (mixer.activeStreams() != state.range(0)) state.SkipWithError("a stream ended early");
  SetRealtime(state);
}
BENCHMARK(BM_MixRenderBlock)
    ->ArgNames({"streams", "interpolate"})
    ->ArgsProduct({{1, 16, 64}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

void BM_SumReference(benchmark::State& state) {
  const int streams = static_cast<int>(state.range(0));
  const std::vector<std::int16_t> sound = TestSound();
  std::vector<std::int16_t> block(2 * kRenderBlockFrames);
  std::size_t at = 0;
  for (auto _ : state) {
    for (std::size_t frame = 0; frame < kRenderBlockFrames; ++frame) {
      int left = 0;
      int right = 0;
      for (int s = 0; s < streams; ++s) {
        const std::size_t i = (at + frame + static_cast<std::size_t>(s) * 6151) % kFileFrames;
        left += sound[2 * i];
        right += sound[2 * i + 1];
      }
      block[2 * frame] = static_cast<std::int16_t>(left >> 6);
      block[2 * frame + 1] = static_cast<std::int16_t>(right >> 6);
    }
    at += kRenderBlockFrames;
    benchmark::DoNotOptimize(block.data());
  }
  SetRealtime(state);
}
BENCHMARK(BM_SumReference)
    ->ArgName("streams")
    ->Arg(1)
    ->Arg(16)
    ->Arg(64)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace davuvi
