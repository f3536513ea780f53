/*
 * Turns channel messages into engine commands for the sampler's voices, keeping one VoiceRecord
 * per slot as its own picture of what each slot of the voice table holds. Nearly every operation
 * first calls reap, which folds the engine's end reports into those records by serial number. It
 * then walks the records of the channel and posts commands built by voiceCommand, stamped with the
 * frame of the message being sent. StartVoice joins the sample lookup, a master copy from the
 * voice table and a free slot, and records the voice only once the engine has accepted it.
 * Note-off, sustain and release decide whether a voice is freed now, held, or faded in steps timed
 * by the song's tempo map; pitch, level and pan changes go to live voices and then also out as
 * channel values.
 */
#include "sampler/VirtualSampler.h"

#include <algorithm>
#include <cmath>

#include "device/ControllerIndexes.h"
#include "playback/EventOutput.h"
#include "sampler/SampleLookup.h"
#include "sampler/VolumeToAttenuation.h"
#include "song/Song.h"

namespace davuvi {
namespace {

// Indexed by key modulo 12 in SamplerNoteName; sharps only.
constexpr std::array<const char*, 12> kNoteLetters = {"C",  "C#", "D",  "D#", "E",  "F",
                                                      "F#", "G",  "G#", "A",  "A#", "B"};
// Above this a voice's frequency is no sound a sample should be made to play.
constexpr std::int64_t kMaxFrequency = 100000;
// Index into a drum map key's parameters; panGains adds its value to the channel pan as an offset
// from 64.
constexpr int kDrumPanParameter = 6;
// Handed with the device mode and the controller below to ReleaseValue, which gives the release
// setting used to time a voice's fade.
constexpr int kReleaseNrpn = 7;
constexpr int kXgReleaseController = 24;

// Programs 32 to 39 and 43; release gives these at least 600 ms unless the dxknack option is set.
bool IsBassProgram(int program) {
  return (program >= 32 && program <= 39) || program == 43;
}

}  // namespace

// Out-of-range keys are clamped first; the letter comes from key modulo 12, the number from key
// divided by 12: key 60 gives "C5", key 127 gives "G10", key 0 gives "C0".
std::string SamplerNoteName(int key) {
  key = std::clamp(key, 0, 127);
  return std::string(kNoteLetters[static_cast<std::size_t>(key % 12)]) + std::to_string(key / 12);
}

VirtualSampler::VirtualSampler(EventOutput& output, VoiceTable& table, SamplerContent& content,
                               SamplerEngine& engine, VoiceOptions options)
    : output_(output), table_(table), content_(content), engine_(engine), options_(options) {}

SamplerChannelView VirtualSampler::channelView() const {
  const DeviceState& device = output_.device();
  SamplerChannelView view;
  view.mode = device.deviceMode();
  for (int channel = 0; channel < kSamplerChannels; ++channel) {
    view.program[channel] = device.program[channel];
    view.drumPart[channel] = device.drumPart[channel];
    view.routed[channel] = isRouted(channel);
  }
  for (int set = 0; set < kDrumSets; ++set) view.sfxKit[set] = device.sfxKit[set] != 0;
  return view;
}

std::int64_t VirtualSampler::commandFrame() const {
  const double stamp = output_.sendingStampMs();
  // A negative sending stamp yields kAtOnce instead of a frame.
  return stamp < 0.0 ? kAtOnce : FrameOfMs(stamp);
}

void VirtualSampler::post(const EngineCommand& command) {
  engine_.post(command);
}

void VirtualSampler::warn(const std::string& text) {
  if (output_.monitor().isOpen()) output_.monitor().addLine(text);
}

// ---- what the engine reported ----

void VirtualSampler::reap() {
  // The serial check ignores a report left by an earlier voice of the same slot. A matched voice
  // stops being active and is freed, unless it is a melodic voice not yet releasing: that one
  // keeps its slot until its note-off, where release frees it at once.
  for (int slot = 0; slot < kVoiceSlots; ++slot) {
    VoiceRecord& voice = voices_[static_cast<std::size_t>(slot)];
    if (!voice.taken || !voice.active) continue;
    const SamplerEngine::EndedVoice ended = engine_.endedVoice(slot);
    if (ended.serial != voice.serial) continue;
    voice.active = false;
    // A melodic voice whose data ended waits, silent, for its note-off.
    if (ended.stopped || voice.releasing || voice.drum) freeVoice(slot);
  }
}

void VirtualSampler::freeVoice(int slot) {
  // The record is cleared so taken is false, then the slot goes back to the table for the next
  // takeHighestFree.
  voices_[static_cast<std::size_t>(slot)] = VoiceRecord{};
  table_.freeSlot(slot);
}

void VirtualSampler::forgetVoices() {
  for (int slot = 0; slot < kVoiceSlots; ++slot)
    if (voices_[static_cast<std::size_t>(slot)].taken) freeVoice(slot);
}

int VirtualSampler::voiceCount() {
  reap();
  int count = 0;
  for (const VoiceRecord& voice : voices_) count += voice.taken ? 1 : 0;
  return count;
}

void VirtualSampler::lowerLevelMeters() {
  // Each call lowers every nonzero meter by one step, so a meter at 15 reaches 0 after 15 calls
  // unless a new voice raises it again.
  for (auto& meter : meters_) {
    const int value = meter.load(std::memory_order_relaxed);
    if (value > 0) meter.store(value - 1, std::memory_order_relaxed);
  }
}

// ---- the values of a channel ----

double VirtualSampler::pitchFactor(int channel) const {
  const DeviceState& device = output_.device();
  return PitchWheelFactor(device.rpn[channel][kRpnPitchBendSensitivity],
                          PitchWheelValue(device.wheelLsb[channel], device.wheelMsb[channel]));
}

// The level v before headroom: relative volume, velocity, Main Volume and Expression.
double VirtualSampler::voiceLevel(const VoiceRecord& voice) const {
  // Example: relative volume 0, velocity 100, Main Volume 127 and Expression 127 give 100; a
  // relative volume of -50 halves that to 50.
  const auto& controllers = output_.device().controllers[voice.channel];
  return ((voice.relativeVolume + 100) / 100.0) * voice.velocity *
         controllers[ControllerIndex::kMainVolume] / 127.0 *
         controllers[ControllerIndex::kExpression] / 127.0;
}

void VirtualSampler::panGains(const VoiceRecord& voice, float& left, float& right) const {
  const DeviceState& device = output_.device();
  const auto& controllers = device.controllers[voice.channel];
  // Balance and a drum key's pan parameter are offsets from 64 added to Panorama, clamped to
  // 0..127 only at the end: Panorama 100 with Balance 64 stays 100, a drum parameter of 40 brings
  // it to 76, and Panorama 120 with Balance 100 clamps to 127.
  int pan = controllers[ControllerIndex::kPanorama] + controllers[ControllerIndex::kBalance] - 64;
  const int set = device.drumPart[voice.channel];
  // drumPart counts sets from 1; a part of 0 or beyond kDrumSets adds no drum offset.
  if (voice.drum && set >= 1 && set <= kDrumSets)
    pan += device.drumMap[set - 1][voice.key][kDrumPanParameter] - 64;
  const StereoGain gains = BufferPanToGains(PanToBufferPan(std::clamp(pan, 0, 127)));
  left = static_cast<float>(gains.left);
  right = static_cast<float>(gains.right);
}

ChannelParams VirtualSampler::channelParams(int channel) const {
  const DeviceState& device = output_.device();
  const auto& controllers = device.controllers[channel];
  ChannelParams params;
  // Each value is clamped to its MIDI range before it goes to the engine, the wheel to
  // -8192..8191.
  params.mainVolume = std::clamp(controllers[ControllerIndex::kMainVolume], 0, 127);
  params.pan = std::clamp(controllers[ControllerIndex::kPanorama], 0, 127);
  params.balance = std::clamp(controllers[ControllerIndex::kBalance], 0, 127);
  params.expression = std::clamp(controllers[ControllerIndex::kExpression], 0, 127);
  params.bendRange = std::clamp(device.rpn[channel][kRpnPitchBendSensitivity], 0, 127);
  params.pitchWheel =
      std::clamp(PitchWheelValue(device.wheelLsb[channel], device.wheelMsb[channel]), -8192, 8191);
  return params;
}

void VirtualSampler::sendChannelValues(int channel) {
  EngineCommand command;
  command.kind = EngineCommandKind::ChannelValues;
  command.frame = commandFrame();
  command.channel = static_cast<std::int8_t>(channel);
  command.params = channelParams(channel);
  post(command);
}

void VirtualSampler::sendChannelValues() {
  for (int channel = 0; channel < kSamplerChannels; ++channel) sendChannelValues(channel);
}

// ---- the operations ----

void VirtualSampler::SamplerNoteOn(int channel, int key, int velocity, bool) {
  // Non-channels and keys outside 0..127 are dropped before anything is reaped.
  if (!IsChannel(channel) || key < 0 || key > 127) return;
  reap();
  // An open hi-hat stops when the hi-hat is played again, opened, closed or trodden.
  if ((key == 42 || key == 44 || key == 46) && channelView().isDrumChannel(channel)) {
    // Only active voices of key 46 on this drum channel are stopped, so a new 42, 44 or 46 cuts a
    // sounding open hi-hat before the new voice starts.
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
      const VoiceRecord& voice = voices_[static_cast<std::size_t>(slot)];
      if (voice.taken && voice.active && voice.channel == channel && voice.key == 46)
        StopVoice(slot);
    }
  }
  StartVoice(key, velocity, channel);
}

