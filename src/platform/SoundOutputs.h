#pragma once
// The sound outputs the Virtual Sampler can play through, by name: "jack" (on the JACK client the
// MIDI ports may share), "pulse" and "alsa" (RtAudio), and "none" (silent, driven in real time).
// Without a name the program takes the first of JACK, PulseAudio and ALSA that opens.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/MidiDevices.h"
#include "playback/AudioOutput.h"

namespace davuvi {

inline constexpr std::array<std::string_view, 3> kSoundOutputOrder = {"jack", "pulse", "alsa"};

// "jack", "pulse", "alsa", "none"; nothing for anything else.
std::optional<std::string> ParseSoundOutputName(std::string_view name);

// Who plays through an output: the sampler, or a wave editor window beside it (on JACK, ports of
// its own on the same client).
enum class SoundOutputUse { Sampler, WaveEditor };

// The named output, not yet opened.
std::unique_ptr<AudioOutput> MakeSoundOutput(std::string_view name, MidiDevices& devices,
                                             SoundOutputUse use = SoundOutputUse::Sampler);

// Makes the named output, or null when there is none of that name here.
using SoundOutputMaker = std::function<std::unique_ptr<AudioOutput>(std::string_view name)>;
// Opens an output: empty, or why it did not open.
using SoundOutputOpener = std::function<std::string(AudioOutput& output)>;

struct ChosenSoundOutput {
  std::unique_ptr<AudioOutput> output;  // null: none of them opened
  std::string name;                     // the name of the output that opened
  std::string reasons;                  // "name: why; name: why" for those that did not open
};

// Tries the names in turn and keeps the first output that opens.
ChosenSoundOutput ChooseSoundOutput(std::span<const std::string_view> names,
                                    const SoundOutputMaker& make, const SoundOutputOpener& open);

}  // namespace davuvi
