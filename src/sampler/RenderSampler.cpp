#include "sampler/RenderSampler.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "sampler/SampleLookup.h"
#include "song/Song.h"

namespace davuvi {
namespace {

// The length a WaveOn carries when it plays its whole wave.
constexpr std::uint32_t kWholeWave = 0xFFFFFFFF;
constexpr std::int64_t kNever = std::numeric_limits<std::int32_t>::max();
constexpr int kDrumPanParameter = 6;
constexpr int kReleaseNrpn = 7;
constexpr int kXgReleaseController = 24;

std::int32_t Position(std::int64_t clock) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(clock, 0, kNever));
}

SamplerChannelView ViewOf(const DeviceState& state, const std::array<bool, kMidiChannels>& routed) {
  SamplerChannelView view;
  view.mode = state.deviceMode();
  for (int channel = 0; channel < kMidiChannels; ++channel) {
    view.program[channel] = state.program[channel];
    view.drumPart[channel] = state.drumPart[channel];
    view.routed[channel] = routed[channel];
  }
  for (int set = 0; set < kDrumSets; ++set) view.sfxKit[set] = state.sfxKit[set] != 0;
  return view;
}

}  // namespace

RenderSampler::RenderSampler(const Song& song, RenderSetup setup, RenderListener* listener)
    : song_(song), setup_(std::move(setup)), listener_(listener) {}

std::int64_t RenderSampler::clockOfTick(std::uint64_t tick) const {
  return OutputClockOfMs(song_.TickToMs(static_cast<std::int64_t>(tick)));
}

const WaveInfo* RenderSampler::waveInfo(std::string_view name, bool isWaveOn) {
  if (const WaveInfo* known = cache_.find(name)) return known;
  const WaveInfoResult result = OpenWaveInfo(name, setup_.songDirectory, &cache_);
  if (!result.ok) {
    if (isWaveOn && waveOnError_.empty()) waveOnError_ = result.error;
    return nullptr;
  }
  return cache_.find(name);
}

double RenderSampler::anchorMs(const Event& event) {
  const WaveInfo* info = nullptr;
  double stretch = 1.0;
  if (event.type() == EventType::WaveOn && isRouted(event.channel())) {
    info = waveInfo(event.waveFile(), true);
    stretch = event.stretchFactor();
  }
  if (info == nullptr || info->fvi.anchor < 0) return 0.0;
  const int channels = std::max<int>(1, info->header.channels);
  return ((info->fvi.anchor - 44) / 2.0 / 44100.0 * 1000.0) / channels * stretch;
}

void RenderSampler::beginPreScan(const DeviceState& songState, std::uint32_t startTick, bool) {
  input_ = std::make_shared<StreamMixInput>();
  cache_.clear();
  waveOnError_.clear();
  startClock_ = clockOfTick(startTick);
  for (int channel = 0; channel < kMidiChannels; ++channel) {
    ChannelParams& start = input_->startValues[channel];
    start.mainVolume = songState.controllers[channel][5];
    start.balance = songState.controllers[channel][6];
    start.pan = songState.controllers[channel][7];
    start.expression = songState.controllers[channel][8];
    start.bendRange = songState.rpn[channel][kRpnPitchBendSensitivity];
    start.pitchWheel = PitchWheelValue(songState.wheelLsb[channel], songState.wheelMsb[channel]);
  }
}

void RenderSampler::addStream(const Event& event, int track, const WaveInfo& info, double stretch,
                              int gain, std::int64_t stopTick, std::int64_t fadeTick, int drumPan) {
  WaveOnStream stream;
  stream.channels = info.header.channels;
  if (info.fvi.hasLoop() && info.fvi.loopEnd > info.fvi.loopStart) {
    stream.loopStart = info.fvi.loopStart;
    stream.loopEnd = info.fvi.loopEnd;
  }
  stream.dataLength = static_cast<std::int32_t>(info.dataLength);
  stream.stretch = stretch;
  const std::int64_t start = clockOfTick(event.tick);
  stream.fadeStartPosition =
      fadeTick < 0 ? kNever : Position(clockOfTick(static_cast<std::uint64_t>(fadeTick)));
  stream.stopPosition =
      stopTick < 0 ? kNever : Position(clockOfTick(static_cast<std::uint64_t>(stopTick)));
  if (stream.stopPosition <= startClock_) return;
  // A stream that began before the start point starts there, that far into its data.
  const double bytesPerOutputFrame = stream.channels * 2.0 / stretch;
  if (start < startClock_) {
    stream.initialPosition = static_cast<double>(startClock_ - start) / 4.0 * bytesPerOutputFrame;
    if (stream.loopStart < 0 && stream.initialPosition >= stream.dataLength) return;
  }
  stream.startPosition = stream.startPositionCopy = Position(std::max(start, startClock_));
  stream.midiChannel = event.channel();
  stream.trackIndex = track;
  stream.gainLeft = stream.gainRight = gain;
  // A drum note is panned by its key's drum-map pan.
  if (drumPan >= 0 && drumPan < 64) stream.gainRight = stream.gainRight * drumPan / 64;
  if (drumPan > 64) stream.gainLeft = stream.gainLeft * (128 - drumPan) / 64;
  stream.fileName = info.path.string();
  if (input_->streams.capacity() == input_->streams.size())
    input_->streams.reserve(input_->streams.size() + 500);
  input_->streams.push_back(std::move(stream));
}

