#pragma once
// The ALSA sequencer through RtMidi, with its API always named: RtMidi's default choice lets an
// ALSA failure escape as an exception and never tries anything else. Every RtMidi error is
// caught here and becomes a reason text.

#include <memory>
#include <string>

#include <RtMidi.h>

#include "platform/MidiBackendTypes.h"

namespace davuvi {

// The last error RtMidi reported to an object, through its error callback instead of a throw.
struct RtMidiErrorLog {
  bool any = false;
  RtMidiError::Type type = RtMidiError::UNSPECIFIED;
  std::string text;

  static void Record(RtMidiError::Type type, const std::string& text, void* log);
  void clear() { *this = {}; }
};

// An RtMidiIn or RtMidiOut on the ALSA sequencer whose errors go to log (which must outlive it);
// null with *reason set when the sequencer cannot be reached (no /dev/snd/seq, for example).
std::unique_ptr<RtMidiOut> MakeAlsaMidiOut(const std::string& clientName, RtMidiErrorLog& log,
                                           std::string* reason);
std::unique_ptr<RtMidiIn> MakeAlsaMidiIn(const std::string& clientName, RtMidiErrorLog& log,
                                         std::string* reason);

// The sequencer's ports we can send to (Output) or listen to (Input), in RtMidi's order, which is
// the order the opening functions count in.
MidiPortList ListAlsaMidiPorts(MidiDirection direction, const std::string& clientName);

// The open-failure code for an RtMidi error.
MidiOpenError AlsaOpenError(RtMidiError::Type type);

}  // namespace davuvi
