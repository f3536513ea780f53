#pragma once
// MIDI output through our own JACK client. The sender computes where on the JACK frame clock
// each message belongs (its song time, placed by the run's song zero) and hands it to the process
// callback through a lock-free ring; the callback writes it at its exact frame offset in the
// cycle, so the timing is sample-accurate rather than rounded to a period.

#include <jack/jack.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "platform/JackMidiClient.h"
#include "platform/JackMidiRing.h"
#include "platform/MidiBackendTypes.h"
#include "platform/MidiStatusRestorer.h"
#include "playback/MidiPort.h"

namespace davuvi {

class JackMidiBackend final : public MidiOutputPort, private JackClient::ProcessHandler {
 public:
  // The name of our output port on the client.
  static constexpr const char* kPortName = "midi_out";

  // Registers our output port and connects it to destination, the full name of another client's
  // MIDI input port.
  static MidiOpenResult<JackMidiBackend> open(std::shared_ptr<JackClient> client,
                                              const std::string& destination);

  ~JackMidiBackend() override;

  void send(std::span<const std::uint8_t> bytes, double songMs) override;
  void beginRun(std::chrono::steady_clock::time_point songZero) override;
  // Waits until the process callback has written out every queued message, the last one's cycle
  // included.
  void waitUntilSent(std::chrono::milliseconds patience) override;
  std::string name() const override { return destination_; }

  // Every timed message goes out this many frames after its moment: a message sent just in time
  // still reaches the cycle that plays it, and all keep their exact distances.
  jack_nframes_t scheduleDelay() const { return delay_; }
  // Messages lost because they could never fit the port's buffer or the ring.
  std::uint64_t dropped() const { return dropped_.load(); }

 private:
  struct Key {};

 public:
  JackMidiBackend(Key, std::shared_ptr<JackClient> client, jack_port_t* port,
                  std::string destination, JackMidiRing ring);

 private:
  void process(jack_nframes_t frames) noexcept override;
  bool enqueue(const JackMidiRecord& record, std::span<const std::uint8_t> message);
  jack_nframes_t frameOf(double songMs);

  std::shared_ptr<JackClient> client_;
  jack_port_t* port_;
  std::string destination_;
  JackMidiRing ring_;
  jack_nframes_t delay_;
  std::atomic<std::uint64_t> dropped_{0};

  // Producer side, guarded by sendMutex_.
  std::mutex sendMutex_;
  MidiStatusRestorer restorer_;
  std::vector<char> staging_;
  bool inRun_ = false;
  bool runBegun_ = false;  // beginRun was called; the anchor is set once the client runs
  std::chrono::steady_clock::time_point songZero_;
  jack_nframes_t anchor_ = 0;  // the frame of song time 0, delay included
  // Messages in a row found out of step with the steady clock, since when, and by how little.
  int driftCount_ = 0;
  double driftSinceMs_ = 0;
  std::int32_t smallestDrift_ = 0;
};

}  // namespace davuvi