void RenderSampler::queueParams(const Event& event) {
  const int channel = event.channel();
  const std::int32_t position = Position(clockOfTick(event.tick));
  ChannelParamQueue& queue = input_->queues[channel];
  switch (event.type()) {
    case EventType::ContrChg:
      if (event.data1 == ControllerIndex::kMainVolume)
        queue.append(position, ChannelParamKind::MainVolume, event.data2);
      if (event.data1 == ControllerIndex::kPanorama)
        queue.append(position, ChannelParamKind::Pan, event.data2);
      if (event.data1 == ControllerIndex::kBalance)
        queue.append(position, ChannelParamKind::Balance, event.data2);
      if (event.data1 == ControllerIndex::kExpression)
        queue.append(position, ChannelParamKind::Expression, event.data2);
      break;
    case EventType::RPN:
      if (event.data1 == kRpnPitchBendSensitivity)
        queue.append(position, ChannelParamKind::BendRange, event.data2);
      break;
    case EventType::PitchBend:
      queue.append(position, ChannelParamKind::PitchWheel,
                   PitchWheelValue(event.data1, event.data2));
      break;
    default:
      break;
  }
}

void RenderSampler::preScanEvent(const Event& event, int track, const DeviceState& songState) {
  if (!IsChannelStatus(event.status) || !isRouted(event.channel())) return;
  queueParams(event);
  if (event.type() == EventType::WaveOn) {
    const WaveInfo* info = waveInfo(event.waveFile(), true);
    if (info == nullptr) return;
    const double stretch = event.stretchFactor() > 0 ? event.stretchFactor() : 1.0;
    const int gain = static_cast<int>((info->fvi.relativeVolume + 100) / 100.0 * event.data2);
    const std::int64_t end =
        event.length == kWholeWave ? -1 : std::int64_t{event.tick} + event.length;
    addStream(event, track, *info, stretch, gain, end, end, -1);
    return;
  }
  if (event.type() != EventType::NoteOn || setup_.group == nullptr || event.data2 == 0) return;
  const SamplerChannelView view = ViewOf(songState, setup_.routed);
  const auto choice = SampleLookup(setup_.group, view, event.channel(), event.data1);
  if (!choice) return;
  const WaveInfo* info = waveInfo(choice->fileName, false);
  if (info == nullptr) return;
  const int gain = static_cast<int>((info->fvi.relativeVolume + 100) / 100.0 * event.data2);
  const std::int64_t noteEnd = std::int64_t{event.tick} + std::max<std::uint32_t>(event.length, 1);
  std::int64_t stop = noteEnd;
  int drumPan = -1;
  if (view.isDrumChannel(event.channel())) {
    const int set = songState.drumPart[event.channel()];
    if (set >= 1 && set <= kDrumSets)
      drumPan = songState.drumMap[set - 1][event.data1][kDrumPanParameter];
  } else {
    const int channel = event.channel();
    const int rt = ReleaseValue(songState.deviceMode(), songState.nrpn[channel][kReleaseNrpn],
                                songState.controllers[channel][kXgReleaseController]);
    stop += ReleaseTicks(songState.program[channel], rt, song_.ticksPerQuarter);
  }
  addStream(event, track, *info, choice->keyRatio, gain, stop, noteEnd, drumPan);
}

void RenderSampler::render(const std::atomic<bool>& stop) {
  FileBlockSource source;
  RenderJob job;
  job.output = setup_.output;
  job.input = input_;
  job.settings = setup_.mixer;
  job.startClock = startClock_;
  job.endClock = RenderEndClockOfMs(song_.TickToMs(setup_.endTick));
  result_ = RenderToWave(job, source, listener_, &stop);
}

}  // namespace davuvi
