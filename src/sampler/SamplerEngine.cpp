/*
 * Mixes note voices and WaveOn streams into interleaved 16-bit stereo, applying timestamped
 * commands from two single-producer queues at the song frames they carry. render cuts its output
 * into chunks of at most kMaxBlockFrames, and each chunk into segments that end where the next
 * command or stream is due. For each segment it applies due commands, starts due streams, mixes
 * every playing voice into the float voice bus and the streams into the stream bus, then converts
 * both buses once per chunk. Commands reach voice slots below kVoiceSlots by slot and serial; the
 * slots above hold tails fading stopped voices to zero. Results reach the control side only
 * through atomics: endedSerial_, streamsReleased_, the counters and the published frame.
 */
#include "sampler/SamplerEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "sampler/EngineStreams.h"
#include "sampler/SampleData.h"
#include "sampler/VolumeToAttenuation.h"
#include "sampler/WavFormat.h"

namespace davuvi {
namespace {

// Returned by nextCommandFrame when nothing is queued, so render's min leaves the segment end at
// the chunk's end.
constexpr std::int64_t kNoFrame = std::numeric_limits<std::int64_t>::max();

// Flushes denormals to zero while it lives (on machines where that is a switch).
class FlushDenormals {
 public:
#if defined(__SSE2__)
  // Keeps the control register as it was so the destructor can put it back; render holds one of
  // these for its whole call.
  FlushDenormals() : saved_(_mm_getcsr()) {
    _mm_setcsr(saved_ | 0x8040);
  }
  ~FlushDenormals() {
    _mm_setcsr(saved_);
  }

