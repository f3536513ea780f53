// The voice operations heard through the engine, driven through the event output as the player
// drives them: pitch and its 100000 Hz limit, which voice a note-off releases, drum one-shots,
// the hi-hat stopper, release times and the "dxknack" floor, the 150 slots, Sustain, the pitch
// wheel, levels and pan, and a note starting at the frame it is sent for.

#include <gtest/gtest.h>

#include <cmath>

#include "playback/EventOutput.h"
#include "sampler/ReadInstrumentGroup.h"
#include "sampler/Sampler.h"
#include "sampler/SamplerTestFiles.h"
#include "song/Song.h"
#include "support/PlaybackDoubles.h"
#include "support/ScriptedPrompter.h"
#include "support/SignalMeasures.h"

namespace davuvi {
namespace {

using testing::SamplerFolder;
using testing::WriteSine;

constexpr int kMs = 44;  // frames in a millisecond, near enough for windows

struct VoiceRig {
  SamplerFolder folder;
  OutputMonitor monitor;
  testing::VirtualSleeper sleeper;
  EventOutput output{monitor, sleeper};
  NoSamplerStatus status;
  Song song;
  std::unique_ptr<Sampler> sampler;
  std::vector<std::int16_t> out;  // everything rendered so far

  explicit VoiceRig(DeviceMode mode = DeviceMode::GM, VoiceOptions options = {}) {
    monitor.setOpen(true);
    output.setPowerOnMode(mode);
    output.deviceOpened();
    sampler = std::make_unique<Sampler>(
        output, status, EngineSettings{.headroom = 0, .interpolation = Interpolation::Cubic},
        options);
    output.setSampler(&sampler->voices());
    sampler->voices().setSong(&song);
    sampler->voices().setSynchronousContent(true);
  }
  ~VoiceRig() { sampler->engine().reset(); }

