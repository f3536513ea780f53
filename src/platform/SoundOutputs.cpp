/*
 * Turns a sound-output name into a backend and picks, from a list of names, the first backend
 * whose open succeeds. MakeSoundOutput only constructs the backend and opens nothing.
 * ChooseSoundOutput calls the caller's maker and opener once per name, in order, and gathers every
 * failure into one reasons string.
 */
#include "platform/SoundOutputs.h"

#include "platform/JackAudioBackend.h"
#include "platform/NullAudioBackend.h"
#include "platform/RtAudioBackend.h"

namespace davuvi {

std::optional<std::string> ParseSoundOutputName(std::string_view name) {
  for (const std::string_view known : {"jack", "pulse", "alsa", "none"})
    if (name == known) return std::string(name);
  return std::nullopt;
}

std::unique_ptr<AudioOutput> MakeSoundOutput(std::string_view name, MidiDevices& devices,
                                             SoundOutputUse use) {
  // The lambda holds devices by reference, so it can be called only while that MidiDevices object
  // lives.
  if (name == "jack")
    return std::make_unique<JackAudioBackend>(
        [&devices](std::string* why) { return devices.jackClient(why); },
        use == SoundOutputUse::Sampler ? JackAudioBackend::kSamplerPorts
                                       : JackAudioBackend::kWavePorts);
  if (name == "pulse") return std::make_unique<RtAudioBackend>(RtAudioApi::Pulse);
  if (name == "alsa") return std::make_unique<RtAudioBackend>(RtAudioApi::Alsa);
  if (name == "none") return std::make_unique<NullAudioBackend>();
  return nullptr;
}

ChosenSoundOutput ChooseSoundOutput(std::span<const std::string_view> names,
                                    const SoundOutputMaker& make, const SoundOutputOpener& open) {
  ChosenSoundOutput chosen;
  for (const std::string_view name : names) {
    std::unique_ptr<AudioOutput> output = make(name);
    // A null from make counts as a failure with the text "not available", so an unknown name is
    // recorded and the loop goes on to the next one.
    const std::string error = output ? open(*output) : std::string("not available");
    if (error.empty()) {
      chosen.output = std::move(output);
      chosen.name = name;
      return chosen;
    }
    // Example: jack fails with "no server" and pulse opens, so reasons is "jack: no server" and
    // name is "pulse". If every name fails, output stays null and name stays empty.
    if (!chosen.reasons.empty()) chosen.reasons += "; ";
    chosen.reasons += std::string(name) + ": " + error;
  }
  return chosen;
}

}  // namespace davuvi
