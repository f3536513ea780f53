// The sampler played live through a sound output: the ready flag and the start signal (a run's
// stamped notes sound at their song frames), the watchdog ("Out of sync", an output that went
// away), the emergency restart, a content change asking the player to play again, and a whole
// run through the silent output.

#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "platform/NullAudioBackend.h"
#include "playback/EventOutput.h"
#include "playback/Player.h"
#include "playback/PlayerClock.h"
#include "sampler/CAudioThread.h"
#include "sampler/LiveSampler.h"
#include "sampler/ReadInstrumentGroup.h"
#include "sampler/Sampler.h"
#include "sampler/SamplerTestFiles.h"
#include "song/Song.h"
#include "support/AudioDoubles.h"
#include "support/PlaybackDoubles.h"
#include "support/ScriptedPrompter.h"

namespace davuvi {
namespace {

using namespace std::chrono_literals;
using testing::SamplerFolder;

class Statuses final : public SamplerStatusListener {
 public:
  void samplerStatus(std::string_view text) override {
    std::lock_guard lock(mutex_);
    texts_.emplace_back(text);
  }
  bool has(std::string_view text) const {
    std::lock_guard lock(mutex_);
    for (const std::string& each : texts_)
      if (each == text) return true;
    return false;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
};

// Polls until done() or patience runs out.
template <class Done>
bool WaitFor(Done done, std::chrono::milliseconds patience = 2s) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!done() && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  return done();
}

struct AudioRig {
  SamplerFolder folder;
  OutputMonitor monitor;
  testing::VirtualSleeper sleeper;
  EventOutput output{monitor, sleeper};
  Statuses status;
  Song song;
  std::unique_ptr<Sampler> sampler;
  std::unique_ptr<AudioOutput> device;
  std::unique_ptr<CAudioThread> audio;
  std::unique_ptr<LiveSampler> live;
  std::mutex stopsMutex;
  std::vector<std::string> stops;
  bool synchronous = true;

  explicit AudioRig(
      CAudioThread::Options options = {},
      std::unique_ptr<AudioOutput> out = std::make_unique<testing::ManualAudioOutput>(),
      bool synchronousContent = true) {
    output.setPowerOnMode(DeviceMode::GM);
    output.deviceOpened();
    sampler = std::make_unique<Sampler>(output, status, EngineSettings{}, VoiceOptions{});
    output.setSampler(&sampler->voices());
    sampler->voices().setSynchronousContent(synchronousContent);
    synchronous = synchronousContent;
    device = std::move(out);
    audio = std::make_unique<CAudioThread>(sampler->engine(), *device, options);
    audio->setRunStopper([this](std::string_view message) {
      std::lock_guard lock(stopsMutex);
      stops.emplace_back(message);
    });
    live = std::make_unique<LiveSampler>(song, *sampler, *audio, output, status, folder.path());
  }
  ~AudioRig() {
    live.reset();
    audio.reset();
    output.setSampler(nullptr);
  }
  testing::ManualAudioOutput& manual() { return static_cast<testing::ManualAudioOutput&>(*device); }
  std::vector<std::string> stopped() {
    std::lock_guard lock(stopsMutex);
    return stops;
  }

