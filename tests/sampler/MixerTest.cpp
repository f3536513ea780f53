// The stream mixer: gains, pan, loops and ends, headroom, the 64 slots, the pitch wheel, the
// parameter queues and the interpolating block expansion; and the attenuation table that voices
// share with it.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "sampler/StreamMixer.h"
#include "sampler/StreamReadAhead.h"
#include "sampler/VolumeToAttenuation.h"
#include "support/StreamTestFiles.h"

namespace davuvi {
namespace {

using test::StreamTempDir;
using test::WriteTestWav;

constexpr std::int32_t kFrame = 4;  // output bytes per frame
constexpr std::int32_t kFar = 1 << 30;

TEST(VolumeToAttenuationTest, TableClampsLevelsAndPans) {
  struct Case {
    int level;
    int attenuation;
  };
  for (const Case& c : std::vector<Case>{{-5, -3525},
                                         {0, -3525},
                                         {1, -3525},
                                         {2, -3200},
                                         {12, -2000},
                                         {13, -1830},
                                         {64, -800},
                                         {65, -660},
                                         {120, -60},
                                         {121, 0},
                                         {127, 0},
                                         {300, 0}}) {
    EXPECT_EQ(VolumeToAttenuation(c.level), c.attenuation) << "level " << c.level;
  }
  EXPECT_EQ(LevelToAttenuation(64.9), -800);
  EXPECT_EQ(LevelToAttenuation(-3.5), -3525);
  EXPECT_EQ(LevelToAttenuation(1000.0), 0);

  // Pan 0 attenuates the right side fully, 127 the left side; 32 is level 63, 96 level 61.
  for (const Case& c : std::vector<Case>{
           {0, -3525}, {32, -800}, {64, 0}, {96, 800}, {127, 3525}, {-9, -3525}, {200, 3525}}) {
    EXPECT_EQ(PanToBufferPan(c.level), c.attenuation) << "pan " << c.level;
  }

  EXPECT_DOUBLE_EQ(AttenuationToGain(0), 1.0);
  EXPECT_NEAR(AttenuationToGain(-2000), 0.1, 1e-12);
  EXPECT_EQ(AttenuationToGain(kSilentAttenuation), 0.0);
  const StereoGain leftOnly = BufferPanToGains(-600);
  EXPECT_EQ(leftOnly.left, 1.0);
  EXPECT_NEAR(leftOnly.right, 0.501187, 1e-6);
  EXPECT_NEAR(BufferPanToGains(600).left, 0.501187, 1e-6);
}

// A stream of a whole file that starts at frame `startFrame` and plays until stopped.
WaveOnStream Stream(const std::string& file, int channels, std::size_t samples,
                    std::int32_t startFrame = 0) {
  WaveOnStream stream;
  stream.fileName = file;
  stream.channels = channels;
  stream.dataLength = static_cast<std::int32_t>(samples * 2);
  stream.startPosition = stream.startPositionCopy = startFrame * kFrame;
  stream.fadeStartPosition = stream.stopPosition = kFar;
  return stream;
}

struct Rig {
  StreamTempDir dir;
  std::shared_ptr<StreamMixInput> input = std::make_shared<StreamMixInput>();
  FileBlockSource source;
  MixerSettings settings{.headroom = 0, .interpolate = false};

  Rig() {
    for (ChannelParams& params : input->startValues) params.mainVolume = 127;
  }

  std::string wav(const std::string& name, int channels, const std::vector<std::int16_t>& samples) {
    return WriteTestWav(dir / name, channels, samples);
  }
  WaveOnStream& add(const WaveOnStream& stream) { return input->streams.emplace_back(stream); }

