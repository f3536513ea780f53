/*
 * Mixes the pre-scanned WaveOn streams into interleaved 16-bit stereo, one output frame at a time.
 * At each frame a mix call first applies the channel parameter entries that are due, then starts
 * due stream records in free slots, then adds each active slot's sample into the frame, scaled by
 * the slot's and the channel's gains. Slots get their sample data from the block source one block
 * at a time. With interpolation each fetched block is expanded in place to twice its frames, so a
 * half-frame position reads a mean frame. The output clock, counted in bytes of output, is the
 * time base shared by records, parameter entries and slot stop and fade positions.
 */
#include "sampler/StreamMixer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>

#include "sampler/WavFormat.h"

namespace davuvi {

namespace {

// The parameter position used when no queue has an entry left, so the due check in mix never
// fires.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kFrameBytes = kOutputBytesPerFrame;

// The cast to int16_t turns the values 32768 and above into their negative 16-bit counterparts.
std::int16_t ReadSample(const std::uint8_t* at) {
  return static_cast<std::int16_t>(at[0] | at[1] << 8);
}

void WriteSample(std::uint8_t* at, int value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

// The mean of two samples, a half rounded away from zero.
int HalfWay(int a, int b) {
  const int sum = a + b;
  // Integer division truncates toward zero, so one is added or taken away first: 3 and 4 give 4,
  // -3 and -4 give -4, and 2 and 4 give 3.
  return sum >= 0 ? (sum + 1) / 2 : (sum - 1) / 2;
}

// Turns the first half of block (validBytes of sample data from the file) into twice as many
// frames in place: each frame is followed by the mean of it and the next one; the last frame of
// the data by a copy of itself. Works from the end backwards so no frame is overwritten before it
// is read.
void ExpandBlock(std::span<std::uint8_t> block, int validBytes, int frameBytes) {
  // frames counts the source frames that one unexpanded block holds. Source frame f is written to
  // frames 2f and 2f+1 of the doubled buffer.
  const int frames = static_cast<int>(kStreamBlockBytes) / frameBytes;
  const int validFrames = validBytes / frameBytes;
  const int samplesPerFrame = frameBytes / 2;
  std::uint8_t* data = block.data();
  for (int frame = frames - 1; frame >= 0; --frame) {
    std::uint8_t* first = data + 2 * frame * frameBytes;
    std::uint8_t* between = first + frameBytes;
    // Frames past the valid data, as in a short last block, become silence in both output frames.
    if (frame >= validFrames) {
      std::fill(first, first + 2 * frameBytes, std::uint8_t{0});
      continue;
    }
    const std::uint8_t* here = data + frame * frameBytes;
    // Example: stereo with validBytes 8 gives two valid frames. Frame 1 pairs with itself and is
    // written at bytes 8 and 12. Frame 0 pairs with frame 1 and is written at bytes 0 and 4.
    const std::uint8_t* next = frame + 1 < validFrames ? here + frameBytes : here;
    // Both samples are read before between is written. For frame 0, between is the same memory as
    // next, so writing first would lose next's sample.
    for (int s = 0; s < samplesPerFrame; ++s) {
      const int a = ReadSample(here + 2 * s);
      const int b = ReadSample(next + 2 * s);
      WriteSample(between + 2 * s, HalfWay(a, b));
      WriteSample(first + 2 * s, a);
    }
  }
}

std::int16_t ToOutputSample(double sum) {
  // The sum is clamped before rounding, so a loud sum saturates at the 16-bit limits instead of
  // wrapping in the cast.
  return static_cast<std::int16_t>(std::round(std::clamp(sum, -32768.0, 32767.0)));
}

}  // namespace

// One playing stream: where it reads in its file's sample data and how fast, where it loops or
// ends, and the output clock positions of its fade and its stop.
struct StreamMixer::Slot {
  int frameBytes = 4;  // of the file: 4 stereo, 2 mono
  bool stereo = true;
  bool looping = false;
  std::int64_t loopStart = 0;  // bytes of sample data
  std::int64_t loopEnd = 0;    // in the block domain (doubled when interpolating)
  std::int64_t dataEnd = 0;    // likewise
  // Above 1 the stream plays slower, since step is frameBytes divided by stretch.
  double stretch = 1.0;
  std::int64_t fadeStart = 0;
  std::int64_t stop = 0;
  int channel = 0;
  int track = 0;
  double gainLeft = 1.0;  // gain / 127
  double gainRight = 1.0;
  double position = 0.0;  // bytes of sample data
  double pitch = 1.0;
  // step is frameBytes / (stretch * pitch), so a pitch below 1 moves through the data faster.
  double step = 4.0;  // bytes of sample data per output frame
  // The number of the block whose data sits in buffer, or -1 for none, which makes the next frame
  // fetch.
  std::int32_t heldBlock = -1;
  std::span<std::uint8_t> buffer;
};

// The running parameters of one MIDI channel and the pitch factor and gains derived from them,
// which every slot on the channel reads at each frame.
struct StreamMixer::Channel {
  ChannelParams params;
  // Index of the channel's first queue entry not yet applied.
  std::size_t nextEntry = 0;
  double pitch = 1.0;
  double gainLeft = 1.0;  // Expression, Main Volume, Pan and Balance together
  double gainRight = 1.0;