  // Program 0 plays a sample at full level from its first frame (or, looped, a sine that sounds
  // as long as its note); channel 1 is routed.
  void loadSquare(bool looped = false) {
    std::vector<std::int16_t> square(44100, 12000);
    ASSERT_TRUE(WriteWavFile(folder / "sq.wav", 1, square).ok());
    FviContents fvi = NewFviFor(square, 1);
    fvi.type = 1;
    fvi.key = 60;
    ASSERT_TRUE(WriteFviFile(FviPathFor(folder / "sq.wav"), fvi).ok());
    if (looped) testing::WriteSine(folder / "sq.wav", {.looped = true});
    testing::WriteText(folder / "g.igr", testing::IgrImage({{0, "sq.wav"}}));
    testing::ScriptedPrompter prompter;
    auto group = ReadInstrumentGroup(folder / "g.igr", prompter);
    ASSERT_TRUE(group);
    sampler->content().useGroup(std::make_shared<const InstrumentGroup>(std::move(*group)));
    sampler->voices().setRouted(0, true);
    // Loaded here and now, whichever way the rig's content updates run.
    sampler->voices().setSynchronousContent(true);
    sampler->voices().UpdateSamplerContent();
    sampler->voices().setSynchronousContent(synchronous);
    ASSERT_EQ(sampler->content().loadedProgram(0), 0);
  }
  void noteOn(int key, bool fromPlayer = false) {
    output.SendEvent(EventType::NoteOn | 0, static_cast<std::uint8_t>(key), 100, kDefaultData3,
                     true, -1, fromPlayer);
  }
  // The first frame kept by the output whose left side is not silent; -1 when none.
  std::int64_t firstSounding() {
    const auto& frames = manual().frames;
    for (std::size_t i = 0; i < frames.size() / 2; ++i)
      if (frames[2 * i] != 0.0f) return static_cast<std::int64_t>(i);
    return -1;
  }
};

TEST(SamplerAudio, StampedNotesWaitForTheStartSignalAndSoundAtTheirFrame) {
  AudioRig rig;
  rig.loadSquare();
  auto& device = rig.manual();
  ASSERT_EQ(rig.audio->open(), "");
  EXPECT_FALSE(rig.audio->ready());
  device.period();
  EXPECT_TRUE(rig.audio->ready());

  // A run's note for song time 100 ms is sent before the run's clock is placed: it waits.
  rig.output.setPlayerStamp(100.0);
  rig.noteOn(60, true);
  for (int i = 0; i < 40; ++i) device.period();
  EXPECT_EQ(rig.firstSounding(), -1);

  const std::size_t before = device.runFrames.size();
  rig.audio->startSignal(std::chrono::steady_clock::now());
  for (int i = 0; i < 40; ++i) device.period();
  const std::int64_t first = rig.firstSounding();
  ASSERT_GE(first, 0);
  const auto period = static_cast<std::size_t>(first / device.periodFrames());
  ASSERT_GE(period, before);
  ASSERT_NE(device.runFrames[period], kFreeRunning);
  EXPECT_EQ(device.runFrames[period] + first % device.periodFrames(), FrameOfMs(100.0));

  // After the run a note sent at once sounds from the first frame of the next period.
  rig.audio->endRun(FrameOfMs(100.0), 1s);
  rig.sampler->voices().SamplerAllSoundsOff(0);
  device.period();
  device.period();
  ASSERT_EQ(device.frames[device.frames.size() - 2], 0.0f);
  rig.noteOn(60);
  device.period();
  EXPECT_NE(device.frames[device.frames.size() - 2 * 256], 0.0f);
  EXPECT_EQ(device.runFrames.back(), kFreeRunning);
}

TEST(SamplerAudio, TheWatchdogStopsARunWhoseMixerFallsBehindOrWhoseOutputWentAway) {
  // Limits wide enough that a loaded machine descheduling this thread for a while is not a fault.
  AudioRig rig({.outOfSyncMs = 300, .watchInterval = 5ms});
  auto& device = rig.manual();
  ASSERT_EQ(rig.audio->open(), "");
  device.period();

  // Periods at the device's pace keep the mixer with the player.
  rig.audio->startSignal(std::chrono::steady_clock::now());
  device.playFor(400ms);
  EXPECT_TRUE(rig.stopped().empty()) << rig.stopped().front();
  EXPECT_LT(rig.audio->lagMs(), 150.0);
  // A device that stops asking leaves the mixer behind.
  EXPECT_TRUE(WaitFor([&] { return !rig.stopped().empty(); }));
  EXPECT_EQ(rig.stopped(), std::vector<std::string>{std::string(kOutOfSync)});
  rig.audio->endRun(0, 0ms);

  rig.audio->startSignal(std::chrono::steady_clock::now());
  device.lose("the server shut down");
  EXPECT_TRUE(WaitFor([&] { return rig.stopped().size() == 2; }));
  EXPECT_EQ(rig.stopped().back(),
            "The Virtual Sampler's sound output went away: the server shut down");
}

TEST(LiveSampler, EmergencyRestartReopensTheOutputAndLoadsTheContentAgain) {
  for (const bool reopens : {true, false}) {
    SCOPED_TRACE(reopens);
    AudioRig rig;
    rig.loadSquare();
    auto& device = rig.manual();
    ASSERT_EQ(rig.audio->open(), "");
    rig.noteOn(60);
    device.period();
    ASSERT_EQ(rig.sampler->engine().playingVoices(), 1);

    if (!reopens) device.failOpen = "no sound device";
    const std::string failure = rig.live->SamplerEmergencyRestart();
    EXPECT_TRUE(rig.status.has(kEmergencyResetStatus));
    EXPECT_EQ(device.closes, 1);
    EXPECT_EQ(rig.sampler->engine().playingVoices(), 0);
    EXPECT_EQ(rig.sampler->voices().voiceCount(), 0);
    EXPECT_EQ(rig.sampler->content().loadedProgram(0), 0);  // loaded again
    EXPECT_EQ(rig.audio->isOpen(), reopens);
    EXPECT_EQ(failure, reopens ? ""
                               : "The Virtual Sampler's sound output could not be opened again: "
                                 "no sound device");
    EXPECT_EQ(rig.status.has(failure), !reopens);
    if (!reopens) continue;
    rig.noteOn(60);
    device.period();
    EXPECT_EQ(rig.sampler->engine().playingVoices(), 1);
  }
}

class AfterStopListener final : public PlayerListener {
 public:
  void afterStop(AfterStopAction action) override { this->action.store(action); }
  std::atomic<AfterStopAction> action{AfterStopAction::None};
};

TEST(LiveSampler, AContentChangeWhilePlayingAsksThePlayerToPlayAgain) {
  Song song;
  song.track(0).insertSorted(MakeChannelEvent(20000, EventType::NoteOn | 0, 60, 100, 10));
  OutputMonitor monitor;
  ThreadSleeper sleeper;
  EventOutput output(monitor, sleeper);
  AfterStopListener listener;
  Player player(song, output, &listener);

  LiveSampler::ContentChanged(player);  // nothing plays: nothing to do
  EXPECT_FALSE(player.isPlaying());

  ASSERT_TRUE(player.start({.startTick = 0, .endTick = 20010}, PlayerSettings{},
                           std::make_unique<SteadyPlayerClock>()));
  LiveSampler::ContentChanged(player);
  player.wait();
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(listener.action.load(), AfterStopAction::PlayAgain);
}

TEST(LiveSampler, AWaveOnOfALiveRunStartsAtItsFrame) {
  // The run's streams begin with the run's song time, not with the output's clock before it.
  AudioRig rig;
  rig.loadSquare();
  rig.song.track(0).insertSorted(MakeWaveOnEvent(120, 0, "sq.wav", 100, 1.0, 0xFFFFFFFF));
  ASSERT_EQ(rig.audio->open(), "");
  auto& device = rig.manual();
  std::thread periods([&] { device.playFor(2000ms); });
  Player player(rig.song, rig.output, nullptr, rig.live.get());
  PlayerSettings settings;
  settings.detsenddelay = 0;
  SteadyPlayerClock clock;
  player.runHere({.startTick = 0, .endTick = 240}, settings, clock);
  periods.join();
  ASSERT_EQ(rig.live->streams().size(), 1u);
  EXPECT_TRUE(rig.stopped().empty()) << rig.stopped().front();
  const std::int64_t first = rig.firstSounding();
  ASSERT_GE(first, 0);
  const auto period = static_cast<std::size_t>(first / device.periodFrames());
  ASSERT_NE(device.runFrames[period], kFreeRunning);
  // 120 ticks at 120 ticks a quarter and 120 bpm: half a second.
  EXPECT_EQ(device.runFrames[period] + first % device.periodFrames(), FrameOfMs(500.0));
}

TEST(LiveSampler, ARunOnTheSilentOutputTakesEveryCommand) {
  // 30 held notes and a Main Volume change every tick for 2.5 s: each change is a command per
  // voice, twice as many as the engine's queue holds, so only an output that drives the engine in
  // real time lets every one of them through.
  AudioRig rig({}, std::make_unique<NullAudioBackend>(), false);
  rig.loadSquare(true);
  for (int key = 0; key < 30; ++key)
    rig.song.track(0).insertSorted(
        MakeChannelEvent(0, EventType::NoteOn | 0, static_cast<std::uint8_t>(40 + key), 100, 590));
  for (std::uint32_t tick = 1; tick < 590; ++tick)
    rig.song.track(1).insertSorted(MakeChannelEvent(tick, EventType::ContrChg | 0, 7,
                                                    static_cast<std::uint8_t>(60 + tick % 60)));
  ASSERT_EQ(rig.audio->open(), "");
  Player player(rig.song, rig.output, nullptr, rig.live.get());
  PlayerSettings settings;
  settings.detsenddelay = 0;
  SteadyPlayerClock clock;
  std::atomic<int> most{0};
  std::thread watcher([&] {
    while (!player.isPlaying()) std::this_thread::sleep_for(1ms);
    while (player.isPlaying()) {
      most.store(std::max(most.load(), rig.sampler->engine().playingVoices()));
      std::this_thread::sleep_for(10ms);
    }
  });
  player.runHere({.startTick = 0, .endTick = 600}, settings, clock);
  watcher.join();
  EXPECT_EQ(most.load(), 30);
  EXPECT_EQ(rig.sampler->engine().droppedCommands(), 0u);
  EXPECT_TRUE(rig.stopped().empty()) << rig.stopped().front();
  EXPECT_FALSE(rig.audio->inRun());
  // Every voice is released and ends.
  EXPECT_TRUE(WaitFor([&] {
    EventOutput::Hold hold(rig.output);
    return rig.sampler->voices().voiceCount() == 0;
  }));
}

}  // namespace
}  // namespace davuvi
