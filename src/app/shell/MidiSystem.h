#pragma once
// The MIDI devices as the desktop program offers them: the output and input ports of one API, by
// their names, opened by index. The system's devices are reached through MidiDevices (JACK when a
// server runs, else the ALSA sequencer); tests give a list of their own.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CaptureMidiBackend.h"
#include "platform/MidiBackendTypes.h"
#include "platform/MidiDevices.h"
#include "platform/SoundOutputs.h"
#include "playback/AudioOutput.h"
#include "playback/MidiPort.h"

namespace davuvi::app {

class MidiSystem {
 public:
  virtual ~MidiSystem() = default;
  virtual std::vector<std::string> outputNames() = 0;
  virtual std::vector<std::string> inputNames() = 0;
  virtual MidiOpenResult<MidiOutputPort> openOutput(int index) = 0;
  virtual MidiOpenResult<MidiInputPort> openInput(int index, MidiInputCallback callback) = 0;
  // The API the ports belong to ("jack", "alsa"), or "none" with the reasons none could be used.
  virtual std::string apiDescription() = 0;
  // A sound output of that name ("jack", "pulse", "alsa", "none") for the sampler or a wave
  // editor window, not yet opened; null when there is none of that name here.
  virtual std::unique_ptr<AudioOutput> makeSoundOutput(std::string_view name, SoundOutputUse use) {
    (void)name;
    (void)use;
    return nullptr;
  }
};

// The system's devices. The API is chosen on first use, once.
class SystemMidi final : public MidiSystem {
 public:
  std::vector<std::string> outputNames() override;
  std::vector<std::string> inputNames() override;
  MidiOpenResult<MidiOutputPort> openOutput(int index) override;
  MidiOpenResult<MidiInputPort> openInput(int index, MidiInputCallback callback) override;
  std::string apiDescription() override;
  std::unique_ptr<AudioOutput> makeSoundOutput(std::string_view name, SoundOutputUse use) override;

 private:
  const MidiApiChoice& choice();

  MidiDevices devices_;
  bool chosen_ = false;
  MidiApiChoice choice_;
};

// One output device, "Capture", that records every message instead of playing it; no input.
// For scripted runs and for seeing what the program sends.
class CaptureMidi final : public MidiSystem {
 public:
  std::vector<std::string> outputNames() override { return {"Capture"}; }
  std::vector<std::string> inputNames() override { return {}; }
  MidiOpenResult<MidiOutputPort> openOutput(int index) override;
  MidiOpenResult<MidiInputPort> openInput(int index, MidiInputCallback callback) override;
  std::string apiDescription() override { return "capture"; }

  // Everything the outputs opened so far recorded, one "MS HEX" line per message.
  std::string text() const;

 private:
  std::vector<std::shared_ptr<CaptureMidiBackend>> captures_;
};

}  // namespace davuvi::app