  // Mixes `frames` frames from clock 0 in calls of `chunk` frames.
  std::vector<std::int16_t> mix(std::size_t frames, StreamMixer& mixer, std::size_t chunk = 0) {
    std::vector<std::int16_t> out(2 * frames);
    if (chunk == 0) chunk = frames;
    for (std::size_t done = 0; done < frames; done += chunk) {
      mixer.mix(std::span(out).subspan(2 * done, 2 * std::min(chunk, frames - done)));
    }
    return out;
  }
  std::vector<std::int16_t> mix(std::size_t frames, std::size_t chunk = 0) {
    StreamMixer mixer(input, source, settings, 0);
    return mix(frames, mixer, chunk);
  }
};

std::vector<std::int16_t> Constant(std::size_t frames, std::int16_t left, std::int16_t right) {
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i < frames; ++i) samples.insert(samples.end(), {left, right});
  return samples;
}

TEST(StreamMixerTest, GainsPanBalanceAndMute) {
  struct Case {
    const char* name;
    int pan, balance, volume, expression, gainLeft;
    bool mono, muted;
    int left, right;
  };
  const std::vector<Case> cases{
      {"centre", 64, 64, 127, 127, 127, false, false, 6400, -3200},
      {"pan 0 silences the right", 0, 64, 127, 127, 127, false, false, 6400, 0},
      {"pan 127 leaves 1/64 left", 127, 64, 127, 127, 127, false, false, 100, -3200},
      {"pan 32 halves the right", 32, 64, 127, 127, 127, false, false, 6400, -1600},
      {"balance after pan", 32, 96, 127, 127, 127, false, false, 3200, -1600},
      {"volume and expression", 64, 64, 64, 64, 127, false, false, 1625, -813},
      {"record gain", 64, 64, 127, 127, 64, false, false, 3225, -3200},
      {"mono on both sides", 64, 64, 127, 127, 127, true, false, 6400, 6400},
      {"muted track", 64, 64, 127, 127, 127, false, true, 0, 0},
  };
  for (const Case& c : cases) {
    Rig rig;
    const std::string file = c.mono ? rig.wav("mono.wav", 1, std::vector<std::int16_t>(100, 6400))
                                    : rig.wav("stereo.wav", 2, Constant(100, 6400, -3200));
    WaveOnStream& stream = rig.add(Stream(file, c.mono ? 1 : 2, c.mono ? 100 : 200));
    stream.midiChannel = 3;
    stream.trackIndex = 7;
    stream.gainLeft = c.gainLeft;
    ChannelParams& params = rig.input->startValues[3];
    params = {
        .mainVolume = c.volume, .pan = c.pan, .balance = c.balance, .expression = c.expression};
    TrackMuteFlags mutes{};
    mutes[7] = c.muted;
    StreamMixer mixer(rig.input, rig.source, rig.settings, 0);
    mixer.setTrackMutes(&mutes);
    const auto out = rig.mix(10, mixer);
    EXPECT_EQ(out[18], c.left) << c.name;
    EXPECT_EQ(out[19], c.right) << c.name;
  }
}

TEST(StreamMixerTest, StreamWithoutLoopEndsAtItsDataEvenBeforeItsStop) {
  for (const bool interpolate : {false, true}) {
    Rig rig;
    rig.settings.interpolate = interpolate;
    rig.add(Stream(rig.wav("short.wav", 2, Constant(100, 1000, 1000)), 2, 200));
    StreamMixer mixer(rig.input, rig.source, rig.settings, 0);
    const auto out = rig.mix(200, mixer);
    EXPECT_EQ(out[2 * 99], 1000) << interpolate;
    EXPECT_EQ(out[2 * 100], 0) << interpolate;
    EXPECT_EQ(mixer.activeStreams(), 0) << interpolate;
  }
}

TEST(StreamMixerTest, LoopingStreamPlaysToItsStopFadingFromFadeStart) {
  // A ramp of 100 frames looping over frames 20..79; fade from frame 1000 to the stop at 2000.
  std::vector<std::int16_t> ramp;
  for (int i = 0; i < 100; ++i) ramp.insert(ramp.end(), {std::int16_t(10 * i), std::int16_t(-i)});
  for (const bool interpolate : {false, true}) {
    Rig rig;
    rig.settings.interpolate = interpolate;
    WaveOnStream& stream = rig.add(Stream(rig.wav("loop.wav", 2, ramp), 2, ramp.size()));
    stream.loopStart = 44 + 20 * kFrame;
    stream.loopEnd = 44 + 80 * kFrame;
    stream.fadeStartPosition = 1000 * kFrame;
    stream.stopPosition = 2000 * kFrame;
    StreamMixer mixer(rig.input, rig.source, rig.settings, 0);
    const auto out = rig.mix(2100, mixer);
    for (int i = 0; i < 2100; ++i) {
      const int frame = i < 80 ? i : 20 + (i - 80) % 60;
      const double fade = i < 1000 ? 1.0 : i < 2000 ? (2000 - i) / 1000.0 : 0.0;
      ASSERT_EQ(out[2 * i], std::lround(10 * frame * fade)) << "frame " << i << " " << interpolate;
      ASSERT_EQ(out[2 * i + 1], std::lround(-frame * fade)) << "frame " << i << " " << interpolate;
    }
    EXPECT_EQ(mixer.activeStreams(), 0);
  }
}

TEST(StreamMixerTest, HeadroomScalesTheSumBeforeClippingAndRounding) {
  struct Case {
    int streams;
    std::int16_t left, right;
    int headroom;
    int mixedLeft, mixedRight;
  };
  const std::vector<Case> cases{
      {4, 20000, -20000, 0, 32767, -32768},  // clipped
      {4, 20000, -20000, 1, 32767, -32768},  // 40000 still clips
      {4, 20000, -20000, 2, 20000, -20000},  // fits
      {4, 32767, -32768, 2, 32767, -32768},  // four full-scale streams do not clip
      {2, 1, -1, 2, 1, -1},                  // 0.5 rounds away from zero
      {3, 1, -1, 1, 2, -2},                  // 1.5 likewise
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.settings.headroom = c.headroom;
    const std::string file = rig.wav("full.wav", 2, Constant(50, c.left, c.right));
    for (int i = 0; i < c.streams; ++i) rig.add(Stream(file, 2, 100));
    const auto out = rig.mix(10);
    EXPECT_EQ(out[0], c.mixedLeft) << c.streams << " x " << c.left << " headroom " << c.headroom;
    EXPECT_EQ(out[1], c.mixedRight) << c.streams << " x " << c.right << " headroom " << c.headroom;
  }
}

TEST(StreamMixerTest, StreamsBeyondSixtyFourAreDroppedUntilOneEnds) {
  Rig rig;
  const std::string shortOne = rig.wav("short.wav", 1, std::vector<std::int16_t>(100, 1));
  const std::string longOne = rig.wav("long.wav", 1, std::vector<std::int16_t>(1000, 1));
  const std::string loud = rig.wav("loud.wav", 1, std::vector<std::int16_t>(1000, 1000));
  rig.add(Stream(shortOne, 1, 100));
  for (int i = 1; i < 64; ++i) rig.add(Stream(longOne, 1, 1000));
  rig.add(Stream(loud, 1, 1000, 0));    // the 65th: no slot
  rig.add(Stream(loud, 1, 1000, 50));   // due later in the same block, slots still full
  rig.add(Stream(loud, 1, 1000, 150));  // due after the short stream ended
  StreamMixer mixer(rig.input, rig.source, rig.settings, 0);
  const auto out = rig.mix(200, mixer);
  EXPECT_EQ(out[2 * 10], 64);
  EXPECT_EQ(out[2 * 60], 64);
  EXPECT_EQ(out[2 * 120], 63);
  EXPECT_EQ(out[2 * 160], 1063);
  EXPECT_EQ(mixer.droppedStreams(), 2u);
  EXPECT_EQ(mixer.activeStreams(), 64);
}

// A mono ramp whose sample value is its frame number shows where a stream reads.
std::vector<std::int16_t> FrameNumbers(int frames) {
  std::vector<std::int16_t> samples;
  for (int i = 0; i < frames; ++i) samples.push_back(static_cast<std::int16_t>(i));
  return samples;
}

TEST(StreamMixerTest, PitchWheelChangesTheStep) {
  struct Case {
    int range, wheel;
    double frameAt1000;  // 1000 / pitch factor
  };
  for (const Case& c : std::vector<Case>{{2, 0, 1000},
                                         {2, -8192, 890.84},
                                         {2, 8191, 1122.52},
                                         {12, -8192, 499.79},
                                         {0, 8191, 1000}}) {
    Rig rig;
    rig.add(Stream(rig.wav("ramp.wav", 1, FrameNumbers(3000)), 1, 3000));
    rig.input->startValues[0].bendRange = c.range;
    rig.input->startValues[0].pitchWheel = c.wheel;
    const auto out = rig.mix(1001);
    EXPECT_NEAR(out[2 * 1000], c.frameAt1000, 1.0) << "range " << c.range << " wheel " << c.wheel;
  }
  EXPECT_EQ(PitchWheelFactor(2, 0), 1.0);
  EXPECT_LT(PitchWheelFactor(2, 1), 1.0);
  EXPECT_GT(PitchWheelFactor(2, -1), 1.0);
}

TEST(StreamMixerTest, QueuedChangesApplyAtTheirFrameAndPitchFreezesAtFadeStart) {
  Rig rig;
  WaveOnStream& stream = rig.add(Stream(rig.wav("ramp.wav", 1, FrameNumbers(3000)), 1, 3000));
  stream.fadeStartPosition = 1000 * kFrame;
  stream.stopPosition = kFar;
  rig.input->startValues[0].bendRange = 12;
  ChannelParamQueue& queue = rig.input->queues[0];
  queue.append(100 * kFrame, ChannelParamKind::MainVolume, 0);
  queue.append(200 * kFrame, ChannelParamKind::MainVolume, 127);
  queue.append(300 * kFrame, ChannelParamKind::PitchWheel, -8192);  // an octave down
  queue.append(1200 * kFrame, ChannelParamKind::PitchWheel, 0);     // after the fade start
  rig.input->queues[1].append(0, ChannelParamKind::MainVolume, 0);  // another channel's
  const auto out = rig.mix(1400);
  EXPECT_EQ(out[2 * 99], 99);
  EXPECT_EQ(out[2 * 100], 0);
  EXPECT_EQ(out[2 * 199], 0);
  EXPECT_EQ(out[2 * 200], 200);
  EXPECT_EQ(out[2 * 300], 300);
  EXPECT_NEAR(out[2 * 900], 300 + 600 / 2.0008, 1.0);
  // Still at half speed after the wheel returned; the fade has barely begun.
  const double fade = (kFar - 1300.0 * kFrame) / (kFar - 1000.0 * kFrame);
  EXPECT_NEAR(out[2 * 1300], (300 + 1000 / 2.0008) * fade, 1.0);
}

TEST(StreamMixerTest, InterpolationPlaysMeansRoundedAwayFromZero) {
  // Frames (1,-1) (2,-2) (5,-4) (6,7): at half speed the interpolating mixer plays each frame
  // followed by the mean of it and the next; the last frame is followed by itself.
  const std::vector<std::int16_t> frames{1, -1, 2, -2, 5, -4, 6, 7};
  const std::vector<std::int16_t> interpolated{1, -1, 2, -2, 2, -2, 4, -3, 5, -4, 6, 2, 6, 7, 6, 7};
  const std::vector<std::int16_t> repeated{1, -1, 1, -1, 2, -2, 2, -2, 5, -4, 5, -4, 6, 7, 6, 7};
  for (const bool interpolate : {false, true}) {
    Rig rig;
    rig.settings.interpolate = interpolate;
    rig.add(Stream(rig.wav("four.wav", 2, frames), 2, frames.size())).stretch = 2.0;
    EXPECT_EQ(rig.mix(8), interpolate ? interpolated : repeated);
  }
}

TEST(StreamMixerTest, InterpolationStopsAtTheEndOfEachFileBlock) {
  // The last frame of a 64 KB block is followed by a copy of itself, not by a mean with the
  // first frame of the next block.
  std::vector<std::int16_t> samples = Constant(16385, 0, 0);
  samples[2 * 16383] = 100;
  samples[2 * 16384] = 300;
  Rig rig;
  rig.settings.interpolate = true;
  rig.add(Stream(rig.wav("blocks.wav", 2, samples), 2, samples.size())).stretch = 2.0;
  const auto out = rig.mix(2 * 16384 + 1);
  EXPECT_EQ(out[2 * (2 * 16383)], 100);
  EXPECT_EQ(out[2 * (2 * 16383 + 1)], 100);
  EXPECT_EQ(out[2 * (2 * 16384)], 300);
  EXPECT_EQ(out[2 * (2 * 16382 + 1)], 50);
}

// Five overlapping streams at odd frames and speeds, two of them bent and panned on the way.
void AddBusyScene(Rig& rig) {
  const std::string ramp = rig.wav("ramp.wav", 1, FrameNumbers(20000));
  for (int i = 0; i < 5; ++i) {
    WaveOnStream& stream = rig.add(Stream(ramp, 1, 20000, 777 * i + 3));
    stream.stretch = 0.7 + 0.3 * i;
    stream.midiChannel = i % 2;
    stream.fadeStartPosition = (5000 + 1000 * i) * kFrame;
    stream.stopPosition = (9000 + 1000 * i) * kFrame;
  }
  rig.input->queues[1].append(1234 * kFrame, ChannelParamKind::PitchWheel, 3000);
  rig.input->queues[1].append(2345 * kFrame, ChannelParamKind::Pan, 10);
}

TEST(StreamMixerTest, SmallBlocksMixLikeRenderBlocksAndStopEndsAtOnce) {
  Rig rig;
  rig.settings.interpolate = true;
  AddBusyScene(rig);
  const auto whole = rig.mix(16384);
  EXPECT_EQ(rig.mix(16384, 256), whole);
  EXPECT_EQ(rig.mix(16384, 100), whole);

  StreamMixer mixer(rig.input, rig.source, rig.settings, 0);
  std::vector<std::int16_t> out(512, 1);
  mixer.requestStop();
  EXPECT_EQ(mixer.mix(out), 0u);
  EXPECT_EQ(out, std::vector<std::int16_t>(512, 0));
}

TEST(StreamMixerTest, ReadAheadSourcePlaysWhatTheFileSourcePlays) {
  Rig rig;
  AddBusyScene(rig);
  // A looping stream whose blocks come round again, and one whose file is missing.
  const std::string longRamp = rig.wav("long.wav", 1, FrameNumbers(100000));
  WaveOnStream& looping = rig.add(Stream(longRamp, 1, 100000, 5000));
  looping.loopStart = 44 + 2 * 30000;
  looping.loopEnd = 44 + 2 * 70000;
  rig.add(Stream((rig.dir / "missing.wav").string(), 1, 1000, 6000));
  for (const bool interpolate : {false, true}) {
    rig.settings.interpolate = interpolate;
    const auto expected = rig.mix(200000);
    ReadAheadBlockSource source(rig.input, 0);
    StreamMixer mixer(rig.input, source, rig.settings, 0);
    std::vector<std::int16_t> out(2 * 200000);
    for (std::size_t done = 0; done < 200000; done += 256) {
      mixer.mix(std::span(out).subspan(2 * done, 2 * std::min<std::size_t>(256, 200000 - done)));
      if (done % 4096 == 0) source.waitForLoader();  // the pace of an audio device, roughly
    }
    EXPECT_TRUE(out == expected) << interpolate;
    EXPECT_EQ(source.lateStreams(), 0u);
    EXPECT_EQ(source.lateBlocks(), 0u);
  }
}

}  // namespace
}  // namespace davuvi
