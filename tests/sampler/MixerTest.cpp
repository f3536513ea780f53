// The engine's WaveOn streams: gains, pan, loops and ends, headroom, the 64 slots, the pitch
// wheel, changes at their frames, block sizes and the read-ahead source; the interpolators; and
// the attenuation table that voices share with it.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <numbers>
#include <thread>
#include <vector>

#include "sampler/SampleData.h"
#include "sampler/SamplerEngine.h"
#include "sampler/StreamReadAhead.h"
#include "sampler/VolumeToAttenuation.h"
#include "support/SignalMeasures.h"
#include "support/StreamTestFiles.h"

namespace davuvi {
namespace {

using test::StreamTempDir;
using test::WriteTestWav;

// Stream positions (start, fade start, stop) count these output bytes, so frame n sits at n *
// kFrame; Stream() and the tests below convert frames this way.
constexpr std::int32_t kFrame = 4;  // output bytes per frame
// As a fade start or stop this lies 2^30 / 4 = 268,435,456 frames ahead, far past any mix here, so
// a stream so marked plays until its data ends.
constexpr std::int32_t kFar = 1 << 30;

// The expectations fit gain = 10^(attenuation / 2000): -2000 gives 0.1 and -600 gives 0.501187.
TEST(VolumeToAttenuationTest, TableClampsLevelsAndPans) {
  struct Case {
    int level;
    int attenuation;
  };
  // Levels below 1 share the floor of -3525 and levels from 121 up give 0; 2 and 13 show the steps
  // next to their neighbours 1 and 12.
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
  // 64.9 gives level 64's -800, not 65's -660, so the fraction is dropped rather than rounded;
  // out-of-range doubles clamp like the integer table.
  EXPECT_EQ(LevelToAttenuation(64.9), -800);
  EXPECT_EQ(LevelToAttenuation(-3.5), -3525);
  EXPECT_EQ(LevelToAttenuation(1000.0), 0);

  // Pan 0 attenuates the right side fully, 127 the left side; 32 is level 63, 96 level 61.
  for (const Case& c : std::vector<Case>{
           {0, -3525}, {32, -800}, {64, 0}, {96, 800}, {127, 3525}, {-9, -3525}, {200, 3525}}) {
    // Pan maps symmetrically around 64, with -9 and 200 clamped to the ends; a negative result
    // cuts the right side, as BufferPanToGains(-600) shows below.
    EXPECT_EQ(PanToBufferPan(c.level), c.attenuation) << "pan " << c.level;
  }

  // kSilentAttenuation must give exactly 0.0, not the small power the formula would give.
  EXPECT_DOUBLE_EQ(AttenuationToGain(0), 1.0);
  EXPECT_NEAR(AttenuationToGain(-2000), 0.1, 1e-12);
  EXPECT_EQ(AttenuationToGain(kSilentAttenuation), 0.0);
  // The side the pan favours keeps gain 1.0 and the other gets 10^(-600 / 2000) ≈ 0.501187; +600
  // mirrors this onto the left.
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
  // Two bytes per 16-bit sample; `samples` counts every channel's samples, so a stereo file of 100
  // frames passes 200.
  stream.dataLength = static_cast<std::int32_t>(samples * 2);
  stream.startPosition = stream.startPositionCopy = startFrame * kFrame;
  // Without a loop, fade or stop set by the test, the stream plays to the end of its data.
  stream.fadeStartPosition = stream.stopPosition = kFar;
  return stream;
}

// What a channel's controllers are at the start, and changes stamped with their frames.
struct ChannelChange {
  // The output frame from which the change applies.
  std::int64_t frame;
  int channel;
  // The channel's whole state after the change, not a difference: change() builds each entry from
  // the one before it.
  ChannelParams params;
};

// Each mix() without an engine builds a fresh SamplerEngine and StreamRun from the same streams
// and changes, so one Rig can be mixed several times and the results compared.
struct Rig {
  StreamTempDir dir;
  std::shared_ptr<WaveOnList> streams = std::make_shared<WaveOnList>();
  // Value-initialized; the constructor then sets every channel's mainVolume to 127, so a channel
  // is at full volume unless a test changes it.
  std::array<ChannelParams, kChannels> startValues{};
  std::vector<ChannelChange> changes;
  FileBlockSource source;
  // Headroom 0 leaves the sum unscaled (see the headroom test); tests switch to Cubic where they
  // need it.
  EngineSettings settings{.headroom = 0, .interpolation = Interpolation::Linear};

