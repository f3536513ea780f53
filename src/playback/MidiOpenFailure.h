#pragma once
// Why a MIDI device could not be opened, and the texts the program shows for it. The device
// layer reports one of these codes; start-up, the settings and the emergency sound stopper turn
// it into their own message.

#include <string>
#include <string_view>

namespace davuvi {

// Open-failure codes. Any other value is a failure without a known reason.
enum class MidiOpenError : int {
  None = 0,
  Other = 1,
  OutOfRange = 2,
  Allocated = 4,
  NoMemory = 7,
};

// Where a MIDI input device is opened: the start-up words an allocated device differently from
// the settings.
enum class MidiInputOpenMoment { StartUp, Settings };

inline constexpr std::string_view kMidiOutOpenTitle = "MIDI out open";
inline constexpr std::string_view kMidiInOpenTitle = "MIDI in open";
inline constexpr std::string_view kNoMidiOutputDevicesText =
    "No MIDI output devices found in your system !";
inline constexpr std::string_view kNoMidiOutputDevicesTitle = "Fatal Error";

// The reason for a code: empty for codes without a reason.
std::string_view MidiOpenReason(MidiOpenError error);

// Opening the output device at start-up (titled kMidiOutOpenTitle).
std::string MidiOutputOpenFailureText(MidiOpenError error);

// Reopening the output device in the emergency sound stopper.
std::string MidiOutputReopenFailureText(MidiOpenError error);

// Opening the input device (titled kMidiInOpenTitle).
std::string MidiInputOpenFailureText(MidiOpenError error, MidiInputOpenMoment moment);

}  // namespace davuvi