void VirtualSampler::StartVoice(int key, int velocity, int channel) {
  // Nothing starts on a channel that has neither a program nor drums loaded.
  if (content_.loadedProgram(channel) < 0 && !content_.drumsLoaded(channel)) return;
  const auto group = content_.group();
  const SamplerChannelView view = channelView();
  const auto choice = SampleLookup(group.get(), view, channel, key);
  if (!choice) return;
  // The master is got before a voice slot is taken, so a missing sample leaves no slot to give
  // back.
  MasterCopy master = table_.acquireMaster(choice->fileName, channel);
  if (!master) return;
  // Voices are taken from the top of the table; each take gives the slot a new serial, which the
  // record copies so that reap and the commands refer to this occupant only.
  const int slot = table_.takeHighestFree();
  if (slot < 0) {
    warn("Warning : Sampler ch." + std::to_string(channel + 1) + ",key " + SamplerNoteName(key) +
         " no free voice");
    return;
  }
  VoiceRecord voice;
  voice.taken = true;
  voice.active = true;
  voice.drum = view.isDrumChannel(channel);
  voice.looping = master.sample().looping;
  voice.channel = channel;
  voice.key = key;
  voice.velocity = velocity;
  voice.relativeVolume = master.sample().relativeVolume;
  voice.keyRatio = choice->keyRatio;
  voice.serial = table_.slot(slot).serial.load();
  // order rises with each start; SamplerNoteOff uses it to release the oldest of several voices on
  // the same key.
  voice.order = ++startOrder_;

  // A smaller key ratio or a downward wheel raises the frequency: a key ratio of 0.25 with a pitch
  // factor of 1 asks for four times kSampleRate.
  const auto frequency =
      static_cast<std::int64_t>(kSampleRate / (voice.keyRatio * pitchFactor(channel)));
  if (frequency > kMaxFrequency) {
    // The record is not stored yet, so on this path and the next only the table slot has to be
    // given back.
    table_.freeSlot(slot);
    warn("Warning : Sampler, ch. " + std::to_string(channel + 1) + ", key " + SamplerNoteName(key) +
         " not started, total frequency (key plus pitch wheel) for " + choice->fileName +
         " too high. Please create samples with higher keys !");
    return;
  }
  const SampleData* sound = master.sample().sound.get();
  if (sound == nullptr) {
    table_.freeSlot(slot);
    return;
  }
  EngineCommand command = voiceCommand(EngineCommandKind::StartVoice, slot, voice);
  command.channel = static_cast<std::int8_t>(channel);
  command.sample = sound;
  command.step = StepOfFrequency(frequency);
  const double level = voiceLevel(voice);
  command.level = static_cast<float>(level);
  panGains(voice, command.panLeft, command.panRight);
  // The voice reads the sample from now on; the master stays while the copy is held, so the
  // count is raised before it may go.
  sound->readers().fetch_add(1, std::memory_order_acq_rel);
  // If the engine refused the command, the reader count and the slot are undone, so no record is
  // kept for a voice that never started.
  if (!engine_.post(command)) {
    sound->readers().fetch_sub(1, std::memory_order_acq_rel);
    table_.freeSlot(slot);
    return;
  }
  // Stored only after a successful post, so a taken record always stands for a voice the engine
  // was given.
  voices_[static_cast<std::size_t>(slot)] = voice;
  if (observer_) observer_(channel, view.program[channel], key, choice->fileName);

  // The meter shows the level after headroom: headroom 1 halves it, headroom 2 quarters it, then
  // 0..127 maps to 0..15, so level 100 gives 11 with headroom 0 and 5 with headroom 1. Here a
  // meter is only raised, never lowered.
  double shown = level;
  if (options_.headroom == 1) shown /= 2;
  if (options_.headroom == 2) shown /= 4;
  const int meter = static_cast<int>(std::clamp(shown, 0.0, 127.0) * 15 / 127);
  std::atomic<int>& channelMeter = meters_[static_cast<std::size_t>(channel)];
  if (meter > channelMeter.load(std::memory_order_relaxed))
    channelMeter.store(meter, std::memory_order_relaxed);
}

