/*
 * The doubles only store what they are given in public vectors, which a test reads after driving
 * the EventOutput. OutputRig wires them in a fixed order: it opens the monitor, attaches the port
 * and the sampler, sets the power-on mode, and only then calls deviceOpened(). clear() empties
 * every record, the monitor's included, so a test can drop what came before and check only what
 * its own calls produce.
 */
#pragma once
// Doubles of what the event output talks to: a port that keeps every message, a sampler that
// logs its calls, and a sleeper that only adds up the waits.

#include <cstdint>
#include <string>
#include <vector>

#include "playback/EventOutput.h"
#include "playback/MidiPort.h"
#include "playback/SamplerOutput.h"

namespace davuvi::testing {

using Message = std::vector<std::uint8_t>;

class RecordingPort : public MidiOutputPort {
 public:
  std::vector<Message> sent;
  std::vector<double> stamps;
  // sent and stamps grow together, so index i of each belongs to the same message.
  void send(std::span<const std::uint8_t> bytes, double songMs) override {
    sent.emplace_back(bytes.begin(), bytes.end());
    stamps.push_back(songMs);
  }
  std::string name() const override { return "recording"; }
};

class RecordingSampler : public SamplerOutput {
 public:
  std::array<bool, 16> routedChannels{};
  std::vector<std::string> calls;

  // routedChannels starts all false, and channel indexes it directly, so it must be 0..15.
  bool isRouted(int channel) const override { return routedChannels[channel]; }
  void SamplerNoteOn(int channel, int key, int velocity, bool) override {
    log("NoteOn", channel, key, velocity);
  }
  void SamplerNoteOff(int channel, int key, std::uint32_t tick) override {
    log("NoteOff", channel, key, static_cast<int>(tick));
  }
  void SamplerPitchWheelChanged(int channel) override { log("PitchWheel", channel); }
  void SamplerVolumeChanged(int channel) override { log("Volume", channel); }
  void SamplerPanChanged(int channel) override { log("Pan", channel); }
  void SamplerAllSoundsOff(int channel) override { log("AllSoundsOff", channel); }
  void UpdateSamplerContent() override { calls.push_back("UpdateContent"); }
  void SamplerModeReset() override { calls.push_back("ModeReset"); }

 private:
  // Each non-negative number is added after the name with a space before it, and -1 marks an
  // unused slot: SamplerNoteOn(1, 60, 100, ...) logs "NoteOn 1 60 100", while
  // SamplerVolumeChanged(2) logs "Volume 2".
  void log(std::string what, int channel, int a = -1, int b = -1) {
    for (const int number : {channel, a, b}) {
      if (number < 0) continue;
      what += ' ';
      what += std::to_string(number);
    }
    calls.push_back(what);
  }
};

class VirtualSleeper : public Sleeper {
 public:
  std::vector<int> waits;
  // Nothing waits; the requested milliseconds are only kept, and total() adds them up.
  void sleepMs(int milliseconds) override { waits.push_back(milliseconds); }
  int total() const {
    int sum = 0;
    for (int wait : waits) sum += wait;
    return sum;
  }
};

// An event output with the doubles attached and the monitor open.
struct OutputRig {
  OutputMonitor monitor;
  VirtualSleeper sleeper;
  RecordingPort port;
  RecordingSampler sampler;
  // Declared after monitor and sleeper, so both already exist when the output is built with
  // references to them.
  EventOutput output{monitor, sleeper};

  explicit OutputRig(DeviceMode mode = DeviceMode::GM) {
    monitor.setOpen(true);
    output.setPort(&port);
    output.setSampler(&sampler);
    output.setPowerOnMode(mode);
    output.deviceOpened();
  }
  // The data values are cut to their low 8 bits by the casts, so 300 is sent as 44.
  void send(std::uint8_t status, int data1, int data2, int data3 = kDefaultData3) {
    output.SendEvent(status, static_cast<std::uint8_t>(data1), static_cast<std::uint8_t>(data2),
                     static_cast<std::uint8_t>(data3));
  }
  // The list holds the bytes after F0, and they go to SendSysex as they stand.
  void sysex(std::initializer_list<std::uint8_t> bytesAfterF0) {
    const Message data(bytesAfterF0);
    output.SendSysex(data);
  }
  void clear() {
    monitor.clear();
    port.sent.clear();
    port.stamps.clear();
    sampler.calls.clear();
    sleeper.waits.clear();
  }
};

}  // namespace davuvi::testing