  Rig() {
    for (ChannelParams& params : startValues) params.mainVolume = 127;
  }

  std::string wav(const std::string& name, int channels, const std::vector<std::int16_t>& samples) {
    return WriteTestWav(dir / name, channels, samples);
  }
  WaveOnStream& add(const WaveOnStream& stream) { return streams->emplace_back(stream); }
  // Later entries for the channel overwrite earlier ones in the loop, so the edit starts from the
  // latest one added; e.g. the wheel change at 300 keeps the mainVolume 127 set at 200. This
  // builds on insertion order, so changes are added in frame order.
  void change(std::int64_t frame, int channel, const std::function<void(ChannelParams&)>& edit) {
    ChannelParams params = startValues[static_cast<std::size_t>(channel)];
    for (const ChannelChange& earlier : changes)
      if (earlier.channel == channel) params = earlier.params;
    edit(params);
    changes.push_back({frame, channel, params});
  }

  // Hands the engine the run, the start values and the changes.
  void begin(SamplerEngine& engine, StreamRun& run) {
    // Posted in this order: the run, then start values for all kChannels channels without a frame
    // of their own, then each change stamped with its frame.
    EngineCommand begin = MakeCommand(EngineCommandKind::BeginStreams);
    begin.run = &run;
    engine.post(begin);
    for (int channel = 0; channel < kChannels; ++channel) {
      EngineCommand values = MakeCommand(EngineCommandKind::ChannelValues);
      values.channel = static_cast<std::int8_t>(channel);
      values.params = startValues[static_cast<std::size_t>(channel)];
      engine.post(values);
    }
    for (const ChannelChange& c : changes) {
      EngineCommand values = MakeCommand(EngineCommandKind::ChannelValues);
      values.frame = c.frame;
      values.channel = static_cast<std::int8_t>(c.channel);
      values.params = c.params;
      engine.post(values);
    }
  }

