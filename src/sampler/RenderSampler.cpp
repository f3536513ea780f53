/*
 * Plays the sampler's part of a render. The constructor points the voices at the song and its
 * routed channels, and the pre-scan collects WaveOn streams and anchors. startAudio opens the
 * output file through RenderFile and starts the engine's streams. renderUntil renders up to each
 * song time the player reaches, and returns false unless startAudio got as far as starting.
 * stopAudio closes the file and silences the engine.
 */
#include "sampler/RenderSampler.h"

#include <set>

#include "song/Song.h"

namespace davuvi {

RenderSampler::RenderSampler(const Song& song, Sampler& sampler, RenderSetup setup,
                             RenderListener* listener)
    : song_(song),
      sampler_(sampler),
      setup_(std::move(setup)),
      file_(sampler.engine(), listener),
      preScan_(
          song, sampler, [this](int channel) { return isRouted(channel); }, setup_.songDirectory) {
  sampler_.voices().setSynchronousContent(true);
  sampler_.voices().setSong(&song_);
  for (int channel = 0; channel < kMidiChannels; ++channel)
    sampler_.voices().setRouted(channel, setup_.routed[channel]);
}

bool RenderSampler::holdsContent() const {
  return sampler_.content().contentLoaded();
}

double RenderSampler::anchorMs(const Event& event) {
  return preScan_.anchorMs(event);
}

void RenderSampler::beginPreScan(const DeviceState&, std::uint32_t startTick, bool) {
  preScan_.begin(startTick);
  // The samples of the channels' programs as the run begins; the program changes of the chase
  // and of the song load theirs as they come.
  sampler_.voices().UpdateSamplerContent();
}

void RenderSampler::preScanEvent(const Event& event, int track, const DeviceState&) {
  preScan_.event(event, track);
}

bool RenderSampler::playsOutputFile() const {
  std::error_code error;
  // A missing output file cannot be one the song plays. The error_code overloads keep a failing
  // check from throwing.
  if (!std::filesystem::exists(setup_.output, error)) return false;
  std::set<std::string> files;
  for (const WaveOnStream& stream : *preScan_.streams()) files.insert(stream.fileName);
  if (const auto group = sampler_.content().group()) {
    for (const auto& samples : group->programs)
      for (const InstrumentSample& sample : samples) files.insert(sample.path.string());
    for (const auto& drum : group->drums)
      if (drum) files.insert(drum->string());
  }
  for (const std::string& file : files)
    if (std::filesystem::equivalent(file, setup_.output, error)) return true;
  return false;
}

void RenderSampler::startAudio() {
  result_ = RenderResult{};
  if (playsOutputFile()) {
    result_.error =
        "Can't create wave file " + setup_.output.string() + "\n\nThe song plays this file.";
    return;
  }
  // Each track's mute flag is copied into the flags handed to the engine's stream run.
  for (int track = 0; track < kTrackSlots; ++track)
    (*mutes_)[static_cast<std::size_t>(track)].store(song_.track(track).muted);
  const std::int64_t startFrame = preScan_.startClock() / kOutputBytesPerFrame;
  if (!file_.begin(setup_.output, startFrame, RenderEndClockOfMs(song_.TickToMs(setup_.endTick)))) {
    result_ = file_.result();
    return;
  }
  running_ = true;
  // run_ is a member, so the pointer posted with BeginStreams stays valid as long as this object
  // lives.
  run_ = StreamRun{.streams = preScan_.streams(), .source = &source_, .mutes = mutes_.get()};
  EngineCommand begin;
  begin.kind = EngineCommandKind::BeginStreams;
  begin.run = &run_;
  sampler_.engine().post(begin);
  sampler_.voices().sendChannelValues();
}

bool RenderSampler::renderUntil(double songMs) {
  return running_ && file_.advanceTo(FrameOfMs(songMs));
}

void RenderSampler::stopAudio(bool rangeEnded) {
  if (!running_) return;
  running_ = false;
  // The file is finished before the engine is reset, so a render that reached its range end still
  // renders its last block from the voices that are sounding.
  file_.finish(rangeEnded);
  // What still sounds at the end is cut, as Stop cuts it.
  sampler_.engine().reset();
  sampler_.voices().forgetVoices();
  result_ = file_.result();
}

}  // namespace davuvi
