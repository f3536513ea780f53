#pragma once
// Who else hears about what the event output sends: the mixer (controller, NRPN and program
// values it follows), the virtual keyboard, and the recorder for messages from MIDI input.
// Every method has an empty default, so a listener implements only what it shows.

#include <chrono>
#include <cstdint>

namespace davuvi {

class OutputObserver {
 public:
  virtual ~OutputObserver() = default;

  // A controller (internal index) or NRPN value now held on a channel.
  virtual void controllerChanged(int channel, int index, int value) {
    (void)channel, (void)index, (void)value;
  }
  virtual void nrpnChanged(int channel, int index, int value) {
    (void)channel, (void)index, (void)value;
  }
  // Bank or program of the channel changed; its instrument label needs repainting.
  virtual void programChanged(int channel) { (void)channel; }
  // The controllers and NRPNs of one channel, or of every channel, must be shown anew.
  virtual void channelReset(int channel) { (void)channel; }
  virtual void allChannelsReset() {}

  // The virtual keyboard: a key played on a channel, and a channel's drum status changed.
  virtual void notePlayed(int channel, int key, int velocity) {
    (void)channel, (void)key, (void)velocity;
  }
  virtual void drumStatusChanged(int channel) { (void)channel; }
};

// Takes messages from MIDI input while a recording runs; stored before anything else happens.
class InputRecorder {
 public:
  virtual ~InputRecorder() = default;
  virtual bool isRecording() const = 0;
  // arrival: when the message reached the input device, or the epoch when that is not known.
  virtual void recordInput(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                           std::uint8_t data3, std::chrono::steady_clock::time_point arrival) = 0;
};

}  // namespace davuvi