 private:
  unsigned saved_;
#endif
};

// The streams' sum with its headroom plus the voices' sum, clipped, rounded half away from zero.
void ConvertBuses(const float* streams, const float* voices, float streamScale, std::int16_t* out,
                  int count) {
  // count is in samples, two per frame. Rounding is half away from zero because the cast truncates
  // toward zero: 2.5 gives whole 2 and rest 0.5, so 3; -2.5 gives -2 and -0.5, so -3; 2.4 stays 2.
  for (int i = 0; i < count; ++i) {
    const float sum = std::clamp(streams[i] * streamScale + voices[i], -32768.0f, 32767.0f);
    // The whole part and the rest are exact at these magnitudes.
    const int whole = static_cast<int>(sum);
    const float rest = sum - static_cast<float>(whole);
    const int rounded = whole + (rest >= 0.5f ? 1 : 0) - (rest <= -0.5f ? 1 : 0);
    out[i] = static_cast<std::int16_t>(std::clamp(rounded, -32768, 32767));
  }
}

}  // namespace

struct SamplerEngine::Voice {
  bool playing = false;
  bool tail = false;        // fading out after a stop: its slot already belongs to another voice
  bool mixedAhead = false;  // a tail begun inside this segment, already mixed to its end
  // Index of this entry in voices_, fixed by the constructor and rewritten when a voice is copied
  // onto a tail; endedSerial_ is indexed by it.
  int slot = -1;
  std::uint64_t serial = 0;
  int channel = 0;
  const SampleData* sample = nullptr;
  // Fixed point: the frame number in the high 32 bits, the fraction in the low 32.
  std::uint64_t position = 0;
  // Added once per output frame; kPositionOne plays the sample at its own rate.
  std::uint64_t step = kPositionOne;
  float level = 0.0f;
  float panLeft = 1.0f;
  float panRight = 1.0f;
  // The gains glide from where they were to the targets over kRampFrames: gain + n x delta at
  // the glide's frame n.
  float gainLeft = 0.0f;
  float gainRight = 0.0f;
  float targetLeft = 0.0f;
  float targetRight = 0.0f;
  float deltaLeft = 0.0f;
  float deltaRight = 0.0f;
  // Frames of the current glide already mixed.
  int rampDone = 0;
  int rampLeft = 0;  // frames of the glide still to go
  bool releasing = false;
  // Scales level by releaseLevel / 127; framesToStep counts down to the next of releaseSteps
  // drops, each releaseStepFrames apart.
  int releaseLevel = 127;
  int releaseSteps = 0;
  int releaseStepsDone = 0;
  std::int64_t releaseStepFrames = 0;
  std::int64_t framesToStep = 0;
};

// Truncates toward zero, so a time between two frames maps to the earlier frame for non-negative
// ms.
std::int64_t FrameOfMs(double ms) {
  return static_cast<std::int64_t>(ms / 1000.0 * kSampleRate);
}

// d becomes 1.0595 to the power of the range in semitones; the factor then runs linearly from 1 to
// 1/d as wheel goes to +8192 and to d as it goes to -8192. Range 2: d is about 1.1225, so wheel
// 8192 gives about 0.891 and -8192 gives about 1.1225. A range of 0 (or below, after the clamp)
// always gives 1.
double PitchWheelFactor(int bendRangeSemitones, int wheel) {
  if (wheel == 0) return 1.0;
  double d = 1.0;
  for (int i = 0; i < 2 * std::clamp(bendRangeSemitones, 0, 127); ++i) d *= 1.0595;
  d = std::sqrt(d);
  if (wheel > 0) return 1.0 - wheel * (1.0 - 1.0 / d) / 8192.0;
  return 1.0 - wheel * (d - 1.0) / 8192.0;
}

SamplerEngine::SamplerEngine(EngineSettings settings)
    : settings_(settings),
      voices_(std::make_unique<std::array<Voice, kVoiceSlots + kTails>>()),
      channels_(std::make_unique<std::array<Channel, kChannels>>()),
      streams_(std::make_unique<std::array<Stream, kStreamSlots>>()),
      blockMemory_(
          std::make_unique<std::int16_t[]>(kStreamSlots * Stream::kBlocks * kStreamBlockBytes / 2)),
      voiceBus_(std::make_unique<float[]>(2 * kMaxBlockFrames)),
      streamBus_(std::make_unique<float[]>(2 * kMaxBlockFrames)) {
  settings_.headroom = std::clamp(settings_.headroom, 0, 2);
  // Only the stream bus is scaled by this; voices get their headroom inside setTargets by dividing
  // the level.
  headroomScale_ = settings_.headroom == 0 ? 1.0f : settings_.headroom == 1 ? 0.5f : 0.25f;
  for (int level = 0; level < 128; ++level)
    levelGain_[static_cast<std::size_t>(level)] =
        static_cast<float>(AttenuationToGain(VolumeToAttenuation(level)));
  for (int i = 0; i < kVoiceSlots + kTails; ++i) (*voices_)[static_cast<std::size_t>(i)].slot = i;
  for (int i = 0; i < kStreamSlots; ++i) {
    Stream& stream = (*streams_)[static_cast<std::size_t>(i)];
    // Block b of stream i starts (i x kBlocks + b) x kStreamBlockBytes / 2 samples into the shared
    // memory, halved because the memory holds 16-bit samples.
    for (int b = 0; b < Stream::kBlocks; ++b)
      stream.blocks[static_cast<std::size_t>(b)].data =
          blockMemory_.get() + (i * Stream::kBlocks + b) * (kStreamBlockBytes / 2);
  }
  for (Channel& channel : *channels_) channel.update();
}

SamplerEngine::~SamplerEngine() {
  // Gives back the reader counts held by queued StartVoice commands and by playing voices.
  reset();
}

bool SamplerEngine::post(const EngineCommand& command) {
  // outputQueue_ has a single producer, so only the output path's thread may call this.
  if (outputQueue_.push(command)) return true;
  droppedCommands_.fetch_add(1);
  return false;
}

bool SamplerEngine::postFromContent(const EngineCommand& command) {
  if (contentQueue_.push(command)) return true;
  droppedCommands_.fetch_add(1);
  return false;
}

// Drains both queues as the consumer, so no render may run meanwhile.
void SamplerEngine::reset() {
  // A voice's sample counts the command that starts it as a reader until the voice ends.
  for (SpscQueue<EngineCommand>* queue : {&outputQueue_, &contentQueue_}) {
    while (const EngineCommand* command = queue->front()) {
      if (command->kind == EngineCommandKind::StartVoice && command->sample != nullptr)
        command->sample->readers().fetch_sub(1, std::memory_order_acq_rel);
      // Counted as carried out so a control side waiting on streamsReleased() to pass its
      // EndStreams is not left waiting.
      if (command->kind == EngineCommandKind::EndStreams)
        streamsReleased_.fetch_add(1, std::memory_order_acq_rel);
      queue->pop();
    }
  }
  for (Voice& voice : *voices_)
    if (voice.playing) endVoice(voice);
  endStreams();
  playingVoices_.store(0);
  playingStreams_.store(0);
}

// ---- commands ----

std::int64_t SamplerEngine::nextCommandFrame() const {
  // A pending content command asks for the segment to end at once; render still makes every
  // segment at least one frame long.
  if (contentQueue_.front() != nullptr) return kAtOnce;
  const EngineCommand* next = outputQueue_.front();
  return next != nullptr ? next->frame : kNoFrame;
}

void SamplerEngine::applyDue(std::int64_t until) {
  // Content commands apply whatever their frame.
  while (const EngineCommand* command = contentQueue_.front()) {
    apply(*command);
    // Popped only after apply, since command points into the queue's storage.
    contentQueue_.pop();
  }
  while (const EngineCommand* command = outputQueue_.front()) {
    // The queue is FIFO: a command stamped later than until also holds back every command behind
    // it.
    if (command->frame > until) break;
    apply(*command);
    outputQueue_.pop();
  }
}

void SamplerEngine::apply(const EngineCommand& command) {
  switch (command.kind) {
    case EngineCommandKind::StartVoice:
      startVoice(command);
      return;
    case EngineCommandKind::StopChannel:
    case EngineCommandKind::StopAllVoices:
      // Only addressable slots are scanned; tails already fade out.
      for (int slot = 0; slot < kVoiceSlots; ++slot) {
        Voice& voice = (*voices_)[static_cast<std::size_t>(slot)];
        if (voice.playing &&
            (command.kind == EngineCommandKind::StopAllVoices || voice.channel == command.channel))
          stopVoice(voice);
      }
      return;
    case EngineCommandKind::ChannelValues:
      if (IsChannel(command.channel)) {
        Channel& channel = (*channels_)[static_cast<std::size_t>(command.channel)];
        channel.params = command.params;
        channel.update();
      }
      return;
    case EngineCommandKind::BeginStreams:
      beginStreams(command.run);
      return;
    case EngineCommandKind::EndStreams:
      endStreams();
      // Counted after endStreams so the control side may release the StreamRun once it sees the
      // count.
      streamsReleased_.fetch_add(1, std::memory_order_acq_rel);
      return;
    default:
      break;
  }
  // Commands for a voice that ended or was replaced in its slot find nothing and are ignored.
  Voice* voice = voiceFor(command);
  if (voice == nullptr) return;
  switch (command.kind) {
    case EngineCommandKind::ReleaseVoice:
      voice->releasing = true;
      voice->releaseLevel = 127;
      // At least one step. With 4 steps of 100 frames the level factor goes 127, 95, 63, 31, then
      // the voice stops at frame 400. Zero step frames take every step at once, stopping the voice
      // on its next mix.
      voice->releaseSteps = std::max(command.releaseSteps, 1);
      voice->releaseStepsDone = 0;
      voice->releaseStepFrames = std::max<std::int64_t>(command.releaseStepFrames, 0);
      voice->framesToStep = voice->releaseStepFrames;
      setTargets(*voice);
      break;
    case EngineCommandKind::StopVoice:
      stopVoice(*voice);
      break;
    case EngineCommandKind::VoiceLevel:
      voice->level = command.level;
      setTargets(*voice);
      break;
    case EngineCommandKind::VoicePan:
      voice->panLeft = command.panLeft;
      voice->panRight = command.panRight;
      setTargets(*voice);
      break;
    case EngineCommandKind::VoicePitch:
      // Takes effect from the next run, without a glide.
      voice->step = command.step;
      break;
    default:
      break;
  }
}

SamplerEngine::Voice* SamplerEngine::voiceFor(const EngineCommand& command) {
  if (command.slot < 0 || command.slot >= kVoiceSlots) return nullptr;
  Voice& voice = (*voices_)[static_cast<std::size_t>(command.slot)];
  // The serial tells this voice apart from earlier ones that used the same slot.
  if (!voice.playing || voice.serial != command.serial) return nullptr;
  return &voice;
}

// ---- voices ----

void SamplerEngine::startVoice(const EngineCommand& command) {
  if (command.sample == nullptr) return;
  if (command.slot < 0 || command.slot >= kVoiceSlots) {
    // The command carried a reader count; with no voice to hold it, it is given back here.
    command.sample->readers().fetch_sub(1, std::memory_order_acq_rel);
    return;
  }
  Voice& voice = (*voices_)[static_cast<std::size_t>(command.slot)];
  // The old voice fades on a tail and is published as stopped before the slot is reused.
  if (voice.playing) stopVoice(voice);
  voice.playing = true;
  voice.tail = false;
  voice.serial = command.serial;
  voice.channel = command.channel;
  voice.sample = command.sample;
  voice.position = 0;
  voice.step = command.step;
  voice.level = command.level;
  voice.panLeft = command.panLeft;
  voice.panRight = command.panRight;
  voice.releasing = false;
  voice.releaseLevel = 127;
  setTargets(voice);
  // A note starts at its level at once; only later changes glide.
  voice.gainLeft = voice.targetLeft;
  voice.gainRight = voice.targetRight;
  voice.deltaLeft = voice.deltaRight = 0.0f;
  voice.rampDone = 0;
  voice.rampLeft = 0;
}

// A tail's target is zero, so it fades to silence. Level 100 at release factor 63 gives about
// 49.6; headroom 1 halves it to 24.8, which reads levelGain_[24]. The index is floored and capped
// at 127.
void SamplerEngine::setTargets(Voice& voice) {
  float left = 0.0f;
  float right = 0.0f;
  if (!voice.tail) {
    double level = voice.level;
    if (voice.releasing) level = level * voice.releaseLevel / 127.0;
    if (settings_.headroom == 1) level /= 2;
    if (settings_.headroom == 2) level /= 4;
    const int index = level > 0.0 ? static_cast<int>(std::min(level, 127.0)) : 0;
    const float gain = levelGain_[static_cast<std::size_t>(index)];
    left = gain * voice.panLeft;
    right = gain * voice.panRight;
  }
  // A glide under way starts the new one from where it has got to.
  if (voice.rampLeft > 0) {
    // Folds the progress so far into the base, so the new glide starts from the gain being heard.
    voice.gainLeft += static_cast<float>(voice.rampDone) * voice.deltaLeft;
    voice.gainRight += static_cast<float>(voice.rampDone) * voice.deltaRight;
  }
  voice.targetLeft = left;
  voice.targetRight = right;
  voice.rampDone = 0;
  voice.rampLeft = kRampFrames;
  // Each glide lasts exactly kRampFrames, whatever the distance.
  voice.deltaLeft = (left - voice.gainLeft) / kRampFrames;
  voice.deltaRight = (right - voice.gainRight) / kRampFrames;
}

void SamplerEngine::endVoice(Voice& voice) {
  // The voice must still hold a sample here.
  voice.sample->readers().fetch_sub(1, std::memory_order_acq_rel);
  voice.sample = nullptr;
  voice.playing = false;
  // A tail's slot number is not an addressable slot, so it publishes nothing; the low bit 0 means
  // played to its end.
  if (!voice.tail)
    endedSerial_[static_cast<std::size_t>(voice.slot)].store(voice.serial << 1,
                                                             std::memory_order_release);
}

SamplerEngine::Voice* SamplerEngine::stopVoice(Voice& voice) {
  // Already fading: nothing more to do.
  if (voice.tail) return nullptr;
  endedSerial_[static_cast<std::size_t>(voice.slot)].store(voice.serial << 1 | 1,
                                                           std::memory_order_release);
  for (int i = kVoiceSlots; i < kVoiceSlots + kTails; ++i) {
    Voice& tail = (*voices_)[static_cast<std::size_t>(i)];
    if (tail.playing) continue;
    // The copy takes over the voice's position, gains and reader count, so the slot drops its
    // sample without giving the reader back.
    tail = voice;
    tail.slot = i;
    tail.tail = true;
    tail.releasing = false;
    setTargets(tail);
    voice.playing = false;
    voice.sample = nullptr;
    return &tail;
  }
  // No tail free: cut at once.
  voice.tail = true;
  endVoice(voice);
  voice.tail = false;
  return nullptr;
}

SamplerEngine::Voice* SamplerEngine::releaseStep(Voice& voice) {
  // A step has passed: after the last one the voice stops, else its level drops by 1/n.
  while (voice.framesToStep == 0) {
    if (++voice.releaseStepsDone >= voice.releaseSteps) return stopVoice(voice);
    voice.releaseLevel = static_cast<int>(
        std::max(0.0, voice.releaseLevel - 127.0 / static_cast<double>(voice.releaseSteps)));
    setTargets(voice);
    voice.framesToStep = voice.releaseStepFrames;
  }
  return nullptr;
}

void SamplerEngine::mixVoice(Voice& voice, float* bus, int frames) {
  int done = 0;
  while (voice.playing && done < frames) {
    const SampleData& sample = *voice.sample;
    // Looping voices keep their position between loop start + 1 and loop end + 1, so that the
    // frame before the played one is always the one played before it.
    const std::int64_t boundary = sample.looping() ? sample.frames() + 1 : sample.frames();
    const std::uint64_t boundaryPosition = static_cast<std::uint64_t>(boundary) << 32;
    if (voice.position >= boundaryPosition) {
      if (!sample.looping()) {
        endVoice(voice);
        return;
      }
      const std::uint64_t loopLength =
          static_cast<std::uint64_t>(sample.frames() - sample.loopStart()) << 32;
      const std::uint64_t loopFirst = static_cast<std::uint64_t>(sample.loopStart() + 1) << 32;
      // Frames 1000, loop start 200: boundary 1001, loopFirst 201, length 800, so position 1001.25
      // wraps to 201.25.
      voice.position = loopFirst + (voice.position - loopFirst) % loopLength;
    }
    if (voice.releasing && voice.framesToStep == 0) {
      // A voice stopped here fades out on its tail from this frame on, not from the segment's
      // start, so the sound does not depend on where blocks begin.
      if (Voice* tail = releaseStep(voice)) {
        mixVoice(*tail, bus + 2 * done, frames - done);
        tail->mixedAhead = true;
      }
      continue;
    }
    // A run ends at the earliest of the segment's end, the glide's end, the next release step and
    // the boundary, so nothing inside it needs a per-frame test.
    int run = frames - done;
    if (voice.rampLeft > 0) run = std::min(run, voice.rampLeft);
    if (voice.releasing) run = static_cast<int>(std::min<std::int64_t>(run, voice.framesToStep));
    if (voice.step > 0) {
      // Ceiling division: output frames until position reaches the boundary. Position 1000.5, step
      // 0.75, boundary 1001: one frame, after which 1001.25 wraps on the next pass. A step of 0
      // never reaches it.
      const std::uint64_t toBoundary =
          (boundaryPosition - voice.position + voice.step - 1) / voice.step;
      run = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(run), toBoundary));
    }
    MixRun mix;
    mix.frame0 = sample.data();
    mix.channels = sample.channels();
    mix.position = voice.position;
    mix.step = voice.step;
    mix.frames = run;
    mix.bus = bus + 2 * done;
    // The glide's start gain, per-frame deltas and how far it has got.
    if (voice.rampLeft > 0)
      mix.gains = {voice.gainLeft, voice.gainRight, voice.deltaLeft, voice.deltaRight,
                   static_cast<float>(voice.rampDone)};
    else
      mix.gains = {voice.gainLeft, voice.gainRight, 0.0f, 0.0f, 0.0f};
    // Its result is the position after run frames.
    voice.position = MixInterpolated(mix, settings_.interpolation);
    done += run;
    if (voice.rampLeft > 0) {
      voice.rampLeft -= run;
      voice.rampDone += run;
      if (voice.rampLeft == 0) {
        // Snaps to the target so summed deltas leave no drift; a tail has then reached zero and
        // ends, giving back its sample.
        voice.gainLeft = voice.targetLeft;
        voice.gainRight = voice.targetRight;
        if (voice.tail) {
          endVoice(voice);
          return;
        }
      }
    }
    // The run was capped at framesToStep, so this reaches zero exactly and the step is taken on
    // the next pass.
    if (voice.releasing) voice.framesToStep -= run;
  }
}

