// Rendering to a .wav: whole 64 KB blocks over the range, header lengths written at the end,
// progress texts after each block, Stop ending the file cleanly, the same bytes every run.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sampler/RenderWriter.h"
#include "sampler/SamplerEngine.h"
#include "sampler/WavFormat.h"
#include "support/StreamTestFiles.h"

namespace davuvi {
namespace {

using test::ReadFileBytes;
using test::StreamTempDir;
using test::WriteTestWav;

struct Progress final : RenderListener {
  std::vector<int> percents;
  std::vector<std::string> samplerTexts, statusTexts, finalTexts;
  std::atomic<bool>* stop = nullptr;
  std::size_t stopAfter = 0;

  void renderProgress(int percent, std::string_view samplerText,
                      std::string_view statusText) override {
    percents.push_back(percent);
    samplerTexts.emplace_back(samplerText);
    statusTexts.emplace_back(statusText);
    if (stop != nullptr && percents.size() == stopAfter) *stop = true;
  }
  void renderStatus(std::string_view text) override { finalTexts.emplace_back(text); }
};

// One second of a stereo ramp, played from the start with a pitch-wheel sweep and a pan change,
// interpolated, so that every part of the mixer shows in the bytes.
struct SongInput {
  std::shared_ptr<WaveOnList> streams = std::make_shared<WaveOnList>();
  std::vector<EngineCommand> changes;
  FileBlockSource source;
  StreamRun run;