  // Reads the group and routes the channels to the sampler.
  void load(const std::string& igr, std::initializer_list<int> channels) {
    testing::WriteText(folder / "g.igr", igr);
    testing::ScriptedPrompter prompter;
    auto group = ReadInstrumentGroup(folder / "g.igr", prompter);
    ASSERT_TRUE(group);
    ASSERT_TRUE(prompter.records.empty()) << prompter.records.front().text;
    sampler->content().useGroup(std::make_shared<const InstrumentGroup>(std::move(*group)));
    for (const int channel : channels) sampler->voices().setRouted(channel, true);
    sampler->voices().UpdateSamplerContent();
  }
  void send(int type, int channel, int data1, int data2) {
    output.SendEvent(static_cast<std::uint8_t>(type | channel), static_cast<std::uint8_t>(data1),
                     static_cast<std::uint8_t>(data2));
  }
  void noteOn(int channel, int key, int velocity = 100) {
    send(EventType::NoteOn, channel, key, velocity);
  }
  void noteOff(int channel, int key) { send(EventType::NoteOn, channel, key, 0); }
  void render(int frames) {
    const std::size_t at = out.size();
    out.resize(at + 2 * static_cast<std::size_t>(frames));
    sampler->engine().render(std::span(out).subspan(at));
  }
  // The RMS of one side over the last `frames` frames rendered.
  double lastRms(int frames, int side = 0) const {
    const std::size_t first = out.size() / 2 - static_cast<std::size_t>(frames);
    return testing::Rms(testing::Channel(out, first, static_cast<std::size_t>(frames), side));
  }
  std::vector<std::string> warnings() const {
    std::vector<std::string> found;
    for (const std::string& line : monitor.lines())
      if (line.find("Warning : Sampler") != std::string::npos) found.push_back(line);
    return found;
  }
};

TEST(Voices, FourteenSemitonesAboveTheSamplePlaysFifteenDoNot) {
  VoiceRig rig;
  WriteSine(rig.folder / "s.wav", {.hz = 300.0, .key = 60, .looped = true});
  rig.load(testing::IgrImage({{0, "s.wav"}}), {0});
  rig.noteOn(0, 74);  // 44100 x 1.0595^14 = 99049 Hz
  rig.render(4000 + testing::kSnrFrames);
  EXPECT_TRUE(rig.warnings().empty());
  const auto tone = testing::MeasureTone(testing::Channel(rig.out, 4000, testing::kSnrFrames));
  EXPECT_NEAR(tone.peakHz, 300.0 * 99049 / 44100, 300.0 * 99049 / 44100 * 0.001);

  rig.noteOn(0, 75);  // 104942 Hz
  EXPECT_EQ(rig.warnings(), std::vector<std::string>{
                                "Warning : Sampler, ch. 1, key D#6 not started, total frequency "
                                "(key plus pitch wheel) for " +
                                (rig.folder / "s.wav").string() +
                                " too high. Please create samples with higher keys !"});
  EXPECT_EQ(rig.sampler->voices().voiceCount(), 1);
}

TEST(Voices, NoteOffReleasesTheVoiceThatStartedFirst) {
  VoiceRig rig;
  WriteSine(rig.folder / "s.wav", {.looped = true});
  rig.load(testing::IgrImage({{0, "s.wav"}}), {0});
  rig.noteOn(0, 60, 127);  // level 100: -2 dB
  rig.render(100);
  rig.noteOn(0, 60, 40);  // level 31: -14.55 dB
  rig.render(100);
  rig.noteOff(0, 60);
  // GM: release value 64, half a quarter at 120 bpm: 250 ms.
  rig.render(400 * kMs);
  EXPECT_NEAR(rig.lastRms(100 * kMs), 16000 / std::sqrt(2.0) * std::pow(10, -1455 / 2000.0), 30);
  EXPECT_EQ(rig.sampler->voices().voiceCount(), 1);
}

TEST(Voices, DrumOneShotsPlayOnLoopedDrumsAreReleased) {
  VoiceRig rig;
  WriteSine(rig.folder / "shot.wav", {.frames = 44100, .type = 2});
  WriteSine(rig.folder / "loop.wav", {.frames = 4410, .type = 2, .looped = true});
  rig.load(testing::IgrImage({}, {{36, "shot.wav"}, {38, "loop.wav"}}), {9});
  rig.noteOn(9, 36);
  rig.noteOn(9, 38);
  rig.render(10 * kMs);
  rig.noteOff(9, 36);
  rig.noteOff(9, 38);
  rig.render(500 * kMs);
  // The one-shot still rings (a second long); the loop has faded out within 250 ms.
  const double shot = 16000 / std::sqrt(2.0) * std::pow(10, -510 / 2000.0);  // level 78: -5.1 dB
  EXPECT_NEAR(rig.lastRms(100 * kMs), shot, 40);
  rig.render(600 * kMs);
  EXPECT_LT(rig.lastRms(100 * kMs), 1.0);  // the one-shot ended by itself
  EXPECT_EQ(rig.sampler->voices().voiceCount(), 0);
}

TEST(Voices, AnOpenHiHatStopsWhenItsChannelPlaysAHiHatAgain) {
  VoiceRig rig(DeviceMode::GS);
  WriteSine(rig.folder / "hat.wav", {.frames = 88200, .type = 2});
  WriteSine(rig.folder / "closed.wav", {.frames = 88200, .type = 2});
  rig.load(testing::IgrImage({}, {{42, "closed.wav"}, {44, "closed.wav"}, {46, "hat.wav"}}),
           {9, 10});
  rig.output.device().drumPart[10] = 2;  // a second drum part, as GS allows
  rig.sampler->voices().UpdateSamplerContent();
  for (const int key : {42, 44, 46}) {
    SCOPED_TRACE(key);
    rig.noteOn(9, 46);
    rig.noteOn(10, 46);
    rig.render(100);
    const int before = rig.sampler->voices().voiceCount();
    rig.noteOn(9, key);  // stops channel 10's open hi-hat only
    EXPECT_EQ(rig.sampler->voices().voiceCount(), before);
    rig.noteOn(11, 46);  // not a drum channel: nothing happens
    EXPECT_EQ(rig.sampler->voices().voiceCount(), before);
    rig.send(EventType::ContrChg, 9, ControllerIndex::kAllSoundsOff, 0);
    rig.send(EventType::ContrChg, 10, ControllerIndex::kAllSoundsOff, 0);
    EXPECT_EQ(rig.sampler->voices().voiceCount(), 0);
  }
}

// The left side's RMS over 2000 frames from a frame on: 20 periods of a 441 Hz sine.
double RmsAt(const VoiceRig& rig, std::size_t from) {
  return testing::Rms(testing::Channel(rig.out, from, 2000));
}

TEST(Voices, BassReleasesLastAtLeast600MsUnlessDxknack) {
  for (const bool dxknack : {false, true}) {
    SCOPED_TRACE(dxknack);
    VoiceRig rig(DeviceMode::GS, {.headroom = 0, .dxknack = dxknack});
    WriteSine(rig.folder / "bass.wav", {.hz = 441.0, .frames = 44100, .looped = true});
    rig.load(testing::IgrImage({{33, "bass.wav"}}), {0});
    rig.send(EventType::ProgChg, 0, 33, 0);
    rig.send(EventType::NRPN, 0, 7, 0);  // release time 0: no release of its own
    rig.noteOn(0, 60, 127);
    rig.render(50 * kMs);
    rig.noteOff(0, 60);
    const std::size_t offFrame = rig.out.size() / 2;
    rig.render(800 * kMs);
    if (dxknack) {
      EXPECT_LT(RmsAt(rig, offFrame + 2 * kMs), 1.0);  // stopped at once
      continue;
    }
    // 600 ms in 8 steps of 75 ms; the level (100) falls by 127/8 of it at each step: 127, 111,
    // 95 ... 15 of 127, and through the attenuation table.
    const int attenuation[8] = {-200, -390, -510, -800, -960, -1290, -1665, -2000};
    for (int step = 0; step < 8; ++step) {
      const double level = RmsAt(rig, offFrame + (75 * step + 15) * 44100 / 1000);
      EXPECT_NEAR(level, 16000 / std::sqrt(2.0) * std::pow(10, attenuation[step] / 2000.0),
                  level * 0.02)
          << "step " << step;
    }
    EXPECT_LT(RmsAt(rig, offFrame + 605 * 44100 / 1000), 1.0);  // gone after 600 ms
  }
}

TEST(Voices, The151stSoundIsNotStartedAndNoSoundingVoiceIsCut) {
  VoiceRig rig;
  WriteSine(rig.folder / "s.wav", {.looped = true});
  rig.load(testing::IgrImage({{0, "s.wav"}}), {0});  // one master sample: one slot
  for (int i = 0; i < kVoiceSlots - 1; ++i) rig.noteOn(0, 40 + i % 32, 1);
  rig.render(100);
  EXPECT_EQ(rig.sampler->engine().playingVoices(), kVoiceSlots - 1);
  EXPECT_TRUE(rig.warnings().empty());
  rig.noteOn(0, 60);
  EXPECT_EQ(rig.warnings(),
            std::vector<std::string>{"Warning : Sampler ch.1,key C5 no free voice"});
  rig.render(100);
  EXPECT_EQ(rig.sampler->engine().playingVoices(), kVoiceSlots - 1);
}

TEST(Voices, SustainHoldsReleasedNotesUntilThePedalLifts) {
  VoiceRig rig;
  WriteSine(rig.folder / "s.wav", {.looped = true});
  rig.load(testing::IgrImage({{0, "s.wav"}}), {0});
  rig.send(EventType::ContrChg, 0, ControllerIndex::kSustain, 127);
  rig.noteOn(0, 60);
  rig.render(10 * kMs);
  rig.noteOff(0, 60);
  rig.noteOff(0, 60);  // a second note-off finds nothing more to hold
  rig.render(1000 * kMs);
  const double held = rig.lastRms(100 * kMs);
  EXPECT_GT(held, 5000.0);
  rig.send(EventType::ContrChg, 0, ControllerIndex::kSustain, 0);
  rig.render(400 * kMs);
  EXPECT_LT(rig.lastRms(100 * kMs), 1.0);
  EXPECT_EQ(rig.sampler->voices().voiceCount(), 0);
}

TEST(Voices, WheelVolumeAndPanFollowTheChannel) {
  VoiceRig rig;
  WriteSine(rig.folder / "s.wav", {.hz = 441.0, .looped = true});
  rig.load(testing::IgrImage({{0, "s.wav"}}), {0});
  rig.noteOn(0, 60, 127);
  // The channel's meter shows the level (100 of 127) in 15 segments, and the window lowers it.
  EXPECT_EQ(rig.sampler->voices().levelMeter(0), 11);
  rig.sampler->voices().lowerLevelMeters();
  EXPECT_EQ(rig.sampler->voices().levelMeter(0), 10);
  rig.send(EventType::PitchBend, 0, 0, 127);  // wheel 8191 of 2 semitones: 1.1224 x
  rig.render(4000 + testing::kSnrFrames);
  const double bent = 441.0 / PitchWheelFactor(2, 8191);
  EXPECT_NEAR(testing::MeasureTone(testing::Channel(rig.out, 4000, testing::kSnrFrames)).peakHz,
              bent, bent * 0.002);
  // Main Volume 64 with velocity 127: level 64, -8 dB; pan 0 takes the right side down by
  // the table's floor, -35.25 dB.
  rig.send(EventType::ContrChg, 0, ControllerIndex::kPanorama, 0);
  rig.send(EventType::ContrChg, 0, ControllerIndex::kMainVolume, 64);
  rig.render(100 * kMs);
  const double left = 16000 / std::sqrt(2.0) * std::pow(10, -800 / 2000.0);
  EXPECT_NEAR(rig.lastRms(50 * kMs, 0), left, left * 0.01);
  EXPECT_NEAR(rig.lastRms(50 * kMs, 1), left * std::pow(10, -3525 / 2000.0), left * 0.001);

  // A wheel that would take a voice above 100000 Hz leaves its pitch and says so.
  rig.send(EventType::PitchBend, 0, 0, 64);
  rig.send(EventType::RPN, 0, 0, 24);  // two octaves of bend
  rig.noteOn(0, 74, 127);
  rig.send(EventType::PitchBend, 0, 127, 127);
  EXPECT_EQ(rig.warnings(),
            (std::vector<std::string>{"Warning : Sampler, ch. 1, key D6 frequency adjustment by "
                                      "pitchwheel ignored, total frequency too high",
                                      "Warning : Sampler, ch. 1, key C5 frequency adjustment by "
                                      "pitchwheel ignored, total frequency too high"}));
}

TEST(Voices, ANoteSentForAFrameStartsSoundingAtThatFrame) {
  VoiceRig rig;
  // A sample that starts at full level at once.
  std::vector<std::int16_t> square(44100, 12000);
  ASSERT_TRUE(WriteWavFile(rig.folder / "sq.wav", 1, square).ok());
  FviContents fvi = NewFviFor(square, 1);
  fvi.type = 1;
  fvi.key = 60;
  ASSERT_TRUE(WriteFviFile(FviPathFor(rig.folder / "sq.wav"), fvi).ok());
  rig.load(testing::IgrImage({{0, "sq.wav"}}), {0});
  rig.sampler->engine().setFrame(0);
  for (const double ms : {10.0, 12.345}) {
    rig.output.setPlayerStamp(ms);
    rig.output.SendEvent(EventType::NoteOn | 0, 60, 100, kDefaultData3, true, -1, true);
  }
  rig.render(1000);
  const std::int64_t first = FrameOfMs(10.0), second = FrameOfMs(12.345);
  EXPECT_EQ(rig.out[2 * (first - 1)], 0);
  EXPECT_NE(rig.out[2 * first], 0);
  EXPECT_EQ(rig.out[2 * (second - 1)], rig.out[2 * first]);
  EXPECT_GT(rig.out[2 * second], rig.out[2 * first]);

  // A note sent at once (Thru, a key in the window) sounds from the first frame of the next
  // block the audio side asks for.
  rig.sampler->voices().SamplerAllSoundsOff(0);
  rig.render(256);
  ASSERT_EQ(rig.out[rig.out.size() - 2], 0);
  rig.noteOn(0, 60);
  rig.render(256);
  EXPECT_NE(rig.out[rig.out.size() - 2 * 256], 0);
}

}  // namespace
}  // namespace davuvi