// ---- the block ----

void SamplerEngine::render(std::span<std::int16_t> out) {
  const FlushDenormals flush;
  const std::size_t total = out.size() / 2;
  std::size_t chunkStart = 0;
  while (chunkStart < total) {
    const int chunk = static_cast<int>(std::min<std::size_t>(total - chunkStart, kMaxBlockFrames));
    float* voiceBus = voiceBus_.get();
    float* streamBus = streamBus_.get();
    std::fill_n(voiceBus, 2 * chunk, 0.0f);
    std::fill_n(streamBus, 2 * chunk, 0.0f);
    int done = 0;
    while (done < chunk) {
      const std::int64_t now = frame_;
      applyDue(now);
      startDueStreams(now);
      // The segment ends where the next command or stream falls.
      std::int64_t end = now + (chunk - done);
      // Next command at 1100 with now 1000 and 512 frames left gives a 100-frame segment; a frame
      // at or before now still gives one frame.
      end = std::min(end, std::max(nextCommandFrame(), now + 1));
      end = std::min(end, std::max(nextStreamFrame(), now + 1));
      const int frames = static_cast<int>(end - now);
      for (Voice& voice : *voices_) {
        // Already mixed this segment by its voice's release in mixVoice.
        if (voice.mixedAhead) {
          voice.mixedAhead = false;
          continue;
        }
        if (voice.playing) mixVoice(voice, voiceBus + 2 * done, frames);
      }
      mixStreams(now, frames, streamBus + 2 * done);
      frame_ += frames;
      done += frames;
    }
    ConvertBuses(streamBus, voiceBus, headroomScale_, out.data() + 2 * chunkStart, 2 * chunk);
    chunkStart += static_cast<std::size_t>(chunk);
  }
  // Published once per call, so frame() from other threads moves in whole render calls.
  publishedFrame_.store(frame_, std::memory_order_relaxed);
  if (run_ != nullptr && run_->source != nullptr)
    run_->source->mixerProgress(nextRecord_, frame_ * kOutputBytesPerFrame);
  int playing = 0;
  // Tails are not counted as playing voices.
  for (int slot = 0; slot < kVoiceSlots; ++slot)
    playing += (*voices_)[static_cast<std::size_t>(slot)].playing ? 1 : 0;
  playingVoices_.store(playing, std::memory_order_relaxed);
  playingStreams_.store(std::popcount(streamMask_), std::memory_order_relaxed);
}

}  // namespace davuvi
