#pragma once
// MIDI output to a port of the ALSA sequencer, through RtMidi. Messages go out the moment they
// are sent; the player's thread times them.

#include <memory>
#include <mutex>
#include <string>

#include "platform/AlsaMidiPorts.h"
#include "platform/MidiStatusRestorer.h"
#include "playback/MidiPort.h"

namespace davuvi {

class AlsaMidiBackend final : public MidiOutputPort {
 public:
  // Opens the index-th port of ListAlsaMidiPorts(MidiDirection::Output, clientName).
  static MidiOpenResult<AlsaMidiBackend> open(const std::string& clientName, unsigned index);

  void send(std::span<const std::uint8_t> bytes, double songMs) override;
  std::string name() const override { return name_; }

 private:
  struct Key {};

 public:
  AlsaMidiBackend(Key, std::unique_ptr<RtMidiErrorLog> log, std::unique_ptr<RtMidiOut> out,
                  std::string name);
  ~AlsaMidiBackend() override;

 private:
  std::unique_ptr<RtMidiErrorLog> log_;  // before out_: RtMidi reports to it until it is gone
  std::unique_ptr<RtMidiOut> out_;
  std::string name_;
  std::mutex sendMutex_;
  MidiStatusRestorer restorer_;
};

}  // namespace davuvi
