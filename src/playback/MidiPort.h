#pragma once
// The MIDI output and input devices as the core sees them. The real backends (ALSA sequencer,
// our own JACK client) and the capture double live in src/platform; the core only talks to
// these interfaces, so it never knows which device is behind them.

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace davuvi {

// The moment a message is meant to sound, in milliseconds of song time of the current run.
// Messages sent outside a run (mixer moves, panic, mode resets) carry kSendNow.
inline constexpr double kSendNow = -1.0;

// Output index that means "run without any MIDI output device".
inline constexpr int kNoMidiOutputIndex = 7171;

class MidiOutputPort {
 public:
  virtual ~MidiOutputPort() = default;

  // bytes are exactly what the program puts on the wire: a short message of one to three bytes
  // (under running status only the two data bytes), or a whole system-exclusive message from F0
  // to F7. A backend whose transport needs whole messages restores the status byte itself, and
  // sends a short message with the data bytes its status calls for (one for a program change or
  // channel pressure), so a sender may pass an unused third byte. A message whose moment has
  // passed goes out as soon as it can.
  virtual void send(std::span<const std::uint8_t> bytes, double songMs) = 0;

  // Where song time 0 of a run lies on the steady clock, so that a backend that schedules can
  // place each message at its exact moment. Backends that send at once ignore it.
  virtual void beginRun(std::chrono::steady_clock::time_point songZero) { (void)songZero; }

  // Returns once everything sent so far has left for the device, or when patience runs out. A
  // backend that schedules messages ahead would otherwise lose the last ones (a run's closing
  // note-offs) when its port is closed; backends that send at once return at once.
  virtual void waitUntilSent(std::chrono::milliseconds patience) { (void)patience; }

  // The device's name as the device list shows it.
  virtual std::string name() const = 0;
};

// A message from a MIDI input device: its bytes (one whole message) and when it arrived on the
// steady clock.
using MidiInputCallback =
    std::function<void(std::span<const std::uint8_t> bytes, std::chrono::steady_clock::time_point)>;

class MidiInputPort {
 public:
  virtual ~MidiInputPort() = default;
  virtual std::string name() const = 0;
};

}  // namespace davuvi
