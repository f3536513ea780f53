/*
 * Walks a run's events from its start tick and builds the WaveOn stream list the mixer plays,
 * counts the sampler notes to be played, and answers anchor queries. begin resets the run. Each
 * event then adds a stream record, with positions on the output clock and a data offset for a
 * stream already running at the start point, or counts a note. Wave headers are looked up in the
 * cache, then in an overflow map, and a file is opened only when neither holds it.
 */
#include "sampler/StreamPreScan.h"

#include <algorithm>
#include <limits>

#include "sampler/WavFormat.h"
#include "song/Song.h"

namespace davuvi {
namespace {

// The length a WaveOn carries when it plays its whole wave.
constexpr std::uint32_t kWholeWave = 0xFFFFFFFF;
// Record positions are 32-bit, so this largest value stands for a stop that never comes.
constexpr std::int64_t kNever = std::numeric_limits<std::int32_t>::max();

std::int32_t Position(std::int64_t clock) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(clock, 0, kNever));
}

}  // namespace

StreamPreScan::StreamPreScan(const Song& song, Sampler& sampler, RoutedChannel routed,
                             std::filesystem::path songDirectory)
    : song_(song),
      sampler_(sampler),
      routed_(std::move(routed)),
      songDirectory_(std::move(songDirectory)) {}

void StreamPreScan::setSongDirectory(std::filesystem::path songDirectory) {
  // The same folder keeps what was read. Another folder clears both stores, since the same names
  // may now find other files.
  if (songDirectory == songDirectory_) return;
  songDirectory_ = std::move(songDirectory);
  cache_.clear();
  moreInfos_.clear();
}

std::int64_t StreamPreScan::clockOfTick(std::uint64_t tick) const {
  return FrameOfMs(song_.TickToMs(static_cast<std::int64_t>(tick))) * kOutputBytesPerFrame;
}

const WaveInfo* StreamPreScan::waveInfo(std::string_view name, bool isWaveOn) {
  if (const WaveInfo* known = cache_.find(name)) return known;
  if (const auto found = moreInfos_.find(name); found != moreInfos_.end()) return &found->second;
  const WaveInfoResult result = OpenWaveInfo(name, songDirectory_, &cache_);
  if (!result.ok) {
    // Only the first WaveOn failure is kept, for the run's single message. Note waves fail without
    // a message.
    if (isWaveOn && waveOnError_.empty()) waveOnError_ = result.error;
    return nullptr;
  }
  // The cache only saves opening a file again: a full one never keeps a wave from playing.
  if (const WaveInfo* stored = cache_.find(name)) return stored;
  // The cache had no room for it. The map keeps element addresses stable, so the returned pointer
  // stays valid.
  return &moreInfos_.emplace(std::string(name), result.info).first->second;
}

double StreamPreScan::anchorMs(const Event& event) {
  if (!IsChannelStatus(event.status) || !routed_(event.channel())) return 0.0;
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
    noteAnchors_.build(song_, *group, routed_,
                       [this](std::string_view name) { return waveInfo(name, false); });
  return noteAnchors_.anchorMs(event);
}

void StreamPreScan::begin(std::uint32_t startTick) {
  // A new list object, so a list already handed to a mixer keeps its contents.
  streams_ = std::make_shared<WaveOnList>();
  noteAnchors_.clear();
  notes_ = 0;
  waveOnError_.clear();
  startTick_ = startTick;
  startClock_ = clockOfTick(startTick);
}

void StreamPreScan::addStream(const Event& event, int track, const WaveInfo& info) {
  WaveOnStream stream;
  stream.channels = info.header.channels;
  if (info.fvi.hasLoop()) {
    stream.loopStart = info.fvi.loopStart;
    stream.loopEnd = info.fvi.loopEnd;
  }
  // Clamped to the largest 32-bit value so it fits the record's field.
  stream.dataLength = static_cast<std::int32_t>(std::min<std::uint32_t>(info.heldLength, kNever));
  stream.stretch = event.stretchFactor() > 0 ? event.stretchFactor() : 1.0;
  const std::int64_t start = clockOfTick(event.tick);
  // A whole-wave length has no end tick, so stop is kNever. The fade starts at the stop position.
  const std::int64_t end =
      event.length == kWholeWave ? -1 : std::int64_t{event.tick} + event.length;
  stream.fadeStartPosition = stream.stopPosition =
      end < 0 ? kNever : Position(clockOfTick(static_cast<std::uint64_t>(end)));
  // Streams that are over by the start point are not added.
  if (stream.stopPosition <= startClock_) return;
  // A stream that began before the start point starts there, that far into its data.
  const double bytesPerOutputFrame = stream.channels * 2.0 / stream.stretch;
  if (start < startClock_) {
    // Example: stereo at stretch 1, begun 17640 clock bytes (4410 frames) before the start, starts
    // 4410 x 4 = 17640 bytes into its data. A non-looping stream already past its data is left
    // out.
    stream.initialPosition = static_cast<double>(startClock_ - start) / 4.0 * bytesPerOutputFrame;
    if (stream.loopStart < 0 && stream.initialPosition >= stream.dataLength) return;
  }
  stream.startPosition = stream.startPositionCopy = Position(std::max(start, startClock_));
  stream.midiChannel = event.channel();
  stream.trackIndex = track;
  stream.gainLeft = stream.gainRight =
      static_cast<int>((info.fvi.relativeVolume + 100) / 100.0 * event.data2);
  stream.fileName = info.path.string();
  // The list grows by 500 records at a time.
  if (streams_->capacity() == streams_->size()) streams_->reserve(streams_->size() + 500);
  streams_->push_back(std::move(stream));
}

void StreamPreScan::event(const Event& event, int track) {
  if (!IsChannelStatus(event.status) || !routed_(event.channel())) return;
  // A track muted at scan time adds nothing to the run.
  if (song_.track(track).muted) return;
  if (event.type() == EventType::WaveOn) {
    if (const WaveInfo* info = waveInfo(event.waveFile(), true)) addStream(event, track, *info);
    return;
  }
  // Only sounding NoteOns from the start tick on count, and only while the sampler's content is
  // loaded.
  if (event.type() == EventType::NoteOn && event.data2 > 0 && event.tick >= startTick_ &&
      sampler_.content().contentLoaded())
    ++notes_;
}

}  // namespace davuvi
