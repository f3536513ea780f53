// The engine's WaveOn streams: started at their frames from the run's list, played from blocks
// of their file, following their channel's values, ended by their data, their stop frame or the
// end of the run.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

#include "sampler/EngineStreams.h"
#include "sampler/WavFormat.h"

namespace davuvi {
namespace {

constexpr std::int64_t kNoFrame = std::numeric_limits<std::int64_t>::max();

std::int64_t FrameOfPosition(std::int32_t outputBytes) {
  return outputBytes / static_cast<std::int32_t>(kOutputBytesPerFrame);
}

}  // namespace

void SamplerEngine::Channel::update() {
  pitch = PitchWheelFactor(params.bendRange, params.pitchWheel);
  const double level = params.expression / 127.0 * (params.mainVolume / 127.0);
  gainLeft = level;
  gainRight = level;
  for (const int pan : {params.pan, params.balance}) {
    if (pan < 64) gainRight *= pan / 64.0;
    if (pan > 64) gainLeft *= (128 - pan) / 64.0;
  }
}

void SamplerEngine::beginStreams(StreamRun* run) {
  endStreams();
  run_ = run;
  nextRecord_ = 0;
}

void SamplerEngine::endStreams() {
  while (streamMask_ != 0) endStream(std::countr_zero(streamMask_));
  run_ = nullptr;
  nextRecord_ = 0;
}

std::int64_t SamplerEngine::nextStreamFrame() const {
  if (run_ == nullptr || !run_->streams || nextRecord_ >= run_->streams->size()) return kNoFrame;
  return FrameOfPosition((*run_->streams)[nextRecord_].startPosition);
}

void SamplerEngine::startDueStreams(std::int64_t frame) {
  if (run_ == nullptr || !run_->streams) return;
  const WaveOnList& records = *run_->streams;
  while (nextRecord_ < records.size() &&
         FrameOfPosition(records[nextRecord_].startPosition) <= frame) {
    const std::size_t recordIndex = nextRecord_++;
    const WaveOnStream& record = records[recordIndex];
    if (record.midiChannel == kSkippedStreamChannel) continue;
    // Records the mixer could not play sensibly (no channel to follow, no speed) are skipped
    // like those whose file does not open.
    if (!IsChannel(record.midiChannel)) continue;
    if (record.channels != 1 && record.channels != 2) continue;
    if (!(record.stretch > 0.0) || !std::isfinite(record.stretch)) continue;
    // With every slot busy the record is dropped, as are later due records while no stream
    // ends.
    if (streamMask_ == ~std::uint64_t{0}) {
      droppedStreams_.fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    const int index = std::countr_one(streamMask_);
    if (run_->source == nullptr || !run_->source->openStream(index, recordIndex, record)) continue;

    Stream& stream = (*streams_)[static_cast<std::size_t>(index)];
    const std::int64_t frameBytes = 2 * record.channels;
    stream.channels = record.channels;
    stream.blockFrames = static_cast<std::int64_t>(kStreamBlockBytes) / frameBytes;
    stream.dataFrames = std::max<std::int64_t>(record.dataLength, 0) / frameBytes;
    stream.looping = record.loopStart >= 0;
    stream.loopStart =
        std::max<std::int64_t>(std::int64_t{record.loopStart} - kWavHeaderSize, 0) / frameBytes;
    stream.loopEnd = (std::int64_t{record.loopEnd} - kWavHeaderSize) / frameBytes;
    // A loop that ends before it starts, or beyond the data, would never come round: such a
    // stream plays to the end of its data.
    if (stream.looping &&
        (stream.loopEnd <= stream.loopStart || stream.loopEnd > stream.dataFrames))
      stream.looping = false;
    stream.stretch = record.stretch;
    stream.fadeStart = FrameOfPosition(record.fadeStartPosition);
    stream.stop = FrameOfPosition(record.stopPosition);
    stream.channel = record.midiChannel;
    stream.track = record.trackIndex;
    stream.gainLeft = record.gainLeft / 127.0;
    stream.gainRight = record.gainRight / 127.0;
    const double initial = record.initialPosition > 0.0 && std::isfinite(record.initialPosition)
                               ? record.initialPosition / static_cast<double>(frameBytes)
                               : 0.0;
    stream.position = static_cast<std::uint64_t>(initial * 4294967296.0);
    stream.pitch = 1.0;
    stream.step = StepOfRatio(1.0 / record.stretch);
    stream.wrapped = false;
    for (Stream::Block& block : stream.blocks) block.tag = -1;
    stream.current = -1;
    streamMask_ |= std::uint64_t{1} << index;
  }
}

void SamplerEngine::endStream(int index) {
  streamMask_ &= ~(std::uint64_t{1} << index);
  if (run_ != nullptr && run_->source != nullptr) run_->source->closeStream(index);
}

const std::int16_t* SamplerEngine::streamBlock(Stream& stream, int index, std::int32_t block) {
  for (int b = 0; b < Stream::kBlocks; ++b) {
    Stream::Block& held = stream.blocks[static_cast<std::size_t>(b)];
    if (held.tag == block) {
      held.lastUse = ++stream.uses;
      stream.current = b;
      return held.data;
    }
  }
  int oldest = 0;
  for (int b = 1; b < Stream::kBlocks; ++b)
    if (stream.blocks[static_cast<std::size_t>(b)].lastUse <
        stream.blocks[static_cast<std::size_t>(oldest)].lastUse)
      oldest = b;
  Stream::Block& fresh = stream.blocks[static_cast<std::size_t>(oldest)];
  fresh.tag = -1;
  const int valid = run_->source->readBlock(
      index, block, {reinterpret_cast<std::uint8_t*>(fresh.data), kStreamBlockBytes});
  if (valid == kBlockNotReady) return nullptr;  // silence until it arrives
  fresh.tag = block;
  fresh.firstFrame = std::int64_t{block} * stream.blockFrames;
  fresh.validFrames = valid / (2 * stream.channels);
  fresh.lastUse = ++stream.uses;
  stream.current = oldest;
  return fresh.data;
}

// One sample of the stream's data in playback order: after the loop end come the loop's first
// frames, and once the stream has come round, before the loop start lie the loop's last ones.
float SamplerEngine::streamTap(Stream& stream, std::int64_t frame, int side) {
  if (stream.looping) {
    const std::int64_t length = stream.loopEnd - stream.loopStart;
    if (frame >= stream.loopEnd) frame = stream.loopStart + (frame - stream.loopStart) % length;
    if (stream.wrapped && frame < stream.loopStart) frame += length;
  }
  if (frame < 0 || frame >= stream.dataFrames) return 0.0f;
  const auto block = static_cast<std::int32_t>(frame / stream.blockFrames);
  const int index = static_cast<int>(&stream - streams_->data());
  const std::int16_t* data = streamBlock(stream, index, block);
  if (data == nullptr) return 0.0f;
  const Stream::Block& held = stream.blocks[static_cast<std::size_t>(stream.current)];
  const std::int64_t offset = frame - held.firstFrame;
  if (offset >= held.validFrames) return 0.0f;
  return data[offset * stream.channels + (stream.channels == 2 ? side : 0)];
}

void SamplerEngine::mixStreams(std::int64_t firstFrame, int frames, float* bus) {
  for (std::uint64_t pending = streamMask_; pending != 0; pending &= pending - 1)
    mixStream(std::countr_zero(pending), firstFrame, frames, bus);
}

namespace {

// Output frames until a position reaches frame `limit`: 0 when it has.
std::int64_t FramesUntil(std::uint64_t position, std::uint64_t step, std::int64_t limit) {
  const auto target = static_cast<std::uint64_t>(std::max<std::int64_t>(limit, 0)) << 32;
  if (position >= target) return 0;
  if (step == 0) return std::numeric_limits<std::int64_t>::max();
  return static_cast<std::int64_t>((target - position + step - 1) / step);
}

}  // namespace

void SamplerEngine::mixStream(int index, std::int64_t firstFrame, int frames, float* bus) {
  Stream& stream = (*streams_)[static_cast<std::size_t>(index)];
  const Channel& channel = (*channels_)[static_cast<std::size_t>(stream.channel)];
  const bool muted =
      run_->mutes != nullptr && stream.track >= 0 && stream.track < kTrackSlots &&
      (*run_->mutes)[static_cast<std::size_t>(stream.track)].load(std::memory_order_relaxed);
  const int width = stream.channels;
  int done = 0;
  while (done < frames) {
    const std::int64_t t = firstFrame + done;
    if (t >= stream.stop) {
      endStream(index);
      return;
    }
    // The wheel bends a stream until its fade starts; the fade keeps the last pitch.
    if (t < stream.fadeStart && channel.pitch != stream.pitch) {
      stream.pitch = channel.pitch;
      stream.step = StepOfRatio(1.0 / (stream.stretch * stream.pitch));
    }
    auto frame = static_cast<std::int64_t>(stream.position >> 32);
    if (stream.looping) {
      if (frame >= stream.loopEnd) {
        const std::uint64_t length = static_cast<std::uint64_t>(stream.loopEnd - stream.loopStart)
                                     << 32;
        const std::uint64_t first = static_cast<std::uint64_t>(stream.loopStart) << 32;
        stream.position = first + (stream.position - first) % length;
        stream.wrapped = true;
        frame = static_cast<std::int64_t>(stream.position >> 32);
      }
    } else if (frame >= stream.dataFrames) {
      endStream(index);
      return;
    }
    // The run goes on to the stop, the fade's start, the loop's or the data's end.
    std::int64_t run = std::min<std::int64_t>(frames - done, stream.stop - t);
    if (t < stream.fadeStart) run = std::min(run, stream.fadeStart - t);
    run = std::min(run, FramesUntil(stream.position, stream.step,
                                    stream.looping ? stream.loopEnd : stream.dataFrames));
    run = std::max<std::int64_t>(run, 1);
    if (muted) {
      stream.position += static_cast<std::uint64_t>(run) * stream.step;
      done += static_cast<int>(run);
      continue;
    }
    // The fade: the full gain less (t - fadeStart) / (stop - fadeStart) of it, the same gain
    // at the same frame however the frames are cut into runs.
    const double fullLeft = stream.gainLeft * channel.gainLeft;
    const double fullRight = stream.gainRight * channel.gainRight;
    SideGains gains{static_cast<float>(fullLeft), static_cast<float>(fullRight), 0.0f, 0.0f, 0.0f};
    if (t >= stream.fadeStart) {
      const auto fadeLength = static_cast<double>(stream.stop - stream.fadeStart);
      gains.leftDelta = static_cast<float>(-fullLeft / fadeLength);
      gains.rightDelta = static_cast<float>(-fullRight / fadeLength);
      gains.first = static_cast<float>(t - stream.fadeStart);
    }
    // The frames whose taps all lie in the held block play through the mixing kernel.
    const std::int16_t* data =
        streamBlock(stream, index, static_cast<std::int32_t>(frame / stream.blockFrames));
    const Stream::Block* held =
        data != nullptr ? &stream.blocks[static_cast<std::size_t>(stream.current)] : nullptr;
    if (held != nullptr) {
      std::int64_t lower = held->firstFrame + 1;
      if (stream.wrapped) lower = std::max(lower, stream.loopStart + 1);
      std::int64_t upper = held->firstFrame + held->validFrames - 2;
      if (stream.looping) upper = std::min(upper, stream.loopEnd - 2);
      if (frame >= lower && frame < upper) {
        const std::int64_t count = std::min(
            run, std::max<std::int64_t>(FramesUntil(stream.position, stream.step, upper), 1));
        const std::uint64_t base = static_cast<std::uint64_t>(held->firstFrame) << 32;
        MixRun mix;
        mix.frame0 = held->data;
        mix.channels = width;
        mix.position = stream.position - base;
        mix.step = stream.step;
        mix.frames = static_cast<int>(count);
        mix.gains = gains;
        mix.bus = bus + 2 * done;
        stream.position = MixInterpolated(mix, settings_.interpolation) + base;
        done += static_cast<int>(count);
        continue;
      }
    }
    // Near a block's edge, the loop seam or the data's end: one frame, its taps one by one.
    const float fraction = FractionOf(stream.position);
    float values[2] = {0.0f, 0.0f};
    for (int side = 0; side < width; ++side) {
      float taps[4];
      for (int k = 0; k < 4; ++k) taps[k] = streamTap(stream, frame - 1 + k, side);
      values[side] = settings_.interpolation == Interpolation::Cubic
                         ? CubicValue(fraction, taps[0], taps[1], taps[2], taps[3])
                         : LinearValue(fraction, taps[1], taps[2]);
    }
    if (width == 1) values[1] = values[0];
    bus[2 * done] += values[0] * (gains.left + gains.first * gains.leftDelta);
    bus[2 * done + 1] += values[1] * (gains.right + gains.first * gains.rightDelta);
    stream.position += stream.step;
    ++done;
  }
}

}  // namespace davuvi