  explicit SongInput(const StreamTempDir& dir) {
    std::vector<std::int16_t> samples;
    for (int i = 0; i < 44100; ++i) {
      samples.push_back(static_cast<std::int16_t>((i * 37) % 20000 - 10000));
      samples.push_back(static_cast<std::int16_t>((i * 53) % 16000 - 8000));
    }
    WaveOnStream stream;
    stream.fileName = WriteTestWav(dir / "ramp.wav", 2, samples);
    stream.dataLength = 44100 * 4;
    stream.stretch = 1.37;
    stream.loopStart = 44 + 1000 * 4;
    stream.loopEnd = 44 + 30000 * 4;
    stream.fadeStartPosition = 8 * kOutputBytesPerSecond;
    stream.stopPosition = 9 * kOutputBytesPerSecond;
    streams->push_back(stream);
    ChannelParams params;
    for (int i = 0; i < 50; ++i) {
      params.pitchWheel = i * 300 - 8000;
      if (i == 15) params.pan = 20;
      EngineCommand change = MakeCommand(EngineCommandKind::ChannelValues);
      change.frame = i * 5000;
      change.channel = 0;
      change.params = params;
      changes.push_back(change);
    }
    run = {.streams = streams, .source = &source};
  }
};

struct Rendered {
  RenderResult result;
  std::vector<std::uint8_t> bytes;
  WavHeader header;
};

// Renders the input from the start frame to the end clock as a render run does: the engine is
// asked for the frames up to each moment the song reaches, here every 1000 frames.
Rendered Render(const std::filesystem::path& output, std::int64_t startFrame, std::int64_t endClock,
                Progress& progress, std::atomic<bool>* stop = nullptr) {
  StreamTempDir dir;
  SongInput input(dir);
  SamplerEngine engine({.headroom = 0, .interpolation = Interpolation::Cubic});
  RenderFile file(engine, &progress);
  Rendered rendered;
  if (!file.begin(output, startFrame, endClock)) {
    rendered.result = file.result();
    return rendered;
  }
  EngineCommand begin = MakeCommand(EngineCommandKind::BeginStreams);
  begin.run = &input.run;
  engine.post(begin);
  for (const EngineCommand& change : input.changes) engine.post(change);
  for (std::int64_t frame = startFrame; !(stop != nullptr && *stop); frame += 1000)
    if (!file.advanceTo(frame)) break;
  file.finish(!(stop != nullptr && *stop));
  rendered.result = file.result();
  rendered.bytes = ReadFileBytes(output);
  DecodeWavHeader(rendered.bytes, rendered.header);
  return rendered;
}

TEST(RenderTest, RangeIsCoveredByWholeBlocksWithMatchingHeaderLengths) {
  struct Case {
    double startMs, endMs;
  };
  for (const Case& c : std::vector<Case>{{0, 10000}, {2000, 12999}}) {
    StreamTempDir dir;
    const std::filesystem::path output = dir / "out.wav";
    const std::int64_t startFrame = FrameOfMs(c.startMs);
    const std::int64_t endClock = RenderEndClockOfMs(c.endMs);
    ASSERT_EQ(endClock - startFrame * 4, 10 * 176400);  // the end's ms truncate to seconds
    Progress progress;
    const Rendered out = Render(output, startFrame, endClock, progress);
    ASSERT_TRUE(out.result.ok) << out.result.error;

    const std::size_t data = out.bytes.size() - 44;
    EXPECT_EQ(data % 65536, 0u);
    EXPECT_GE(data, 10u * 176400);
    EXPECT_LT(data - 65536, 10u * 176400);  // the last block is the first to pass the end
    EXPECT_EQ(out.result.dataLength, data);
    EXPECT_EQ(out.header.dataLength, data);
    EXPECT_EQ(out.header.riffLength, data + 36);
    EXPECT_EQ(out.header.channels, 2);
    EXPECT_EQ(out.header.samplesPerSecond, 44100u);

    ASSERT_EQ(progress.percents.size(), data / 65536);
    EXPECT_EQ(progress.percents.front(), 3);  // 65536 of 1764000 bytes
    EXPECT_EQ(progress.percents.back(), 100);
    EXPECT_EQ(progress.samplerTexts.front(), "3 % written");
    EXPECT_EQ(progress.statusTexts.front(), "3 % written of " + output.string() +
                                                ".       Click STOP to end at current position.");
    EXPECT_EQ(progress.finalTexts, std::vector<std::string>{"Ready."});
  }
}

TEST(RenderTest, SameInputGivesTheSameBytes) {
  StreamTempDir dir;
  Progress progress;
  const Rendered first = Render(dir / "first.wav", 0, RenderEndClockOfMs(10000), progress);
  const Rendered second = Render(dir / "second.wav", 0, RenderEndClockOfMs(10000), progress);
  ASSERT_TRUE(first.result.ok && second.result.ok);
  EXPECT_TRUE(first.bytes == second.bytes);
  // The stream is really in there: the first block is not silence.
  EXPECT_NE(std::vector<std::uint8_t>(first.bytes.begin() + 44, first.bytes.begin() + 1044),
            std::vector<std::uint8_t>(1000, 0));
}

TEST(RenderTest, StopEndsTheFileAtTheCurrentBlock) {
  StreamTempDir dir;
  std::atomic<bool> stop{false};
  Progress progress;
  progress.stop = &stop;
  progress.stopAfter = 3;
  const Rendered out = Render(dir / "stopped.wav", 0, RenderEndClockOfMs(10000), progress, &stop);
  ASSERT_TRUE(out.result.ok);
  EXPECT_TRUE(out.result.stoppedByUser);
  EXPECT_EQ(out.bytes.size(), 44u + 3 * 65536);
  EXPECT_EQ(out.header.dataLength, 3u * 65536);
  EXPECT_EQ(out.header.riffLength, 3u * 65536 + 36);
  EXPECT_EQ(progress.finalTexts, std::vector<std::string>{"Ready."});
}

TEST(RenderTest, AFileThatCannotBeCreatedIsReported) {
  StreamTempDir dir;
  Progress progress;
  const std::filesystem::path output = dir / "missing" / "out.wav";
  const Rendered failed = Render(output, 0, RenderEndClockOfMs(1000), progress);
  EXPECT_FALSE(failed.result.ok);
  EXPECT_EQ(failed.result.error, "Can't create wave file " + output.string());
}

}  // namespace
}  // namespace davuvi
