/*
 * Carries out the user-started resets by posting messages to the output as OutputParty::Other and
 * pausing between steps through the output's sleeper. Waits are shown on the monitor when it is
 * open. Panic and SendModeReset act only through the output. EmergencySoundStopper asks the user
 * first, then calls whichever EmergencyActions are set and reports each outcome through the
 * Prompter.
 */
#include "playback/DeviceResets.h"

#include "core/Prompter.h"
#include "playback/EventOutput.h"
#include "playback/ModeMessages.h"

namespace davuvi {
namespace {

void SendResetMessage(EventOutput& output, DeviceMode mode) {
  // ModeResetMessage starts with the F0 byte, which subspan(1) drops before posting.
  output.PostSysex(OutputParty::Other, ModeResetMessage(mode).subspan(1));
}

void SendToAllChannels(EventOutput& output, int index, int value) {
  // One controller message per channel, its status byte being ContrChg ORed with the channel.
  for (int channel = 0; channel < kMidiChannels; ++channel)
    output.PostEvent(OutputParty::Other, static_cast<std::uint8_t>(EventType::ContrChg | channel),
                     static_cast<std::uint8_t>(index), static_cast<std::uint8_t>(value));
}

void Wait(EventOutput& output, int milliseconds) {
  if (output.monitor().isOpen())
    output.monitor().addLine("waiting " + std::to_string(milliseconds) + " ms...");
  output.sleeper().sleepMs(milliseconds);
}

}  // namespace

void Panic(EventOutput& output, const ResetProgress& progress) {
  const auto show = [&](std::string_view text) {
    if (progress) progress(text);
  };
  // The output's current mode decides the path. A device in GM mode gets the GS reset and its 600
  // ms wait before GM System On, so it ends in GM mode.
  if (output.currentMode() == DeviceMode::GM) {
    show(" Sending GS reset ...                       ");
    SendResetMessage(output, DeviceMode::GS);
    Wait(output, 600);
    show(" Sending GM mode enter ...                    ");
    SendResetMessage(output, DeviceMode::GM);
  } else {
    show(" Sending ALL SOUNDS OFF ...         ");
    SendToAllChannels(output, ControllerIndex::kAllSoundsOff, 0);
    Wait(output, 1000);
    show(" Sending SUSTAIN OFF ...         ");
    SendToAllChannels(output, ControllerIndex::kSustain, 0);
  }
  // A last second of pause on both paths, then the empty text closes the progress box.
  output.sleeper().sleepMs(1000);
  show({});
}

void SendModeReset(EventOutput& output, DeviceMode mode) {
  SendResetMessage(output, mode);
}

EmergencyResult EmergencySoundStopper(EventOutput& output, Prompter& prompter,
                                      const EmergencyActions& actions) {
  if (prompter.ask(kEmergencyWarning, kEmergencyCaption, Buttons::OkCancel, Icon::Exclamation) !=
      Answer::Ok)
    return EmergencyResult::Cancelled;
  if (actions.closeToolWindows) actions.closeToolWindows();
  // The 500 ms pause follows only a playback that was actually stopped.
  if (actions.stopPlayback && actions.stopPlayback()) output.sleeper().sleepMs(500);
  if (actions.restartSampler) {
    // An empty reason means the sampler's output opened again.
    if (const std::string failure = actions.restartSampler(); !failure.empty())
      prompter.showMessage(failure, kEmergencyCaption, Icon::Error);
    else
      prompter.showMessage(kSamplerRestarted, kEmergencyCaption, Icon::Information);
  }
  if (!actions.reopenMidiOutput) return EmergencyResult::Done;
  const MidiOpenError error = actions.reopenMidiOutput();
  if (error == MidiOpenError::None) {
    // deviceOpened runs with the output held, as on the retry below.
    EventOutput::Hold hold(output);
    output.deviceOpened();
    prompter.showMessage(kMidiReconnected, kEmergencyCaption, Icon::Information);
    return EmergencyResult::Done;
  }
  prompter.showMessage(MidiOutputReopenFailureText(error), kEmergencyCaption, Icon::Error);
  // One more attempt, so a device that is back by now is left open for the next start.
  if (actions.reopenMidiOutput() == MidiOpenError::None) {
    EventOutput::Hold hold(output);
    output.deviceOpened();
  }
  // CloseProgram follows any first failure, whether or not the retry opened the device.
  return EmergencyResult::CloseProgram;
}

}  // namespace davuvi
