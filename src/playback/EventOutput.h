#pragma once
// The one output path: every message for the MIDI output device or the Virtual Sampler goes
// through `SendEvent` or `SendSysex`, which apply the device-mode rules, keep the device state,
// write the output monitor and tell the mixer, so the player, the chase, the resets, the mixer
// and MIDI input all behave alike.
//
// One thread at a time writes: the one that holds the output. The player holds it for a whole
// run; when nothing plays, any sender holds it for its message. A sender that finds the output
// held (MIDI input's Thru, a mode reset or the mixer during a run) hands its message over
// through its party's queue; the holder sends it at its next wake-up, stamped with its own song
// time, or as it lets go. So the player never waits for another party, and every message leaves
// in the holder's order. The device state, the running status and the selected parameters
// belong to the holder; the configuration calls (setPort, deviceOpened, setRunningStatus ...)
// are made while holding the output or before other threads send.

#include <atomic>
#include <cassert>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>
#include <thread>
#include <vector>

#include "core/Limits.h"
#include "playback/DeviceState.h"
#include "playback/MidiPort.h"
#include "playback/ModeMessages.h"
#include "playback/OutputMonitor.h"
#include "playback/OutputObserver.h"
#include "playback/OutputQueue.h"
#include "playback/SamplerOutput.h"
#include "playback/Sleeper.h"

namespace davuvi {

struct Event;

// The parameter a channel last selected with NRPN/RPN controllers, so a repeat sends data only.
struct SelectedParameter {
  enum class Kind { None, Nrpn, DrumNrpn, Rpn };
  Kind kind = Kind::None;
  int index = 0;
  int key = 0;  // the drum key of a drum NRPN
  friend bool operator==(const SelectedParameter&, const SelectedParameter&) = default;
};

// The senders that do not hold the output for a run: MIDI input, and everyone else (mixer,
// virtual keyboard, resets, the mode dialog, test functions).
enum class OutputParty { MidiInput, Other };

class EventOutput {
 public:
  EventOutput(OutputMonitor& monitor, Sleeper& sleeper);
  EventOutput(const EventOutput&) = delete;
  EventOutput& operator=(const EventOutput&) = delete;

  // Holds the output for the calling thread while it lives, waiting while another thread sends
  // a message; a thread that holds it already holds it once more. Letting go sends what the
  // other parties queued meanwhile.
  class Hold {
   public:
    explicit Hold(EventOutput& output) : output_(output) { output_.hold(); }
    ~Hold() { output_.letGo(); }
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    EventOutput& output_;
  };

  // A party's message: sent at once when nobody holds the output (or the calling thread does),
  // else queued for the holder. Never waits for the holder, only for room in a full queue (a
  // second at most; a message that finds none is dropped and counted).
  void PostEvent(OutputParty party, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                 std::uint8_t data3 = kDefaultData3, bool send = true, std::int64_t tick = -1);
  void PostSysex(OutputParty party, std::span<const std::uint8_t> data, std::int64_t tick = -1);
  // The holder sends what the other parties queued, stamped with songMs, its song time now
  // (kSendNow outside a run).
  void takeQueued(double songMs);
  // Messages that found no room in their queue.
  std::uint64_t droppedMessages() const { return dropped_.load(); }
  // The device's mode as the holder last left it, for any thread.
  DeviceMode currentMode() const { return static_cast<DeviceMode>(modeSeen_.load()); }

  // The device, the sampler and the listeners; null for none. Changing the device forgets the
  // selected parameters and the running status, as a new device knows neither.
  void setPort(MidiOutputPort* port);
  MidiOutputPort* port() const { return port_; }
  void setSampler(SamplerOutput* sampler) { sampler_ = sampler; }
  void setObserver(OutputObserver* observer) { observer_ = observer; }
  void setRecorder(InputRecorder* recorder) { recorder_ = recorder; }
  InputRecorder* recorder() const { return recorder_; }

  void setRunningStatus(bool on);
  void setPowerOnMode(DeviceMode mode) { powerOnMode_ = mode; }
  DeviceMode powerOnMode() const { return powerOnMode_; }

  // The output device was opened or reopened: it is in its power-on mode with power-on values.
  void deviceOpened();

  // The player's song time for what it sends next, and the tick whose tempo times a sampler
  // note's release (the start of the measure the position display shows).
  void setPlayerStamp(double songMs) { playerStampMs_.store(songMs); }
  // The song time the message being sent is stamped with (kSendNow: at once); the holder's, for
  // the sampler to place what a message does.
  double sendingStampMs() const { return stampMs_; }
  double playerStamp() const { return playerStampMs_.load(); }
  void setReleaseTick(std::uint32_t tick) { releaseTick_.store(tick); }