namespace davuvi {
namespace {

TEST(Voices, AReleaseEndsTheSameWhicheverBlocksTheEngineIsAskedFor) {
  // A note released at 100 ms fades out in steps and is stopped after the last one, somewhere
  // inside a block: its short fade against the click starts there in either cutting.
  std::vector<std::vector<std::int16_t>> heard;
  for (const int block : {4096, 100, 1}) {
    VoiceRig rig;
    WriteSine(rig.folder / "s.wav", {.looped = true});
    rig.load(testing::IgrImage({{0, "s.wav"}}), {0});
    rig.sampler->engine().setFrame(0);
    for (const auto& [ms, velocity] : {std::pair{10.0, 100}, std::pair{100.0, 0}}) {
      rig.output.setPlayerStamp(ms);
      rig.output.SendEvent(EventType::NoteOn | 0, 60, static_cast<std::uint8_t>(velocity),
                           kDefaultData3, true, -1, true);
    }
    for (int done = 0; done < 20000; done += block) rig.render(std::min(block, 20000 - done));
    EXPECT_EQ(rig.sampler->engine().playingVoices(), 0);
    heard.push_back(rig.out);
  }
  EXPECT_EQ(heard[0], heard[1]);
  EXPECT_EQ(heard[0], heard[2]);
}

}  // namespace
}  // namespace davuvi