  // Mixes `frames` frames from frame 0 in calls of `chunk` frames.
  std::vector<std::int16_t> mix(std::size_t frames, SamplerEngine& engine, StreamRun& run,
                                std::size_t chunk = 0) {
    // The output is interleaved stereo, frame i at out[2i] and out[2i+1]; 16384 frames in chunks
    // of 100 are 163 renders of 100 and a last one of 84.
    begin(engine, run);
    std::vector<std::int16_t> out(2 * frames);
    if (chunk == 0) chunk = frames;
    for (std::size_t done = 0; done < frames; done += chunk)
      engine.render(std::span(out).subspan(2 * done, 2 * std::min(chunk, frames - done)));
    return out;
  }
  // A null `mutes` leaves every track playing.
  std::vector<std::int16_t> mix(std::size_t frames, std::size_t chunk = 0,
                                const TrackMuteFlags* mutes = nullptr) {
    SamplerEngine engine(settings);
    StreamRun run{.streams = streams, .source = &source, .mutes = mutes};
    return mix(frames, engine, run, chunk);
  }
};

// Interleaved stereo: each frame is {left, right}.
std::vector<std::int16_t> Constant(std::size_t frames, std::int16_t left, std::int16_t right) {
  std::vector<std::int16_t> samples;
  for (std::size_t i = 0; i < frames; ++i) samples.insert(samples.end(), {left, right});
  return samples;
}

// Every case reads frame 9 of 10 mixed frames from a file of 6400 left and -3200 right. Volume and
// expression 64 fit a linear product: 6400 × (64/127)² ≈ 1625; record gain 64 scales only the
// left: 6400 × 64/127 ≈ 3225.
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
  for (const bool cubic : {false, true}) {
    for (const Case& c : cases) {
      Rig rig;
      if (cubic) rig.settings.interpolation = Interpolation::Cubic;
      const std::string file = c.mono ? rig.wav("mono.wav", 1, std::vector<std::int16_t>(100, 6400))
                                      : rig.wav("stereo.wav", 2, Constant(100, 6400, -3200));
      // Mono files pass 100 samples, stereo files 200 for the same 100 frames.
      WaveOnStream& stream = rig.add(Stream(file, c.mono ? 1 : 2, c.mono ? 100 : 200));
      // Channel 3 takes startValues[3] and track 7 takes mutes[7].
      stream.midiChannel = 3;
      stream.trackIndex = 7;
      stream.gainLeft = c.gainLeft;
      rig.startValues[3] = {
          .mainVolume = c.volume, .pan = c.pan, .balance = c.balance, .expression = c.expression};
      // All tracks unmuted except track 7 when the case mutes it.
      TrackMuteFlags mutes{};
      mutes[7] = c.muted;
      const auto out = rig.mix(10, 0, &mutes);
      EXPECT_EQ(out[18], c.left) << c.name;
      EXPECT_EQ(out[19], c.right) << c.name;
    }
  }
}

// The file holds 100 frames while the stop lies at kFar: frame 99 is the last with sound, frame
// 100 is silent and no stream is left playing.
TEST(StreamMixerTest, StreamWithoutLoopEndsAtItsDataEvenBeforeItsStop) {
  for (const auto kind : {Interpolation::Linear, Interpolation::Cubic}) {
    Rig rig;
    rig.settings.interpolation = kind;
    rig.add(Stream(rig.wav("short.wav", 2, Constant(100, 1000, 1000)), 2, 200));
    SamplerEngine engine(rig.settings);
    StreamRun run{.streams = rig.streams, .source = &rig.source, .mutes = nullptr};
    const auto out = rig.mix(200, engine, run);
    EXPECT_EQ(out[2 * 99], 1000);
    EXPECT_EQ(out[2 * 100], 0);
    EXPECT_EQ(engine.playingStreams(), 0);
  }
}

// Loop points are byte offsets in the file past its 44 bytes of header, in the file's own frame
// size (4 bytes for this stereo ramp).
TEST(StreamMixerTest, LoopingStreamPlaysToItsStopFadingFromFadeStart) {
  // A ramp of 100 frames looping over frames 20..79; fade from frame 1000 to the stop at 2000.
  std::vector<std::int16_t> ramp;
  for (int i = 0; i < 100; ++i) ramp.insert(ramp.end(), {std::int16_t(10 * i), std::int16_t(-i)});
  for (const auto kind : {Interpolation::Linear, Interpolation::Cubic}) {
    Rig rig;
    rig.settings.interpolation = kind;
    WaveOnStream& stream = rig.add(Stream(rig.wav("loop.wav", 2, ramp), 2, ramp.size()));
    stream.loopStart = 44 + 20 * kFrame;
    stream.loopEnd = 44 + 80 * kFrame;
    stream.fadeStartPosition = 1000 * kFrame;
    stream.stopPosition = 2000 * kFrame;
    SamplerEngine engine(rig.settings);
    StreamRun run{.streams = rig.streams, .source = &rig.source, .mutes = nullptr};
    const auto out = rig.mix(2100, engine, run);
    for (int i = 0; i < 2100; ++i) {
      // Frames run straight to 79, then wrap: output 80 reads 20, 139 reads 79 and 140 reads 20
      // again.
      const int frame = i < 80 ? i : 20 + (i - 80) % 60;
      // Linear from 1 at frame 1000 to 0 at the stop; at 1500 the frame is 20 + 1420 % 60 = 60 and
      // the left side expects 600 × 0.5 = 300.
      const double fade = i < 1000 ? 1.0 : i < 2000 ? (2000 - i) / 1000.0 : 0.0;
      // Exact until the fade; in it a value that falls on a half may round either way.
      const double slack = i < 1000 ? 0.0 : 1.0;
      ASSERT_NEAR(out[2 * i], 10 * frame * fade, 0.5 + slack) << "frame " << i;
      ASSERT_NEAR(out[2 * i + 1], -frame * fade, 0.5 + slack) << "frame " << i;
    }
    // The stop at frame 2000 lies within the 2100 mixed frames.
    EXPECT_EQ(engine.playingStreams(), 0);
  }
}

// The rows fit a sum divided by 2^headroom: four streams of 20000 are 80000, 40000 with headroom 1
// (still clipped) and 20000 with 2.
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
    // Every stream reads the same file.
    for (int i = 0; i < c.streams; ++i) rig.add(Stream(file, 2, 100));
    const auto out = rig.mix(10);
    EXPECT_EQ(out[0], c.mixedLeft) << c.streams << " x " << c.left << " headroom " << c.headroom;
    EXPECT_EQ(out[1], c.mixedRight) << c.streams << " x " << c.right << " headroom " << c.headroom;
  }
}

