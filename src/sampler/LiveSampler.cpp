#include "sampler/LiveSampler.h"

#include <algorithm>
#include <thread>

#include "playback/EventOutput.h"
#include "playback/Player.h"
#include "sampler/WavFormat.h"
#include "song/Song.h"

namespace davuvi {
namespace {

// How long the end of a run waits for the engine to mix past the run's last commands, beyond the
// output's own delay.
constexpr std::chrono::milliseconds kEndPatience{1000};
// How long a run waits for an output just opened to flow (a PulseAudio sink may take most of a
// second to wake up); past it the run starts and the watchdog judges.
constexpr std::chrono::milliseconds kReadyPatience{3000};

}  // namespace

LiveSampler::LiveSampler(const Song& song, Sampler& sampler, CAudioThread& audio,
                         EventOutput& output, SamplerStatusListener& status,
                         std::filesystem::path songDirectory)
    : song_(song),
      sampler_(sampler),
      audio_(audio),
      output_(output),
      status_(status),
      preScan_(
          song, sampler, [this](int channel) { return isRouted(channel); },
          std::move(songDirectory)) {
  sampler_.voices().setSong(&song_);
}

LiveSampler::~LiveSampler() {
  if (streamsBegun_) {
    // The engine never let go of the streams (a device that stopped asking): it is stopped so
    // that it can.
    audio_.close();
    sampler_.engine().reset();
    sampler_.voices().forgetVoices();
  }
}

void LiveSampler::beginPreScan(const DeviceState&, std::uint32_t startTick, bool) {
  preScan_.begin(startTick);
  // The samples of the channels' programs as the run begins, loaded on the content worker.
  sampler_.voices().UpdateSamplerContent();
}

void LiveSampler::preScanEvent(const Event& event, int track, const DeviceState&) {
  preScan_.event(event, track);
}

void LiveSampler::startAudio() {
  if (!audio_.isOpen()) return;
  audio_.waitUntilReady(kReadyPatience);
  if (streamsBegun_) releaseStreams(kEndPatience);
  if (streamsBegun_) return;  // the previous run's streams are still held
  for (int track = 0; track < kTrackSlots; ++track)
    (*mutes_)[static_cast<std::size_t>(track)].store(song_.track(track).muted);
  source_ = std::make_unique<ReadAheadBlockSource>(preScan_.streams(), preScan_.startClock());
  run_ = StreamRun{.streams = preScan_.streams(), .source = source_.get(), .mutes = mutes_.get()};
  EngineCommand begin = MakeCommand(EngineCommandKind::BeginStreams);
  // Applied when the engine reaches the run's first frame, that is once the run is placed.
  begin.frame = preScan_.startClock() / kOutputBytesPerFrame;
  begin.run = &run_;
  streamsBegun_ = sampler_.engine().post(begin);
  sampler_.voices().sendChannelValues();
}

void LiveSampler::startSignal(std::chrono::steady_clock::time_point songZero) {
  if (audio_.isOpen()) audio_.startSignal(songZero);
}

void LiveSampler::stopAudio(bool) {
  const std::int64_t lastFrame = FrameOfMs(std::max(output_.playerStamp(), 0.0));
  if (streamsBegun_ && releaseTarget_ == 0) {
    EngineCommand end = MakeCommand(EngineCommandKind::EndStreams);
    end.frame = lastFrame;
    const std::uint64_t before = sampler_.engine().streamsReleased();
    if (sampler_.engine().post(end)) releaseTarget_ = before + 1;
  }
  const AudioStreamInfo info = audio_.output().info();
  const auto schedule = std::chrono::milliseconds(
      info.deviceRate > 0 ? 1000LL * info.scheduleFrames / info.deviceRate : 0);
  audio_.endRun(lastFrame, kEndPatience + schedule);
  if (streamsBegun_) releaseStreams(kEndPatience);
}

void LiveSampler::releaseStreams(std::chrono::milliseconds patience) {
  if (releaseTarget_ == 0) return;
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (sampler_.engine().streamsReleased() < releaseTarget_ && audio_.isOpen() &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (sampler_.engine().streamsReleased() < releaseTarget_) return;
  streamsBegun_ = false;
  releaseTarget_ = 0;
  source_.reset();
}

std::string LiveSampler::SamplerEmergencyRestart() {
  EventOutput::Hold hold(output_);
  const bool content = sampler_.content().contentLoaded();
  if (content) status_.samplerStatus(kEmergencyResetStatus);
  audio_.close();
  // Nothing mixes now: every voice and stream stops and gives back its sample.
  sampler_.engine().reset();
  sampler_.voices().forgetVoices();
  if (streamsBegun_) {
    streamsBegun_ = false;
    releaseTarget_ = 0;
    source_.reset();
  }
  if (content) {
    sampler_.content().releaseAllSamples();
    sampler_.voices().UpdateSamplerContent();
  }
  const std::string error = audio_.open();
  if (error.empty()) return {};
  std::string failure = "The Virtual Sampler's sound output could not be opened again: ";
  failure.append(error);
  status_.samplerStatus(failure);
  return failure;
}

void LiveSampler::ContentChanged(Player& player) {
  if (!player.isPlaying()) return;
  player.setAfterStop(AfterStopAction::PlayAgain);
  player.stopRun();
}

GroupLoadOutcome LiveSampler::LoadInstrumentGroup(const std::filesystem::path& path,
                                                  Settings& settings, Prompter& prompter,
                                                  Player& player) {
  const GroupLoadOutcome outcome = sampler_.content().LoadInstrumentGroup(path, settings, prompter);
  if (outcome == GroupLoadOutcome::Loaded) ContentChanged(player);
  return outcome;
}

}  // namespace davuvi