EngineCommand VirtualSampler::voiceCommand(EngineCommandKind kind, int slot,
                                           const VoiceRecord& voice) const {
  EngineCommand command;
  command.kind = kind;
  command.frame = commandFrame();
  command.slot = static_cast<std::int16_t>(slot);
  command.serial = voice.serial;
  return command;
}

void VirtualSampler::StopVoice(int slot) {
  const VoiceRecord& voice = voices_[static_cast<std::size_t>(slot)];
  if (!voice.taken) return;
  // An inactive voice has nothing sounding in the engine, so only its record and slot are freed.
  if (voice.active) {
    EngineCommand command = voiceCommand(EngineCommandKind::StopVoice, slot, voice);
    post(command);
  }
  freeVoice(slot);
}

void VirtualSampler::stopChannelVoices(int channel) {
  if (synchronousContent_) {
    // The content update runs here, on the holder's thread.
    for (int slot = 0; slot < kVoiceSlots; ++slot) {
      const VoiceRecord& voice = voices_[static_cast<std::size_t>(slot)];
      if (voice.taken && voice.channel == channel) StopVoice(slot);
    }
    return;
  }
  // From the content worker: the engine stops them, and reports each as stopped, which frees
  // its slot at the holder's next operation.
  EngineCommand command;
  // The records are left untouched on this path; the slots stay taken until reap reads the
  // engine's stop reports.
  command.kind = EngineCommandKind::StopChannel;
  command.channel = static_cast<std::int8_t>(channel);
  engine_.postFromContent(command);
}