// 64 streams fill every slot: short (100 frames of 1) plus 63 long ones of 1 sum to 64 until frame
// 100, then 63; the stream due at 150 takes the freed slot, giving 63 + 1000 = 1063.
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
  SamplerEngine engine(rig.settings);
  StreamRun run{.streams = rig.streams, .source = &rig.source, .mutes = nullptr};
  const auto out = rig.mix(200, engine, run);
  EXPECT_EQ(out[2 * 10], 64);
  EXPECT_EQ(out[2 * 60], 64);
  EXPECT_EQ(out[2 * 120], 63);
  EXPECT_EQ(out[2 * 160], 1063);
  // Only the two loud streams due while the slots were full are dropped; they do not start later.
  EXPECT_EQ(engine.droppedStreams(), 2u);
  EXPECT_EQ(engine.playingStreams(), 64);
}

// A mono ramp whose sample value is its frame number shows where a stream reads.
std::vector<std::int16_t> FrameNumbers(int frames) {
  std::vector<std::int16_t> samples;
  // Values stay below 32768, so frame counts up to that size read back unchanged.
  for (int i = 0; i < frames; ++i) samples.push_back(static_cast<std::int16_t>(i));
  return samples;
}

// frameAt1000 fits 1000 × 2^(range × wheel / 8192 / 12) within the one-frame tolerance, e.g. range
// 2 at 8191 ≈ 1122.5; range 0 leaves the wheel without effect.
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
    // 3000 frames is enough for the fastest case to read 1001 frames without running out.
    rig.add(Stream(rig.wav("ramp.wav", 1, FrameNumbers(3000)), 1, 3000));
    rig.startValues[0].bendRange = c.range;
    rig.startValues[0].pitchWheel = c.wheel;
    const auto out = rig.mix(1001);
    EXPECT_NEAR(out[2 * 1000], c.frameAt1000, 1.0) << "range " << c.range << " wheel " << c.wheel;
  }
  // A positive wheel gives a factor below 1 yet reads faster, so the factor divides the reading
  // speed.
  EXPECT_EQ(PitchWheelFactor(2, 0), 1.0);
  EXPECT_LT(PitchWheelFactor(2, 1), 1.0);
  EXPECT_GT(PitchWheelFactor(2, -1), 1.0);
}

