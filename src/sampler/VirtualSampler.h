#pragma once
// The Virtual Sampler's voice operations: what a NoteOn, a note-off, the pitch wheel, Main
// Volume, Expression, Pan, Balance, Sustain, All Sounds Off and a mode reset do to the voices of a
// channel routed to the sampler. Called by the event output on the thread that holds it, with the
// device state already updated; every decision (slot, sample, pitch, level, pan, release) is
// made here and handed to the engine as a command stamped with the message's song time.
//
// Slots: a voice takes the highest free slot of the voice table and keeps it until it is freed
// here: at once when it is stopped, when its release or its data ends (drum channels and
// releasing voices), or at its note-off when a melodic voice's data ended before. The engine
// reports what ended by serial number; the report is read before every operation.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "playback/SamplerOutput.h"
#include "sampler/SamplerChannelView.h"
#include "sampler/SamplerContent.h"
#include "sampler/SamplerEngine.h"
#include "sampler/VoiceTable.h"

namespace davuvi {

class EventOutput;
class Song;

// The output monitor's name of a key: "C0" .. "G10", sharps.
std::string SamplerNoteName(int key);

struct VoiceOptions {
  int headroom = 0;      // "Headroom"
  bool dxknack = false;  // "dxknack": "n" makes bass releases last at least 600 ms
};

class VirtualSampler final : public SamplerOutput {
 public:
  VirtualSampler(EventOutput& output, VoiceTable& table, SamplerContent& content,
                 SamplerEngine& engine, VoiceOptions options);

  // The song whose tempo map and ticks per quarter time the releases.
  void setSong(const Song* song) { song_ = song; }
  // The user's choice of channels ("Smp").
  void setRouted(int channel, bool routed) { routed_[channel].store(routed); }
  // Content updates run on the calling thread and are done when the call returns (rendering),
  // instead of on the content worker.
  void setSynchronousContent(bool synchronous) { synchronousContent_ = synchronous; }

  // What the content update and the sample lookup go by, from the device state: the holder's.
  SamplerChannelView channelView() const;
  // The channels' values every WaveOn stream follows, from the device state, to the engine.
  void sendChannelValues();

  // SamplerOutput:
  bool isRouted(int channel) const override { return routed_[channel].load(); }
  void SamplerNoteOn(int channel, int key, int velocity, bool fromPlayer) override;
  void SamplerNoteOff(int channel, int key, std::uint32_t nowTick) override;
  void SamplerPitchWheelChanged(int channel) override;
  void SamplerVolumeChanged(int channel) override;
  void SamplerPanChanged(int channel) override;
  void SamplerAllSoundsOff(int channel) override;
  void SamplerSustainChanged(int channel, std::uint32_t nowTick) override;
  void UpdateSamplerContent() override;
  void SamplerModeReset() override;

  void StartVoice(int key, int velocity, int channel);
  // Stops a voice at once and frees its slot.
  void StopVoice(int slot);
  // Every voice of a channel; from the content update, on whichever thread runs it.
  void stopChannelVoices(int channel);
  // Frees every voice's slot; after the engine was reset.
  void forgetVoices();

  // Told of every voice started: its channel, the channel's program, the key and the sample; for
  // the tests and views that want to know which sample a note played.
  using VoiceObserver =
      std::function<void(int channel, int program, int key, const std::string& sample)>;
  void setVoiceObserver(VoiceObserver observer) { observer_ = std::move(observer); }

  // The per-channel level meter, 0..15: raised by each voice started, lowered by the window.
  int levelMeter(int channel) const { return meters_[channel].load(std::memory_order_relaxed); }
  void lowerLevelMeters();
  // Slots that hold a voice (sounding, releasing or waiting for their note-off), after reading
  // what the engine reported; the holder's.
  int voiceCount();

 private:
  struct VoiceRecord {
    bool taken = false;
    bool active = false;  // sounds (the engine has not reported its end)
    bool releasing = false;
    bool sustained = false;  // note-off came while the pedal was down
    bool drum = false;
    bool looping = false;
    int channel = 0;
    int key = 0;
    int relativeVolume = 0;
    int velocity = 0;
    double keyRatio = 1.0;
    std::uint64_t serial = 0;
    std::uint64_t order = 0;  // which started first
  };

  void reap();
  void freeVoice(int slot);
  void release(int slot, std::uint32_t nowTick);
  std::int64_t commandFrame() const;
  void post(const EngineCommand& command);
  // A command for the voice in slot, stamped for now.
  EngineCommand voiceCommand(EngineCommandKind kind, int slot, const VoiceRecord& voice) const;
  void warn(const std::string& text);
  double pitchFactor(int channel) const;
  double voiceLevel(const VoiceRecord& voice) const;
  void panGains(const VoiceRecord& voice, float& left, float& right) const;
  ChannelParams channelParams(int channel) const;
  void sendChannelValues(int channel);

  EventOutput& output_;
  VoiceTable& table_;
  SamplerContent& content_;
  SamplerEngine& engine_;
  VoiceOptions options_;
  const Song* song_ = nullptr;
  bool synchronousContent_ = false;
  std::array<std::atomic<bool>, kSamplerChannels> routed_{};
  std::array<std::atomic<int>, kSamplerChannels> meters_{};
  std::array<VoiceRecord, kVoiceSlots> voices_{};
  std::uint64_t startOrder_ = 0;
  VoiceObserver observer_;

  // The channel view the content worker reads, taken on the holder's thread.
  mutable std::mutex viewLock_;
  SamplerChannelView contentView_;

 public:
  // For the content: the view as the last content update request saw it.
  SamplerChannelView contentView() const {
    std::lock_guard lock(viewLock_);
    return contentView_;
  }
};

}  // namespace davuvi
