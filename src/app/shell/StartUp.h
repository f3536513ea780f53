#pragma once
// The start-up of the program after the settings are read: the protocol file, the private
// temporary folder, the MIDI output and input devices with their selection dialogs, the Virtual
// Sampler's sound output, and the sound the program makes out of the box. Every step that cannot
// go on ends the start-up with a message; the settings file is then left as it was.

#include <QString>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/Prompter.h"

namespace davuvi::app {

class MidiSystem;
class ProgramState;

// The two device-selection dialogs.
class DeviceChooser {
 public:
  virtual ~DeviceChooser() = default;
  // The index chosen in names, kNoMidiOutputIndex for no device, or nothing for Cancel.
  virtual std::optional<int> chooseOutput(const std::vector<std::string>& names) = 0;
  // The index chosen in names, names.size() for "Pseudo if none installed", or nothing.
  virtual std::optional<int> chooseInput(const std::vector<std::string>& names) = 0;
};

inline constexpr std::string_view kReselectNote =
    "You can re-select this device anytime later\nin MIDI Davuvi's settings menu.";
inline constexpr std::string_view kPseudoInput = "Pseudo if none installed";
inline constexpr std::string_view kNoOutputEntry = "No MIDI output device (Virtual Sampler only)";
inline constexpr std::string_view kFatalTitle = "Fatal error";
inline constexpr std::string_view kNoMidiNotice =
    "No MIDI output devices found in your system !\n\nMIDI Davuvi starts without MIDI output; "
    "the Virtual Sampler plays the songs.\nWhen a device is there, choose it in MIDI Davuvi's "
    "settings menu.";
inline constexpr std::string_view kNoSoundNotice =
    "No sound output device found.\n\nMIDI Davuvi runs without Virtual Sampler sound; "
    "rendering to a file still works.";
inline constexpr std::string_view kStartNoticeTitle = "MIDI Davuvi";

// The folder of the protocol file and the recovery files: $XDG_STATE_HOME or ~/.local/state,
// then "MIDI Davuvi".
std::filesystem::path StateDirectory();

// Opens the Virtual Sampler's sound output (the first of JACK, PulseAudio and ALSA that opens).
// Returns why none could be opened, or nothing when it plays.
std::optional<std::string> OpenSamplerAudioOutput(ProgramState& state);

struct StartUpServices {
  Prompter& prompter;
  DeviceChooser& chooser;
  MidiSystem& midi;
};

// Opens the devices; false (after its message) when the start-up must end. Notices that do not
// end it (no MIDI device, no sound device) are gathered into notice, to be shown once, together,
// when the main window is there.
bool OpenDevices(ProgramState& state, const StartUpServices& services, std::string& notice);

// The MIDI output loop alone: asks while the index is -1, opens, asks again after a failure.
// False when the user cancelled.
bool OpenMidiOutput(ProgramState& state, const StartUpServices& services,
                    std::vector<std::string>& notices);
bool OpenMidiInput(ProgramState& state, const StartUpServices& services);

// Loads the bundled GM kit and routes every channel to the Virtual Sampler when no MIDI output
// device is in use and the user has set up no instrument group of their own.
void RouteToSamplerOutOfTheBox(ProgramState& state, Prompter& prompter);

// The file named on the command line, with ".mid" added when it names neither ".mid" nor ".kar".
QString CommandLineFile(const QString& argument);

}  // namespace davuvi::app