// Volume 0 at frame 100 silences exactly that frame and 127 at 200 restores it; the full downward
// wheel at 300 with range 12 slows reading by 2.0008, matching 499.79 in the wheel test, so frame
// 900 reads 300 + 600 / 2.0008.
TEST(StreamMixerTest, ChangesApplyAtTheirFrameAndPitchFreezesAtFadeStart) {
  Rig rig;
  WaveOnStream& stream = rig.add(Stream(rig.wav("ramp.wav", 1, FrameNumbers(3000)), 1, 3000));
  stream.fadeStartPosition = 1000 * kFrame;
  stream.stopPosition = kFar;
  rig.startValues[0].bendRange = 12;
  rig.change(100, 0, [](ChannelParams& p) { p.mainVolume = 0; });
  rig.change(200, 0, [](ChannelParams& p) { p.mainVolume = 127; });
  rig.change(300, 0, [](ChannelParams& p) { p.pitchWheel = -8192; });  // an octave down
  // This arrives after the fade start at frame 1000, where the pitch is frozen, so reading stays
  // at half speed.
  rig.change(1200, 0, [](ChannelParams& p) { p.pitchWheel = 0; });     // after the fade start
  // Channel 1 carries no stream here, so channel 0's frame 1350 is unaffected.
  rig.change(1300, 1, [](ChannelParams& p) { p.mainVolume = 0; });     // another channel's
  const auto out = rig.mix(1400);
  EXPECT_EQ(out[2 * 99], 99);
  EXPECT_EQ(out[2 * 100], 0);
  EXPECT_EQ(out[2 * 199], 0);
  EXPECT_EQ(out[2 * 200], 200);
  EXPECT_EQ(out[2 * 300], 300);
  EXPECT_NEAR(out[2 * 900], 300 + 600 / 2.0008, 1.0);
  // Still at half speed after the wheel returned; the fade has barely begun.
  const double fade = (kFar / kFrame - 1300.0) / (kFar / kFrame - 1000.0);
  EXPECT_NEAR(out[2 * 1350], (300 + 1050 / 2.0008) * fade, 1.0);
}

// Five overlapping streams at odd frames and speeds, two of them bent and panned on the way.
void AddBusyScene(Rig& rig) {
  // Stretches are 0.7, 1.0, 1.3, 1.6 and 1.9; starts 3, 780, 1557, 2334 and 3111; streams 1 and 3
  // are on channel 1 and get the two changes.
  const std::string ramp = rig.wav("ramp.wav", 1, FrameNumbers(20000));
  for (int i = 0; i < 5; ++i) {
    WaveOnStream& stream = rig.add(Stream(ramp, 1, 20000, 777 * i + 3));
    stream.stretch = 0.7 + 0.3 * i;
    stream.midiChannel = i % 2;
    stream.fadeStartPosition = (5000 + 1000 * i) * kFrame;
    // Fades start between 5000 and 9000 frames and stops lie between 9000 and 13000, all within
    // the 16384 frames the block-size test mixes.
    stream.stopPosition = (9000 + 1000 * i) * kFrame;
  }
  rig.change(1234, 1, [](ChannelParams& p) { p.pitchWheel = 3000; });
  rig.change(2345, 1, [](ChannelParams& p) { p.pan = 10; });
}

// Chunk borders of 256, 100 and 1 frame fall across stream starts, changes and fades; the samples
// must match the single render exactly.
TEST(StreamMixerTest, AnyBlockSizeMixesTheSameFrames) {
  Rig rig;
  rig.settings.interpolation = Interpolation::Cubic;
  AddBusyScene(rig);
  const auto whole = rig.mix(16384);
  EXPECT_EQ(rig.mix(16384, 256), whole);
  EXPECT_EQ(rig.mix(16384, 100), whole);
  EXPECT_EQ(rig.mix(16384, 1), whole);
}

