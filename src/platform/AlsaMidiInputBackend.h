#pragma once
// MIDI input from a port of the ALSA sequencer, through RtMidi. RtMidi's own thread calls the
// program's callback with each whole message; system-exclusive messages come whole, MIDI clock
// and Active Sensing are left out.

#include <memory>
#include <string>

#include "platform/AlsaMidiPorts.h"
#include "playback/MidiPort.h"

namespace davuvi {

class AlsaMidiInputBackend final : public MidiInputPort {
 public:
  // Opens the index-th port of ListAlsaMidiPorts(MidiDirection::Input, clientName).
  static MidiOpenResult<AlsaMidiInputBackend> open(const std::string& clientName, unsigned index,
                                                   MidiInputCallback callback);

  std::string name() const override { return name_; }

 private:
  struct Key {};
  static void Arrived(double, std::vector<unsigned char>* message, void* self);

 public:
  AlsaMidiInputBackend(Key, std::unique_ptr<RtMidiErrorLog> log, std::string name,
                       MidiInputCallback callback);
  ~AlsaMidiInputBackend() override;

 private:
  std::unique_ptr<RtMidiErrorLog> log_;
  std::unique_ptr<RtMidiIn> in_;
  std::string name_;
  MidiInputCallback callback_;
};

}  // namespace davuvi
