#include "sampler/RenderSampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "song/Song.h"

namespace davuvi {
namespace {

// The length a WaveOn carries when it plays its whole wave.
constexpr std::uint32_t kWholeWave = 0xFFFFFFFF;
constexpr std::int64_t kNever = std::numeric_limits<std::int32_t>::max();

std::int32_t Position(std::int64_t clock) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(clock, 0, kNever));
}

}  // namespace

RenderSampler::RenderSampler(const Song& song, Sampler& sampler, RenderSetup setup,
                             RenderListener* listener)
    : song_(song), sampler_(sampler), setup_(std::move(setup)), file_(sampler.engine(), listener) {
  sampler_.voices().setSynchronousContent(true);
  sampler_.voices().setSong(&song_);
  for (int channel = 0; channel < kMidiChannels; ++channel)
    sampler_.voices().setRouted(channel, setup_.routed[channel]);
}

bool RenderSampler::holdsContent() const {
  return sampler_.content().contentLoaded();
}

std::int64_t RenderSampler::clockOfTick(std::uint64_t tick) const {
  return FrameOfMs(song_.TickToMs(static_cast<std::int64_t>(tick))) * kOutputBytesPerFrame;
}

const WaveInfo* RenderSampler::waveInfo(std::string_view name, bool isWaveOn) {
  if (const WaveInfo* known = cache_.find(name)) return known;
  if (const auto found = moreInfos_.find(name); found != moreInfos_.end()) return &found->second;
  const WaveInfoResult result = OpenWaveInfo(name, setup_.songDirectory, &cache_);
  if (!result.ok) {
    if (isWaveOn && waveOnError_.empty()) waveOnError_ = result.error;
    return nullptr;
  }
  // The cache only saves opening a file again: a full one never keeps a wave from playing.
  if (const WaveInfo* stored = cache_.find(name)) return stored;
  return &moreInfos_.emplace(std::string(name), result.info).first->second;
}

double RenderSampler::anchorMs(const Event& event) {
  if (!IsChannelStatus(event.status) || !isRouted(event.channel())) return 0.0;
  if (event.type() == EventType::WaveOn) {
    const WaveInfo* info = waveInfo(event.waveFile(), true);
    return info != nullptr
               ? AnchorMsOf(*info, event.stretchFactor() > 0 ? event.stretchFactor() : 1.0)
               : 0.0;
  }
  if (event.type() != EventType::NoteOn) return 0.0;
  const auto group = sampler_.content().group();
  if (!group) return 0.0;
  // Asked before the run moves any Event: the song is walked once, its Events where they are.
  if (!noteAnchors_.built())
    noteAnchors_.build(
        song_, *group, [this](int channel) { return isRouted(channel); },
        [this](std::string_view name) { return waveInfo(name, false); });
  return noteAnchors_.anchorMs(event);
}

void RenderSampler::beginPreScan(const DeviceState&, std::uint32_t startTick, bool) {
  streams_ = std::make_shared<WaveOnList>();
  noteAnchors_.clear();
  notes_ = 0;
  waveOnError_.clear();
  startTick_ = startTick;
  startClock_ = clockOfTick(startTick);
  // The samples of the channels' programs as the run begins; the program changes of the chase
  // and of the song load theirs as they come.
  sampler_.voices().UpdateSamplerContent();
}

void RenderSampler::addStream(const Event& event, int track, const WaveInfo& info) {
  WaveOnStream stream;
  stream.channels = info.header.channels;
  if (info.fvi.hasLoop()) {
    stream.loopStart = info.fvi.loopStart;
    stream.loopEnd = info.fvi.loopEnd;
  }
  stream.dataLength = static_cast<std::int32_t>(std::min<std::uint32_t>(info.heldLength, kNever));
  stream.stretch = event.stretchFactor() > 0 ? event.stretchFactor() : 1.0;
  const std::int64_t start = clockOfTick(event.tick);
  const std::int64_t end =
      event.length == kWholeWave ? -1 : std::int64_t{event.tick} + event.length;
  stream.fadeStartPosition = stream.stopPosition =
      end < 0 ? kNever : Position(clockOfTick(static_cast<std::uint64_t>(end)));
  if (stream.stopPosition <= startClock_) return;
  // A stream that began before the start point starts there, that far into its data.
  const double bytesPerOutputFrame = stream.channels * 2.0 / stream.stretch;
  if (start < startClock_) {
    stream.initialPosition = static_cast<double>(startClock_ - start) / 4.0 * bytesPerOutputFrame;
    if (stream.loopStart < 0 && stream.initialPosition >= stream.dataLength) return;
  }
  stream.startPosition = stream.startPositionCopy = Position(std::max(start, startClock_));
  stream.midiChannel = event.channel();
  stream.trackIndex = track;
  stream.gainLeft = stream.gainRight =
      static_cast<int>((info.fvi.relativeVolume + 100) / 100.0 * event.data2);
  stream.fileName = info.path.string();
  if (streams_->capacity() == streams_->size()) streams_->reserve(streams_->size() + 500);
  streams_->push_back(std::move(stream));
}

void RenderSampler::preScanEvent(const Event& event, int track, const DeviceState&) {
  if (!IsChannelStatus(event.status) || !isRouted(event.channel())) return;
  if (song_.track(track).muted) return;
  if (event.type() == EventType::WaveOn) {
    if (const WaveInfo* info = waveInfo(event.waveFile(), true)) addStream(event, track, *info);
    return;
  }
  if (event.type() == EventType::NoteOn && event.data2 > 0 && event.tick >= startTick_ &&
      holdsContent())
    ++notes_;
}

bool RenderSampler::playsOutputFile() const {
  std::error_code error;
  if (!std::filesystem::exists(setup_.output, error)) return false;
  std::set<std::string> files;
  for (const WaveOnStream& stream : *streams_) files.insert(stream.fileName);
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
  for (int track = 0; track < kTrackSlots; ++track)
    (*mutes_)[static_cast<std::size_t>(track)].store(song_.track(track).muted);
  const std::int64_t startFrame = startClock_ / kOutputBytesPerFrame;
  if (!file_.begin(setup_.output, startFrame, RenderEndClockOfMs(song_.TickToMs(setup_.endTick)))) {
    result_ = file_.result();
    return;
  }
  running_ = true;
  run_ = StreamRun{.streams = streams_, .source = &source_, .mutes = mutes_.get()};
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
  file_.finish(rangeEnded);
  // What still sounds at the end is cut, as Stop cuts it.
  sampler_.engine().reset();
  sampler_.voices().forgetVoices();
  result_ = file_.result();
}

}  // namespace davuvi
