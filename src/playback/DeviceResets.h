#pragma once
// The resets a user starts: the panic of Stop while nothing plays, the three mode resets of the
// "MIDI mode reset" dialog, and the emergency sound stopper. They run on the user's thread and
// hand their messages to the output as "everyone else", so during a run the player sends them.

#include <functional>
#include <string_view>

#include "device/DeviceMode.h"
#include "playback/MidiOpenFailure.h"

namespace davuvi {

class EventOutput;
class Prompter;

// Receives the text the progress box shows; empty text closes the box.
using ResetProgress = std::function<void(std::string_view text)>;

// Stop pressed while nothing plays: a device in GM mode gets a GS reset and then GM System On,
// one in GS or XG mode All Sounds Off and Sustain off on every channel.
void Panic(EventOutput& output, const ResetProgress& progress = {});

// One button of the "MIDI mode reset" dialog.
void SendModeReset(EventOutput& output, DeviceMode mode);

inline constexpr std::string_view kEmergencyCaption = "Emergency";
inline constexpr std::string_view kEmergencyWarning =
    "Use this function only in real emergency cases,\ne.g. if samplers voices hang unstoppable or "
    "sound output\nis distorted, silent after a while or whatever.\nOr if MIDI notes hang "
    "unstoppable in your MIDI device,\neven not stoppable by a second STOP-button click.\n\n"
    "Please don't use this function as a normal sequence stopper.\nIt could attack a stable "
    "session.";
inline constexpr std::string_view kSamplerRestarted = "Primary soundbuffer successful restarted";
inline constexpr std::string_view kMidiReconnected =
    "MIDI output device closed and successful reconnected";

// What the emergency sound stopper does outside the output path; every member may be empty.
struct EmergencyActions {
  std::function<void()> closeToolWindows;
  // Stops a running playback as Stop does; true when something was playing.
  std::function<bool()> stopPlayback;
  // Stops and restarts the sampler's sound output; the reason when the output did not open again
  // (the program goes on without sampler sound), else empty.
  std::function<std::string()> restartSampler;
  // Closes the MIDI output device and opens the same one again.
  std::function<MidiOpenError()> reopenMidiOutput;
};

enum class EmergencyResult { Cancelled, Done, CloseProgram };

// Asks first; then stops playback, restarts the sampler and reopens the MIDI output device. A
// failure that leaves the program without its devices asks the caller to close the program.
EmergencyResult EmergencySoundStopper(EventOutput& output, Prompter& prompter,
                                      const EmergencyActions& actions);

}  // namespace davuvi
