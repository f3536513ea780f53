#pragma once
// MIDI input through our own JACK client: the process callback copies each arriving message
// with its frame into a lock-free ring, and a reader thread of ours hands it on, stamped with
// the moment it arrived on the steady clock. Active Sensing and MIDI clock are left out.

#include <jack/jack.h>
#include <semaphore.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/JackMidiClient.h"
#include "platform/JackMidiRing.h"
#include "platform/MidiBackendTypes.h"
#include "playback/MidiPort.h"

namespace davuvi {

class JackMidiInputBackend final : public MidiInputPort, private JackClient::ProcessHandler {
 public:
  static constexpr const char* kPortName = "midi_in";

  // Registers our input port and connects source, the full name of another client's MIDI
  // output port, to it. callback runs on the reader thread.
  static MidiOpenResult<JackMidiInputBackend> open(std::shared_ptr<JackClient> client,
                                                   const std::string& source,
                                                   MidiInputCallback callback);

  ~JackMidiInputBackend() override;
  std::string name() const override { return source_; }

  // Messages lost because the ring was full.
  std::uint64_t dropped() const { return dropped_.load(); }

 private:
  struct Key {};

 public:
  JackMidiInputBackend(Key, std::shared_ptr<JackClient> client, jack_port_t* port,
                       std::string source, JackMidiRing ring, MidiInputCallback callback);

 private:
  void process(jack_nframes_t frames) noexcept override;
  void readLoop();

  std::shared_ptr<JackClient> client_;
  jack_port_t* port_;
  std::string source_;
  JackMidiRing ring_;
  MidiInputCallback callback_;
  sem_t arrived_;
  std::atomic<bool> stopping_{false};
  std::atomic<std::uint64_t> dropped_{0};
  std::thread reader_;
};

}  // namespace davuvi
