/*
 * Turns a device open-failure code into message text: each builder writes its own first line, then
 * adds the shared reason from MidiOpenReason, and the start-up output and input texts close with
 * advice to check the settings.
 */
#include "playback/MidiOpenFailure.h"

namespace davuvi {

std::string_view MidiOpenReason(MidiOpenError error) {
  switch (error) {
    case MidiOpenError::OutOfRange:
      return "The specified device identifier is out of range.";
    case MidiOpenError::Allocated:
      return "The specified resource is already allocated.";
    case MidiOpenError::NoMemory:
      return "The system is unable to allocate or lock memory.";
    // None, Other and any unlisted value land here, and the empty reason leaves a blank line in
    // the middle of the text.
    default:
      return {};
  }
}

std::string MidiOutputOpenFailureText(MidiOpenError error) {
  std::string text = "Can't open midi output device.\n";
  text += MidiOpenReason(error);
  text += "\nCheck your system's midi settings.";
  return text;
}

// This text ends right after the reason, so for an unknown code it ends in a bare line break.
std::string MidiOutputReopenFailureText(MidiOpenError error) {
  std::string text = "Can't open MIDI output device.\n";
  text += MidiOpenReason(error);
  return text;
}

std::string MidiInputOpenFailureText(MidiOpenError error, MidiInputOpenMoment moment) {
  std::string text = "Can't open MIDI input device.\n";
  // At start-up the input device's allocated-resource reason has its own, shorter words.
  if (error == MidiOpenError::Allocated && moment == MidiInputOpenMoment::StartUp)
    text += "The resource is already allocated.";
  else
    text += MidiOpenReason(error);
  text += "\nCheck your system's MIDI settings.";
  return text;
}

}  // namespace davuvi