void VirtualSampler::SamplerNoteOff(int channel, int key, std::uint32_t nowTick) {
  if (!IsChannel(channel)) return;
  reap();
  // Finds the oldest matching voice; voices already releasing or held by the pedal are skipped, so
  // repeated note-offs for one key release its voices one at a time in start order.
  int oldest = -1;
  for (int slot = 0; slot < kVoiceSlots; ++slot) {
    const VoiceRecord& voice = voices_[static_cast<std::size_t>(slot)];
    if (!voice.taken || voice.channel != channel || voice.key != key || voice.releasing ||
        voice.sustained)
      continue;
    if (oldest < 0 || voice.order < voices_[static_cast<std::size_t>(oldest)].order) oldest = slot;
  }
  if (oldest < 0) return;
  VoiceRecord& voice = voices_[static_cast<std::size_t>(oldest)];
  // A drum sound that does not loop plays to its end.
  if (voice.drum && !voice.looping) return;
  // With the pedal at 64 or more the voice is only marked; SamplerSustainChanged releases it when
  // the pedal goes up.
  if (output_.device().controllers[channel][ControllerIndex::kSustain] >= 64) {
    voice.sustained = true;
    return;
  }
  // release also frees, at once, a melodic voice whose data had already ended.
  release(oldest, nowTick);
}

void VirtualSampler::SamplerSustainChanged(int channel, std::uint32_t nowTick) {
  if (!IsChannel(channel)) return;
  // Only a pedal release acts here; while the pedal is down, note-offs mark their voices
  // themselves.
  if (output_.device().controllers[channel][ControllerIndex::kSustain] >= 64) return;
  reap();
  for (int slot = 0; slot < kVoiceSlots; ++slot) {
    VoiceRecord& voice = voices_[static_cast<std::size_t>(slot)];
    if (!voice.taken || voice.channel != channel || !voice.sustained) continue;
    voice.sustained = false;
    release(slot, nowTick);
  }
}

void VirtualSampler::release(int slot, std::uint32_t nowTick) {
  VoiceRecord& voice = voices_[static_cast<std::size_t>(slot)];
  // A voice whose data ended has nothing to fade, so its slot is freed at once.
  if (!voice.active) {
    freeVoice(slot);
    return;
  }
  voice.releasing = true;
  const DeviceState& device = output_.device();
  const int channel = voice.channel;
  const int rt = ReleaseValue(device.deviceMode(), device.nrpn[channel][kReleaseNrpn],
                              device.controllers[channel][kXgReleaseController]);
  double durationMs = 0.0;
  // Without a song the duration stays 0 ms, and unless the bass minimum applies the release is two
  // steps of zero frames.
  if (song_ != nullptr) {
    const int ticks = ReleaseTicks(device.program[channel], rt, song_->ticksPerQuarter);
    const auto now = static_cast<std::int64_t>(nowTick);
    // The release length is measured through the tempo map from the note-off's tick and truncated
    // to whole milliseconds.
    durationMs = std::trunc(song_->TickToMs(now + ticks) - song_->TickToMs(now));
  }
  if (!options_.dxknack && IsBassProgram(content_.loadedProgram(channel)) && durationMs < 600)
    durationMs = 600;
  // Steps by duration: 1000 ms gives 12 steps of 83 ms, 600 ms gives 8 of 75, 250 ms gives 4 of
  // 62, and 50 ms gives 2 of 25.
  int steps = 12;
  if (durationMs < 601) steps = 8;
  if (durationMs < 300) steps = 4;
  if (durationMs < 100) steps = 2;
  const double stepMs = std::trunc(durationMs / steps);

  EngineCommand command = voiceCommand(EngineCommandKind::ReleaseVoice, slot, voice);
  command.releaseSteps = steps;
  // The step in milliseconds becomes engine frames; this product is not truncated again before the
  // cast.
  command.releaseStepFrames = static_cast<std::int64_t>(stepMs * kSampleRate / 1000.0);
  post(command);
}