// The expected output comes from the Rig's FileBlockSource; the read-ahead source must produce
// identical samples, including the silent missing file and the loop.
TEST(StreamMixerTest, ReadAheadSourcePlaysWhatTheFileSourcePlays) {
  Rig rig;
  AddBusyScene(rig);
  // A looping stream whose blocks come round again, and one whose file is missing.
  const std::string longRamp = rig.wav("long.wav", 1, FrameNumbers(100000));
  WaveOnStream& looping = rig.add(Stream(longRamp, 1, 100000, 5000));
  // The file is mono, 2 bytes per frame, so these offsets loop over frames 30000 to 70000 of the
  // file.
  looping.loopStart = 44 + 2 * 30000;
  looping.loopEnd = 44 + 2 * 70000;
  rig.add(Stream((rig.dir / "missing.wav").string(), 1, 1000, 6000));
  for (const auto kind : {Interpolation::Linear, Interpolation::Cubic}) {
    rig.settings.interpolation = kind;
    const auto expected = rig.mix(200000);
    ReadAheadBlockSource source(rig.streams, 0);
    SamplerEngine engine(rig.settings);
    StreamRun run{.streams = rig.streams, .source = &source, .mutes = nullptr};
    std::vector<std::int16_t> out(2 * 200000);
    rig.begin(engine, run);
    for (std::size_t done = 0; done < 200000; done += 256) {
      engine.render(
          std::span(out).subspan(2 * done, 2 * std::min<std::size_t>(256, 200000 - done)));
      // Every 16th render of 256 frames.
      if (done % 4096 == 0) source.waitForLoader();  // the pace of an audio device, roughly
    }
    EXPECT_TRUE(out == expected);
    EXPECT_EQ(source.lateStreams(), 0u);
    EXPECT_EQ(source.lateBlocks(), 0u);
  }
}

// The output path's thread posts while the audio side renders: every voice started is carried
// out in order and ended, and gives its sample back.
TEST(SamplerEngineThreads, CommandsFromAnotherThreadArriveAndVoicesGiveTheirSamplesBack) {
  // The sender posts 3000 voices and stops every third one while this thread renders 64-frame
  // blocks until sending is done.
  const std::vector<std::int16_t> tone(2000, 1000);
  const auto sample = SampleData::FromFrames(tone, 1);
  SamplerEngine engine({.headroom = 0, .interpolation = Interpolation::Cubic});
  std::atomic<bool> done{false};
  std::thread sender([&] {
    for (std::uint64_t serial = 1; serial <= 3000; ++serial) {
      EngineCommand start = MakeCommand(EngineCommandKind::StartVoice);
      // Slots are reused every kVoiceSlots serials, so a start may name a slot whose earlier voice
      // is still sounding.
      start.slot = static_cast<std::int16_t>(serial % kVoiceSlots);
      start.serial = serial;
      start.channel = 0;
      start.sample = sample.get();
      // One source frame per output frame.
      start.step = kPositionOne;
      start.level = 100.0f;
      // Each start raises the sample's reader count; the check at the end expects every ended
      // voice to have lowered it again to 0.
      sample->readers().fetch_add(1);
      while (!engine.post(start)) std::this_thread::yield();
      if (serial % 3 == 0) {
        EngineCommand stop = MakeCommand(EngineCommandKind::StopVoice);
        stop.slot = start.slot;
        stop.serial = serial;
        while (!engine.post(stop)) std::this_thread::yield();
      }
    }
    done = true;
  });
  std::vector<std::int16_t> out(2 * 64);
  while (!done) engine.render(out);
  sender.join();
  // 100 × 64 = 6400 frames, more than the tone's 2000.
  for (int i = 0; i < 100; ++i) engine.render(out);  // every voice plays its 2000 frames out
  EXPECT_EQ(engine.playingVoices(), 0);
  EXPECT_EQ(sample->readers().load(), 0);
  // The last voice in slot 3000 % kVoiceSlots is serial 3000.
  EXPECT_EQ(engine.endedVoice(3000 % kVoiceSlots).serial, 3000u);
}

// ---- interpolation ----