  void update() {
    pitch = PitchWheelFactor(params.bendRange, params.pitchWheel);
    // Example: expression 127 and main volume 100 give a level of about 0.787.
    const double level = params.expression / 127.0 * (params.mainVolume / 127.0);
    gainLeft = level;
    gainRight = level;
    for (const int pan : {params.pan, params.balance}) {
      // 64 is the centre. Example: pan 32 halves the right gain, and pan 127 leaves the left at
      // 1/64. Pan and Balance multiply.
      if (pan < 64) gainRight *= pan / 64.0;
      if (pan > 64) gainLeft *= (128 - pan) / 64.0;
    }
  }
};

std::int64_t OutputClockOfMs(double ms) {
  // The value is truncated to whole frames before scaling, so the result is always the first byte
  // of a frame.
  return static_cast<std::int64_t>(ms / 1000.0 * kSampleRate) * kFrameBytes;
}

double PitchWheelFactor(int bendRangeSemitones, int wheel) {
  if (wheel == 0) return 1.0;
  // 1.0595 to the power of the range, taken as the square root of its even power.
  double d = 1.0;
  // Example for range 2: d becomes 1.0595^4 and its root 1.0595^2, about 1.1225. Wheel 8191 then
  // gives about 0.891, and wheel -8192 gives 1.1225. A negative range counts as 0 and gives 1.0
  // for any wheel.
  for (int i = 0; i < 2 * std::max(bendRangeSemitones, 0); ++i) d *= 1.0595;
  d = std::sqrt(d);
  if (wheel > 0) return 1.0 - wheel * (1.0 - 1.0 / d) / 8192.0;
  return 1.0 - wheel * (d - 1.0) / 8192.0;
}

// Allocates everything mixing needs up front: one block buffer per slot, doubled when
// interpolating because blocks expand in place. It also sets the channels to the start values and
// clamps headroom into 0 to 2.
StreamMixer::StreamMixer(std::shared_ptr<const StreamMixInput> input, StreamBlockSource& source,
                         MixerSettings settings, std::int64_t startClock)
    : input_(std::move(input)),
      source_(source),
      headroomShift_(std::clamp(settings.headroom, 0, 2)),
      interpolate_(settings.interpolate),
      blockBytes_(settings.interpolate ? 2 * kStreamBlockBytes : kStreamBlockBytes),
      clock_(startClock),
      publishedClock_(startClock),
      channels_(std::make_unique<std::array<Channel, kMidiChannels>>()),
      slots_(std::make_unique<std::array<Slot, kStreamSlots>>()),
      blockMemory_(std::make_unique<std::uint8_t[]>(blockBytes_ * kStreamSlots)) {
  for (int i = 0; i < kStreamSlots; ++i) {
    (*slots_)[i].buffer = {blockMemory_.get() + i * blockBytes_, blockBytes_};
  }
  for (int c = 0; c < kMidiChannels; ++c) {
    Channel& channel = (*channels_)[c];
    channel.params = input_->startValues[c];
    channel.update();
  }
  // Stays kNever when every queue is empty. Otherwise it becomes the earliest first entry, where
  // applyDueParams first runs.
  nextParamPosition_ = kNever;
  for (const ChannelParamQueue& queue : input_->queues) {
    if (!queue.empty())
      nextParamPosition_ = std::min<std::int64_t>(nextParamPosition_, queue.entries()[0].position);
  }
}

StreamMixer::~StreamMixer() {
  closeAllStreams();
}

// Each round ends the lowest active slot and endStream clears its bit, so there is one call per
// active slot.
void StreamMixer::closeAllStreams() {
  while (activeMask_ != 0) endStream(std::countr_zero(activeMask_));
}

int StreamMixer::activeStreams() const {
  return std::popcount(activeMask_);
}

std::size_t StreamMixer::mix(std::span<std::int16_t> out) {
  const std::size_t frames = out.size() / 2;
  const int shift = headroomShift_;
  std::size_t frame = 0;
  for (; frame < frames; ++frame) {
    // Both flags are read at every frame, so a stop takes effect within one frame, and the fill
    // below silences the rest of out.
    if (stopFlag_.load(std::memory_order_relaxed)) break;
    if (abort_ != nullptr && abort_->load(std::memory_order_relaxed)) break;
    const std::int64_t t = clock_ + static_cast<std::int64_t>(frame) * kFrameBytes;
    // Parameters come before stream starts, so a stream starting at t already uses the channel
    // values due at t.
    if (t >= nextParamPosition_) applyDueParams(t);
    if (nextRecord_ < input_->streams.size() && input_->streams[nextRecord_].startPosition <= t) {
      startDueStreams(t);
    }
    double left = 0.0;
    double right = 0.0;
    // pending is a copy: a slot that ends inside mixSlot clears only activeMask_. Clearing the
    // copy's lowest bit still visits each slot once, including slots started just above.
    for (std::uint64_t pending = activeMask_; pending != 0; pending &= pending - 1) {
      mixSlot(std::countr_zero(pending), t, left, right);
    }
    if (shift > 0) {
      // Each bit of headroom halves the mix before clamping, so a louder sum fits the 16-bit
      // range.
      const double scale = shift == 1 ? 0.5 : 0.25;
      left *= scale;
      right *= scale;
    }
    out[2 * frame] = ToOutputSample(left);
    out[2 * frame + 1] = ToOutputSample(right);
  }
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(2 * frame), out.end(), std::int16_t{0});
  // The clock moves by the whole request even when a flag cut the loop short, matching the silence
  // written for the rest of out.
  clock_ += static_cast<std::int64_t>(frames) * kFrameBytes;
  publishedClock_.store(clock_, std::memory_order_relaxed);
  // Tells the source the next record and the clock, so it can prepare whatever comes due.
  source_.mixerProgress(nextRecord_, clock_);
  return frame;
}

void StreamMixer::applyDueParams(std::int64_t t) {
  // Rebuilt from scratch as the earliest unapplied entry over all channels, or kNever once every
  // queue is spent.
  nextParamPosition_ = kNever;
  for (int c = 0; c < kMidiChannels; ++c) {
    Channel& channel = (*channels_)[c];
    const std::span<const ChannelParamEntry> entries = input_->queues[c].entries();
    bool changed = false;
    while (channel.nextEntry < entries.size() && entries[channel.nextEntry].position <= t) {
      ApplyChannelParam(channel.params, entries[channel.nextEntry++]);
      changed = true;
    }
    // Pitch and gains are recomputed once per channel, after all of its due entries.
    if (changed) channel.update();
    if (channel.nextEntry < entries.size()) {
      nextParamPosition_ =
          std::min<std::int64_t>(nextParamPosition_, entries[channel.nextEntry].position);
    }
  }
}

void StreamMixer::startDueStreams(std::int64_t t) {
  const WaveOnList& streams = input_->streams;
  // Every record due by t is consumed here, started or not. nextRecord_ only grows, so a skipped
  // record never comes back.
  while (nextRecord_ < streams.size() && streams[nextRecord_].startPosition <= t) {
    const std::size_t recordIndex = nextRecord_++;
    const WaveOnStream& record = streams[recordIndex];
    if (record.midiChannel == kSkippedStreamChannel) continue;
    // Records the mixer could not play sensibly (no channel to follow, no speed) are skipped
    // like those whose file does not open.
    if (record.midiChannel < 0 || record.midiChannel >= kMidiChannels) continue;
    if (record.channels != 1 && record.channels != 2) continue;
    if (!(record.stretch > 0.0) || !std::isfinite(record.stretch)) continue;
    // With every slot busy the record is dropped. Later due records are dropped the same way for
    // as long as no stream ends, which is also the rule that drops them until the block is done.
    if (activeMask_ == ~std::uint64_t{0}) {
      ++dropped_;
      continue;
    }
    // The lowest free slot, that is, the count of ones below the first zero bit.
    const int index = std::countr_one(activeMask_);
    // A record whose stream the source cannot open is skipped without counting as dropped.
    if (!source_.openStream(index, recordIndex, record)) continue;

    Slot& slot = (*slots_)[index];
    const std::int64_t domain = interpolate_ ? 2 : 1;
    slot.stereo = record.channels == 2;
    slot.frameBytes = 2 * record.channels;
    // A negative loopStart means no loop. Loop bounds arrive as file offsets and lose the WAV
    // header here. loopEnd and dataEnd are doubled when interpolating, while loopStart stays in
    // data bytes and is shifted in mixSlot.
    slot.looping = record.loopStart >= 0;
    slot.loopStart = std::max<std::int64_t>(record.loopStart - std::int64_t{kWavHeaderSize}, 0);
    slot.loopEnd = (std::int64_t{record.loopEnd} - kWavHeaderSize) * domain;
    slot.dataEnd = std::int64_t{record.dataLength} * domain;
    slot.stretch = record.stretch;
    slot.fadeStart = record.fadeStartPosition;
    slot.stop = record.stopPosition;
    slot.channel = record.midiChannel;
    slot.track = record.trackIndex;
    slot.gainLeft = record.gainLeft / 127.0;
    slot.gainRight = record.gainRight / 127.0;
    // A positive, finite initialPosition starts the stream inside its data. NaN and other values
    // start at 0.
    slot.position = record.initialPosition > 0.0 && std::isfinite(record.initialPosition)
                        ? record.initialPosition
                        : 0.0;
    // The slot starts unbent. If the channel's pitch differs and the fade has not begun, mixSlot
    // bends it on the first frame. Example: stereo at stretch 2 steps 2 bytes, half a frame, per
    // output frame.
    slot.pitch = 1.0;
    slot.step = record.channels * 2 / record.stretch;
    slot.heldBlock = -1;
    activeMask_ |= std::uint64_t{1} << index;
  }
}

void StreamMixer::endStream(int index) {
  activeMask_ &= ~(std::uint64_t{1} << index);
  source_.closeStream(index);
}

bool StreamMixer::fetchBlock(int index, std::int32_t block) {
  Slot& slot = (*slots_)[index];
  const int valid = source_.readBlock(index, block, slot.buffer.first(kStreamBlockBytes));
  if (valid == kBlockNotReady) {
    // Nothing is held, so the next frame asks the source again.
    slot.heldBlock = -1;
    return false;
  }
  // Expansion fills the whole doubled buffer from the data read into its first half.
  if (interpolate_) ExpandBlock(slot.buffer, valid, slot.frameBytes);
  slot.heldBlock = block;
  return true;
}

void StreamMixer::mixSlot(int index, std::int64_t t, double& left, double& right) {
  Slot& slot = (*slots_)[index];
  // The stop position ends a stream regardless of its data or loop.
  if (t >= slot.stop) {
    endStream(index);
    return;
  }
  const Channel& channel = (*channels_)[slot.channel];
  // The wheel bends a stream until its fade starts; the release keeps the last pitch.
  if (t < slot.fadeStart && channel.pitch != slot.pitch) {
    slot.pitch = channel.pitch;
    slot.step = (slot.frameBytes) / (slot.stretch * slot.pitch);
  }

  // Offset of the frame in the block domain: sample data bytes, doubled when interpolating.
  const std::int64_t frameMask = ~std::int64_t{slot.frameBytes - 1};
  const std::int64_t domainShift = interpolate_ ? 1 : 0;
  // Example: stereo, interpolating, position 10.7. Truncation gives 10, doubling gives 20, and the
  // mask keeps 20, which is expanded frame 5: the mean of source frames 2 and 3. The mask relies
  // on frameBytes being 2 or 4.
  std::int64_t offset = (static_cast<std::int64_t>(slot.position) << domainShift) & frameMask;
  if (slot.looping) {
    // The jump goes exactly to loopStart, and the fraction that position had run past the loop end
    // is dropped.
    if (offset >= slot.loopEnd) {
      slot.position = static_cast<double>(slot.loopStart);
      offset = (slot.loopStart << domainShift) & frameMask;
    }
  } else if (offset >= slot.dataEnd) {
    endStream(index);
    return;
  }

  // offset and blockBytes_ are both doubled when interpolating, so block is the file's block
  // number in either mode.
  const auto block = static_cast<std::int32_t>(offset / static_cast<std::int64_t>(blockBytes_));
  const bool ready = block == slot.heldBlock || fetchBlock(index, block);
  const int track = slot.track;
  // Track indexes outside the mute table are never muted.
  const bool muted = mutes_ != nullptr && track >= 0 && track < kTrackSlots &&
                     (*mutes_)[track].load(std::memory_order_relaxed);
  // A block that is not ready, or a muted track, adds nothing. position still advances below, so
  // the stream keeps its time.
  if (ready && !muted) {
    const std::uint8_t* at = slot.buffer.data() + offset % static_cast<std::int64_t>(blockBytes_);
    const int sampleLeft = ReadSample(at);
    // A mono frame feeds its one sample to both sides.
    const int sampleRight = slot.stereo ? ReadSample(at + 2) : sampleLeft;
    double gainLeft = slot.gainLeft * channel.gainLeft;
    double gainRight = slot.gainRight * channel.gainRight;
    if (t >= slot.fadeStart) {
      // The fade is linear from 1 at fadeStart toward 0 at stop: fadeStart 0, stop 400 and t 300
      // give 0.25.
      const double fade =
          static_cast<double>(slot.stop - t) / static_cast<double>(slot.stop - slot.fadeStart);
      gainLeft *= fade;
      gainRight *= fade;
    }
    left += sampleLeft * gainLeft;
    right += sampleRight * gainRight;
  }
  slot.position += slot.step;
}

}  // namespace davuvi