void VirtualSampler::SamplerPitchWheelChanged(int channel) {
  if (!IsChannel(channel)) return;
  reap();
  const double factor = pitchFactor(channel);
  for (int slot = 0; slot < kVoiceSlots; ++slot) {
    const VoiceRecord& voice = voices_[static_cast<std::size_t>(slot)];
    // Releasing voices keep their pitch; a voice whose new frequency would pass kMaxFrequency also
    // keeps its old pitch, with a warning.
    if (!voice.taken || !voice.active || voice.releasing || voice.channel != channel) continue;
    const auto frequency = static_cast<std::int64_t>(kSampleRate / (voice.keyRatio * factor));
    if (frequency > kMaxFrequency) {
      warn("Warning : Sampler, ch. " + std::to_string(channel + 1) + ", key " +
           SamplerNoteName(voice.key) +
           " frequency adjustment by pitchwheel ignored, total frequency too high");
      continue;
    }
    EngineCommand command = voiceCommand(EngineCommandKind::VoicePitch, slot, voice);
    command.step = StepOfFrequency(frequency);
    post(command);
  }
  // The channel values go out as well, so the WaveOn streams follow the wheel too.
  sendChannelValues(channel);
}

void VirtualSampler::SamplerVolumeChanged(int channel) {
  if (!IsChannel(channel)) return;
  reap();
  for (int slot = 0; slot < kVoiceSlots; ++slot) {
    const VoiceRecord& voice = voices_[static_cast<std::size_t>(slot)];
    // Unlike the pitch wheel, a level change reaches releasing voices as well.
    if (!voice.taken || !voice.active || voice.channel != channel) continue;
    EngineCommand command = voiceCommand(EngineCommandKind::VoiceLevel, slot, voice);
    command.level = static_cast<float>(voiceLevel(voice));
    post(command);
  }
  sendChannelValues(channel);
}

void VirtualSampler::SamplerPanChanged(int channel) {
  if (!IsChannel(channel)) return;
  reap();
  for (int slot = 0; slot < kVoiceSlots; ++slot) {
    const VoiceRecord& voice = voices_[static_cast<std::size_t>(slot)];
    if (!voice.taken || !voice.active || voice.channel != channel) continue;
    EngineCommand command = voiceCommand(EngineCommandKind::VoicePan, slot, voice);
    panGains(voice, command.panLeft, command.panRight);
    post(command);
  }
  sendChannelValues(channel);
}

void VirtualSampler::SamplerAllSoundsOff(int channel) {
  if (!IsChannel(channel)) return;
  reap();
  for (int slot = 0; slot < kVoiceSlots; ++slot) {
    const VoiceRecord& voice = voices_[static_cast<std::size_t>(slot)];
    // Voices waiting for their note-off are taken but not active; StopVoice frees them without
    // posting anything.
    if (voice.taken && voice.channel == channel) StopVoice(slot);
  }
}

void VirtualSampler::SamplerModeReset() {
  reap();
  for (int slot = 0; slot < kVoiceSlots; ++slot) {
    const VoiceRecord& voice = voices_[static_cast<std::size_t>(slot)];
    // Only voices of channels routed to the sampler are stopped.
    if (voice.taken && isRouted(voice.channel)) StopVoice(slot);
  }
  // A mode reset returns every controller to its start: the streams follow.
  sendChannelValues();
}

void VirtualSampler::UpdateSamplerContent() {
  {
    // The view is copied under viewLock_ on the holder's thread before the update starts, so the
    // content worker reads it through contentView() instead of the live device state.
    std::lock_guard lock(viewLock_);
    contentView_ = channelView();
  }
  if (synchronousContent_)
    content_.updateSamplerContentNow();
  else
    content_.UpdateSamplerContent();
}

}  // namespace davuvi