  // The holder's sends. status: the internal type code with the channel; data3: the drum key of
  // a DrNRPN. send = false only updates the state. tick (negative for none) is shown in the
  // monitor. fromPlayer: stamped with the player's song time, else sent at once.
  void SendEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                 std::uint8_t data3 = kDefaultData3, bool send = true, std::int64_t tick = -1,
                 bool fromPlayer = false);
  // data: the stored Sysex, without F0, up to and including F7.
  void SendSysex(std::span<const std::uint8_t> data, std::int64_t tick = -1,
                 bool fromPlayer = false);
  // The running-status layer in front of the device.
  void SendShort(std::uint8_t status, std::uint8_t data1, std::uint8_t data2);

  DeviceState& device() { return device_; }
  const DeviceState& device() const { return device_; }
  SelectedParameter selected(int channel) const {
    assert(IsChannel(channel));
    return selected_[channel];
  }
  OutputMonitor& monitor() { return monitor_; }
  Sleeper& sleeper() { return sleeper_; }

 private:
  void hold();
  bool tryHold();
  void letGo();
  bool holdsHere() const { return holder_.load() == std::this_thread::get_id(); }
  OutputQueue& queueOf(OutputParty party) {
    return party == OutputParty::MidiInput ? inputQueue_ : otherQueue_;
  }
  void post(OutputParty party, const OutputQueue::Message& message);
  void deliver(const OutputQueue::Message& message);

  void sendEvent(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, std::uint8_t data3,
                 bool send, std::int64_t tick, bool fromPlayer, double stampMs);
  void sendSysex(std::span<const std::uint8_t> data, std::int64_t tick, double stampMs);
  bool routed(int channel) const;
  // Monitor lines and labels come in parts, joined only while the monitor is open, so that
  // nothing is formatted or allocated for a monitor nobody reads.
  void line(std::int64_t tick, std::initializer_list<std::string_view> parts);
  // Writes the monitor line of a short message, then sends it.
  void emitMessage(std::int64_t tick, std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                   std::initializer_list<std::string_view> label, bool toDevice = true);
  // Without a label: the controller number's own.
  void emitController(std::int64_t tick, int channel, int number, int value,
                      std::initializer_list<std::string_view> label = {});

  void sendNote(int channel, std::uint8_t key, std::uint8_t velocity, std::int64_t tick,
                bool fromPlayer);
  void sendController(int channel, int index, int value, bool send, std::int64_t tick);
  void sendProgram(int channel, int program, bool send, std::int64_t tick);
  void sendNrpn(int channel, int index, int value, bool send, std::int64_t tick);
  void sendRpn(int channel, int index, int value, bool send, std::int64_t tick);
  void sendDrumNrpn(int channel, int index, int key, int value, bool send, std::int64_t tick);
  void enterMode(const ModeEntry& entry);
  void forgetSelections();

  OutputMonitor& monitor_;
  Sleeper& sleeper_;
  MidiOutputPort* port_ = nullptr;
  SamplerOutput* sampler_ = nullptr;
  OutputObserver* observer_ = nullptr;
  InputRecorder* recorder_ = nullptr;

  DeviceState device_;
  PerChannel<SelectedParameter> selected_{};
  DeviceMode powerOnMode_ = DeviceMode::GM;
  DeviceMode previousPowerOnMode_ = DeviceMode::GM;
  bool runningStatus_ = false;
  int lastStatus_ = -1;
  double stampMs_ = kSendNow;  // of the message being sent
  // A Sysex as sent, with F0; room for common ones is made once, so sending allocates nothing.
  static constexpr std::size_t kSysexBufferBytes = 1024;
  std::vector<std::uint8_t> sysexMessage_;
  std::atomic<double> playerStampMs_{kSendNow};
  std::atomic<std::uint32_t> releaseTick_{0};

  // Who holds the output. The members above, and the plain ones below, are the holder's.
  std::atomic<bool> held_{false};
  std::atomic<std::thread::id> holder_{};
  int holdDepth_ = 0;
  bool taking_ = false;              // inside takeQueued
  double queuedStampMs_ = kSendNow;  // the holder's song time as it last took the queues
  static constexpr std::size_t kQueueBytes = 64 * 1024;
  OutputQueue inputQueue_{kQueueBytes};
  OutputQueue otherQueue_{kQueueBytes};
  std::atomic<std::uint64_t> dropped_{0};
  std::atomic<std::int32_t> modeSeen_{0};
};

// Sends an Event of a Track: channel types through `SendEvent`, Sysex through `SendSysex`.
void SendSongEvent(EventOutput& output, const Event& event, bool fromPlayer);

}  // namespace davuvi
