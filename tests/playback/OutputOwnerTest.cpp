// One writer at a time through the event output: while a run plays, what MIDI input's Thru and
// the user's resets send is handed to the player and leaves on its thread, in order; when nothing
// plays, whoever holds the output sends for the others as it lets go.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "playback/DeviceResets.h"
#include "playback/Player.h"
#include "playback/PlayerClock.h"
#include "playback/Recording.h"
#include "song/Song.h"
#include "support/PlaybackDoubles.h"

namespace davuvi::testing {
namespace {

using namespace std::chrono_literals;

// Keeps every message with the thread that sent it.
class ThreadPort : public MidiOutputPort {
 public:
  struct Sent {
    std::thread::id thread;
    Message bytes;
  };
  void send(std::span<const std::uint8_t> bytes, double) override {
    const std::lock_guard lock(mutex_);
    sent_.push_back({std::this_thread::get_id(), Message(bytes.begin(), bytes.end())});
  }
  std::string name() const override { return "threads"; }
  std::vector<Sent> sent() const {
    const std::lock_guard lock(mutex_);
    return sent_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Sent> sent_;
};

class CountingSleeper : public Sleeper {
 public:
  std::atomic<int> waits{0};
  void sleepMs(int) override { ++waits; }
};

class StartListener : public PlayerListener {
 public:
  std::atomic<bool> running{false};
  std::thread::id playerThread;
  void started(std::uint32_t) override {
    playerThread = std::this_thread::get_id();
    running.store(true);
  }
};

TEST(OutputOwner, ThruAndResetsDuringARunLeaveOnThePlayersThreadInOrder) {
  OutputMonitor monitor;
  CountingSleeper sleeper;
  ThreadPort port;
  EventOutput output(monitor, sleeper);
  output.setPort(&port);
  output.setPowerOnMode(DeviceMode::GS);
  output.deviceOpened();
  Song song;
  for (std::uint32_t tick = 0; tick < 4800; tick += 10)
    song.track(0).insertSorted(MakeChannelEvent(tick, EventType::NoteOn | 0, 60, 100, 5));
  StartListener listener;
  Player player(song, output, &listener);
  PlayerSettings settings;
  settings.determine = false;
  ASSERT_TRUE(player.start({.startTick = 0, .endTick = 4800}, settings,
                           std::make_unique<SteadyPlayerClock>()));
  while (!listener.running.load()) std::this_thread::sleep_for(1ms);

  constexpr int kThru = 300;
  std::thread input([&] {
    const InputSettings thru{.midiThru = true};
    for (int i = 0; i < kThru; ++i) {
      const Message note = {0x9F, std::uint8_t(i % 128), std::uint8_t(1 + i % 126)};
      HandleMidiInput(note, output, thru, false);
      if (i % 10 == 0) std::this_thread::sleep_for(1ms);
    }
  });
  std::thread user([&] {
    for (int i = 0; i < 3; ++i) {
      SendModeReset(output, DeviceMode::GS);
      std::this_thread::sleep_for(5ms);
    }
  });
  input.join();
  user.join();
  player.stop();
  player.wait();

  int thru = 0, resets = 0;
  for (const ThreadPort::Sent& sent : port.sent()) {
    EXPECT_EQ(sent.thread, listener.playerThread);
    if (sent.bytes[0] == 0x9F) {
      EXPECT_EQ(sent.bytes,
                (Message{0x9F, std::uint8_t(thru % 128), std::uint8_t(1 + thru % 126)}));
      ++thru;
    }
    resets += sent.bytes[0] == 0xF0;
  }
  EXPECT_EQ(thru, kThru);
  EXPECT_EQ(resets, 3);
  EXPECT_EQ(sleeper.waits.load(), 0);  // the player never waited for anybody
  EXPECT_EQ(output.droppedMessages(), 0u);
}

TEST(OutputOwner, WhenNothingPlaysTheHolderSendsForTheOthersAsItLetsGo) {
  OutputRig rig;
  const Message gmOn = {0x7E, 0x7F, 0x09, 0x01, 0xF7};
  {
    EventOutput::Hold hold(rig.output);
    std::thread([&] { rig.output.PostEvent(OutputParty::MidiInput, 0x90, 60, 100); }).join();
    std::thread([&] { rig.output.PostSysex(OutputParty::Other, gmOn); }).join();
    EXPECT_TRUE(rig.port.sent.empty());
    rig.send(EventType::NoteOn | 0, 62, 100);
  }
  EXPECT_EQ(rig.port.sent,
            (std::vector<Message>{
                {0x90, 62, 100}, {0x90, 60, 100}, {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}}));
  // Nobody holds it now: a message is sent at once, on its sender's thread.
  std::thread([&] {
    rig.output.PostEvent(OutputParty::Other, EventType::ContrChg | 0, 7, 90);
  }).join();
  EXPECT_EQ(rig.port.sent.back(), (Message{0xB0, 10, 90}));  // Panorama
}

}  // namespace
}  // namespace davuvi::testing
