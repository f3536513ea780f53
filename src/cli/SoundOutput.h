#pragma once
// The Virtual Sampler as `play` sets it up: the instrument group and the routed channels, the
// sound output the --audio option names (or the first that opens of JACK, PulseAudio, ALSA), the
// streaming side that drives the engine from it, and the live sampler the player runs with. A
// sound output that cannot be opened is reported and replaced by the silent one: the song plays
// on, without sampler sound.

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/MidiDevices.h"
#include "playback/AudioOutput.h"
#include "sampler/CAudioThread.h"
#include "sampler/LiveSampler.h"
#include "sampler/Sampler.h"

namespace davuvi::cli {

class LivePlaySampler {
 public:
  // audio: the --audio value, or null to try JACK, PulseAudio and ALSA in turn.
  LivePlaySampler(const Song& song, const std::filesystem::path& songPath, EventOutput& output,
                  MidiDevices& devices, const Settings& settings,
                  std::shared_ptr<const InstrumentGroup> group, std::array<bool, 16> routed,
                  const std::string* audio);
  ~LivePlaySampler();
  LivePlaySampler(const LivePlaySampler&) = delete;
  LivePlaySampler& operator=(const LivePlaySampler&) = delete;

  LiveSampler& live() { return *live_; }
  CAudioThread& audio() { return *audio_; }
  Sampler& sampler() { return sampler_; }
  // What the output granted, as one line for standard error.
  std::string description() const;
  // After a run: the periods the output missed and the most voices that sounded at once.
  std::string runReport() const;
  // After a run: waits (patience at most) until every voice has ended, so releases are heard.
  void waitForVoices(std::chrono::milliseconds patience);

 private:
  EventOutput& output_;
  NoSamplerStatus status_;
  Sampler sampler_;
  std::unique_ptr<AudioOutput> device_;
  std::unique_ptr<CAudioThread> audio_;
  std::unique_ptr<LiveSampler> live_;
};

}  // namespace davuvi::cli