// A 1 kHz sine of amplitude 16000 as a WaveOn, transposed by `semitones` through its stretch
// factor: the signal-to-noise of its 16-bit output (see SignalMeasures.h).
testing::ToneMeasure TransposedSine(Interpolation kind, double semitones) {
  // A stretch of 2^(-semitones / 12) raises the pitch: +7 gives about 0.667 and a tone near 1498
  // Hz.
  Rig rig;
  rig.settings.interpolation = kind;
  std::vector<std::int16_t> sine(4 * 44100);
  for (std::size_t i = 0; i < sine.size(); ++i)
    sine[i] = static_cast<std::int16_t>(
        std::lround(16000 * std::sin(2 * std::numbers::pi * 1000.0 * double(i) / 44100.0)));
  rig.add(Stream(rig.wav("sine.wav", 1, sine), 1, sine.size())).stretch =
      std::pow(2.0, -semitones / 12.0);
  // The first 4000 mixed frames are skipped before measuring.
  const auto out = rig.mix(4000 + testing::kSnrFrames);
  return testing::MeasureTone(testing::Channel(out, 4000, testing::kSnrFrames));
}

TEST(InterpolationTest, TransposedSineKeepsItsSignalToNoise) {
  for (const double semitones : {-7.0, -1.0, 1.0, 7.0}) {
    const testing::ToneMeasure cubic = TransposedSine(Interpolation::Cubic, semitones);
    const testing::ToneMeasure linear = TransposedSine(Interpolation::Linear, semitones);
    // For 7 semitones this is about 1498.3 Hz; the peak must lie within 0.1% of it.
    const double hz = 1000.0 * std::pow(2.0, semitones / 12.0);
    EXPECT_GE(cubic.snrDb, 80.0) << semitones;
    EXPECT_NEAR(linear.snrDb, 62.0, 3.0) << semitones;
    EXPECT_NEAR(cubic.peakHz, hz, hz * 0.001) << semitones;
  }
  // Untransposed both play the samples as they are.
  EXPECT_GE(TransposedSine(Interpolation::Cubic, 0).snrDb, 91.0);
}

TEST(InterpolationTest, VectorKernelAddsWhatItsPlainTwinAdds) {
  std::vector<std::int16_t> noise(2 * 5000);
  std::uint32_t seed = 12345;
  for (std::int16_t& sample : noise) {
    // A linear congruential step; the top 16 bits of each state become a sample.
    seed = seed * 1664525u + 1013904223u;
    sample = static_cast<std::int16_t>(seed >> 16);
  }
  for (const int channels : {1, 2}) {
    const auto sample = SampleData::FromFrames(noise, channels);
    // kPositionOne reads frames as they are, the other ratios read below and above one frame per
    // output frame.
    for (const std::uint64_t step :
         {kPositionOne, StepOfRatio(0.7071), StepOfRatio(1.4983), StepOfRatio(2.2)}) {
      // Lengths on and off multiples of four.
      for (const int frames : {1, 3, 4, 5, 1000, 1003}) {
        // Both buses start at 0.25, so the kernels must add into the bus, not overwrite it.
        std::vector<float> plain(2 * frames, 0.25f), vector(2 * frames, 0.25f);
        MixRun run;
        run.frame0 = sample->data();
        run.channels = channels;
        // A start between frames, 3.3 frames into the sample.
        run.position = StepOfRatio(3.3);
        run.step = step;
        run.frames = frames;
        run.gains = {0.5f, 0.25f, 0.001f, -0.0007f};
        run.bus = plain.data();
        const std::uint64_t plainEnd = MixCubicPlain(run);
        run.bus = vector.data();
        const std::uint64_t vectorEnd = MixInterpolated(run, Interpolation::Cubic);
        EXPECT_EQ(plainEnd, vectorEnd);
        // Exact float equality: both kernels must produce bit-identical sums, not merely close
        // ones.
        ASSERT_TRUE(plain == vector) << channels << " channels, " << frames << " frames";
      }
    }
  }
}

}  // namespace
}  // namespace davuvi
