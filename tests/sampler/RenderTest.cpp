// Rendering to a .wav: whole 64 KB blocks over the range, header lengths written at the end,
// progress texts after each block, Stop ending the file cleanly, the same bytes every run.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sampler/RenderWriter.h"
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
std::shared_ptr<StreamMixInput> SongInput(const StreamTempDir& dir) {
  std::vector<std::int16_t> samples;
  for (int i = 0; i < 44100; ++i) {
    samples.push_back(static_cast<std::int16_t>((i * 37) % 20000 - 10000));
    samples.push_back(static_cast<std::int16_t>((i * 53) % 16000 - 8000));
  }
  auto input = std::make_shared<StreamMixInput>();
  WaveOnStream stream;
  stream.fileName = WriteTestWav(dir / "ramp.wav", 2, samples);
  stream.dataLength = 44100 * 4;
  stream.stretch = 1.37;
  stream.loopStart = 44 + 1000 * 4;
  stream.loopEnd = 44 + 30000 * 4;
  stream.fadeStartPosition = 8 * kOutputBytesPerSecond;
  stream.stopPosition = 9 * kOutputBytesPerSecond;
  input->streams.push_back(stream);
  for (int i = 0; i < 50; ++i) {
    input->queues[0].append(i * 20000, ChannelParamKind::PitchWheel, i * 300 - 8000);
  }
  input->queues[0].append(300000, ChannelParamKind::Pan, 20);
  return input;
}

struct Rendered {
  RenderResult result;
  std::vector<std::uint8_t> bytes;
  WavHeader header;
};

Rendered Render(const RenderJob& job, Progress& progress, std::atomic<bool>* stop = nullptr) {
  FileBlockSource source;
  Rendered rendered;
  rendered.result = RenderToWave(job, source, &progress, stop);
  rendered.bytes = ReadFileBytes(job.output);
  DecodeWavHeader(rendered.bytes, rendered.header);
  return rendered;
}

TEST(RenderTest, RangeIsCoveredByWholeBlocksWithMatchingHeaderLengths) {
  struct Case {
    double startMs, endMs;
  };
  for (const Case& c : std::vector<Case>{{0, 10000}, {2000, 12999}}) {
    StreamTempDir dir;
    RenderJob job{.output = dir / "out.wav", .input = SongInput(dir)};
    job.startClock = OutputClockOfMs(c.startMs);
    job.endClock = RenderEndClockOfMs(c.endMs);
    ASSERT_EQ(job.endClock - job.startClock, 10 * 176400);  // the end's ms truncate to seconds
    Progress progress;
    const Rendered out = Render(job, progress);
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
    EXPECT_EQ(progress.statusTexts.front(), "3 % written of " + job.output.string() +
                                                ".       Click STOP to end at current position.");
    EXPECT_EQ(progress.finalTexts, std::vector<std::string>{"Ready."});
  }
}

TEST(RenderTest, SameInputGivesTheSameBytes) {
  StreamTempDir dir;
  RenderJob job{.output = dir / "first.wav", .input = SongInput(dir)};
  job.endClock = RenderEndClockOfMs(10000);
  Progress progress;
  const Rendered first = Render(job, progress);
  job.output = dir / "second.wav";
  const Rendered second = Render(job, progress);
  ASSERT_TRUE(first.result.ok && second.result.ok);
  EXPECT_TRUE(first.bytes == second.bytes);
  // The stream is really in there: the first block is not silence.
  EXPECT_NE(std::vector<std::uint8_t>(first.bytes.begin() + 44, first.bytes.begin() + 1044),
            std::vector<std::uint8_t>(1000, 0));
}

TEST(RenderTest, StopEndsTheFileAtTheCurrentBlock) {
  StreamTempDir dir;
  RenderJob job{.output = dir / "stopped.wav", .input = SongInput(dir)};
  job.endClock = RenderEndClockOfMs(10000);
  std::atomic<bool> stop{false};
  Progress progress;
  progress.stop = &stop;
  progress.stopAfter = 3;
  const Rendered out = Render(job, progress, &stop);
  ASSERT_TRUE(out.result.ok);
  EXPECT_TRUE(out.result.stoppedByUser);
  EXPECT_EQ(out.bytes.size(), 44u + 3 * 65536);
  EXPECT_EQ(out.header.dataLength, 3u * 65536);
  EXPECT_EQ(out.header.riffLength, 3u * 65536 + 36);
  EXPECT_EQ(progress.finalTexts, std::vector<std::string>{"Ready."});
}

TEST(RenderTest, NothingQueuedOrNoFileToWriteIsRefused) {
  StreamTempDir dir;
  Progress progress;
  FileBlockSource source;
  RenderJob empty{.output = dir / "empty.wav", .input = std::make_shared<StreamMixInput>()};
  const RenderResult nothing = RenderToWave(empty, source, &progress, nullptr);
  EXPECT_FALSE(nothing.ok);
  EXPECT_EQ(nothing.error, kNothingToRenderMessage);
  EXPECT_FALSE(std::filesystem::exists(empty.output));

  RenderJob unwritable{.output = dir / "missing" / "out.wav", .input = SongInput(dir)};
  const RenderResult failed = RenderToWave(unwritable, source, &progress, nullptr);
  EXPECT_FALSE(failed.ok);
  EXPECT_EQ(failed.error, "Can't create wave file " + unwritable.output.string());

  // Writing over a file the render plays would destroy it before it is read.
  RenderJob overwriting{.output = dir / "ramp.wav", .input = SongInput(dir)};
  const auto before = ReadFileBytes(overwriting.output);
  const RenderResult refused = RenderToWave(overwriting, source, &progress, nullptr);
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.error, "Can't create wave file " + overwriting.output.string() +
                               "\n\nThe song plays this file.");
  EXPECT_TRUE(ReadFileBytes(overwriting.output) == before);
}

}  // namespace
}  // namespace davuvi
