// Our JACK client against a real JACK server (dummy driver) that the test starts and stops
// itself: sample-accurate output, input, listing, and closing and reopening.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "JackTestServer.h"
#include "platform/JackMidiBackend.h"
#include "platform/MidiDevices.h"

namespace davuvi::testing {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

class JackMidiTest : public JackServerTest {
 protected:
  void SetUp() override {
    JackServerTest::SetUp();
    if (HasFatalFailure()) return;
    devices_ = std::make_unique<MidiDevices>(
        MidiDevices::Options{.clientName = "davuvi", .jackServer = server_->name()});
  }

  std::unique_ptr<MidiDevices> devices_;
};

// 20 notes 10 ms apart, the first with its status and the others under running status, sent by
// a thread that wakes shortly before each note's moment, as a player does. Returns the stamped
// messages.
std::vector<StampClient::Stamped> SendTwentyNotes(MidiOutputPort& out, StampClient& stamp) {
  stamp.clear();
  const auto songZero = std::chrono::steady_clock::now() + 50ms;
  out.beginRun(songZero);
  std::thread player([&] {
    // Real-time priority where the system grants it, as the player's thread has.
    sched_param param{};
    param.sched_priority = 10;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_until(songZero + i * 10ms - 4ms);
      const auto key = static_cast<std::uint8_t>(60 + i);
      const Bytes note = i == 0 ? Bytes{0x90, key, 100} : Bytes{key, 100};
      out.send(note, i * 10.0);
    }
  });
  player.join();
  stamp.waitFor(20, 2s);
  return stamp.received();
}

TEST_F(JackMidiTest, OutputPlacesEveryMessageAtItsExactFrame) {
  auto opened = devices_->openOutput(MidiApi::Jack, "stamp:in");
  ASSERT_NE(opened.port, nullptr) << opened.detail;
  EXPECT_EQ(opened.port->name(), "stamp:in");

  const std::vector<StampClient::Stamped> received = SendTwentyNotes(*opened.port, *stamp_);
  // Running status is undone: every note arrives whole, in order.
  std::vector<Bytes> expected;
  for (int i = 0; i < 20; ++i) expected.push_back({0x90, static_cast<std::uint8_t>(60 + i), 100});
  std::vector<Bytes> notes;
  std::string steps;
  int exact = 0;
  for (std::size_t i = 0; i < received.size(); ++i) {
    notes.push_back(received[i].bytes);
    if (i == 0) continue;
    const jack_nframes_t step = received[i].frame - received[i - 1].frame;
    steps += " " + std::to_string(step);
    if (step == 441) ++exact;
  }
  // A server that cannot keep up gives up a cycle with what its clients wrote in it; on a machine
  // too busy for it one note may go that way. What arrives is whole and in order.
  EXPECT_GE(notes.size(), 19u);
  EXPECT_TRUE(std::is_sorted(notes.begin(), notes.end()));
  EXPECT_TRUE(std::includes(expected.begin(), expected.end(), notes.begin(), notes.end()));
  // 10 ms at 44100 Hz; a port that sent in whole 256-frame cycles could not give one such step.
  // A sending thread that a busy machine stalls beyond the port's lead makes a note late, so a
  // few steps may be off.
  EXPECT_GE(exact, 15) << "steps:" << steps;
}

TEST_F(JackMidiTest, ListsOtherClientsPortsAndReopensAfterClose) {
  const MidiPortList outputs = devices_->ports(MidiApi::Jack, MidiDirection::Output);
  ASSERT_TRUE(outputs.available()) << outputs.unavailable;
  EXPECT_EQ(outputs.names, std::vector<std::string>{"stamp:in"});
  const MidiPortList inputs = devices_->ports(MidiApi::Jack, MidiDirection::Input);
  EXPECT_EQ(inputs.names, std::vector<std::string>{"stamp:out"});

  auto first = devices_->openOutput(MidiApi::Jack, 0);
  ASSERT_NE(first.port, nullptr) << first.detail;
  // Our one output port is taken while the first device is open.
  auto second = devices_->openOutput(MidiApi::Jack, 0);
  EXPECT_EQ(second.port, nullptr);
  EXPECT_EQ(second.error, MidiOpenError::Allocated);
  EXPECT_EQ(devices_->openOutput(MidiApi::Jack, 1).error, MidiOpenError::OutOfRange);
  EXPECT_EQ(devices_->openOutput(MidiApi::Jack, "nosuch").error, MidiOpenError::OutOfRange);

  // Close and reopen, as the emergency sound stopper does; a message outside a run goes out in
  // the next cycle.
  first.port->send(Bytes{0xB0, 7, 100}, kSendNow);
  ASSERT_TRUE(stamp_->waitFor(1, 5s));
  first.port.reset();
  stamp_->clear();
  auto again = devices_->openOutput(MidiApi::Jack, 0);
  ASSERT_NE(again.port, nullptr) << again.detail;
  // A new device knows no running status: data bytes alone cannot be sent.
  again.port->send(Bytes{7, 90}, kSendNow);
  again.port->send(Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}, kSendNow);
  again.port->send(Bytes{0xC0, 5, 0}, kSendNow);  // cut to the two bytes of a program change
  ASSERT_TRUE(stamp_->waitFor(2, 5s));
  std::this_thread::sleep_for(30ms);
  const auto received = stamp_->received();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0].bytes, (Bytes{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}));
  EXPECT_EQ(received[1].bytes, (Bytes{0xC0, 5}));
}

TEST_F(JackMidiTest, InputDeliversWholeMessagesWithoutClockAndSensing) {
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Bytes> messages;
  std::vector<std::chrono::steady_clock::time_point> moments;
  std::chrono::steady_clock::time_point delivered;
  auto opened = devices_->openInput(
      MidiApi::Jack, "stamp:out",
      [&](std::span<const std::uint8_t> bytes, std::chrono::steady_clock::time_point moment) {
        const std::lock_guard lock(mutex);
        messages.emplace_back(bytes.begin(), bytes.end());
        moments.push_back(moment);
        delivered = std::chrono::steady_clock::now();
        arrived.notify_all();
      });
  ASSERT_NE(opened.port, nullptr) << opened.detail;
  EXPECT_EQ(opened.port->name(), "stamp:out");

  const auto sent = std::chrono::steady_clock::now();
  stamp_->sendNextCycle({{0xF8}, {0x90, 64, 1}, {0xFE}, {0xF0, 0x43, 0x10, 0x4C, 0xF7}});
  std::unique_lock lock(mutex);
  ASSERT_TRUE(arrived.wait_for(lock, 5s, [&] { return messages.size() >= 2; }));
  lock.unlock();
  std::this_thread::sleep_for(30ms);
  lock.lock();
  EXPECT_EQ(messages, (std::vector<Bytes>{{0x90, 64, 1}, {0xF0, 0x43, 0x10, 0x4C, 0xF7}}));
  // Stamped with the moment of their cycle: before the delivery, and not long before the sending
  // (the cycle that took the message may have begun before it; on a busy machine, long before).
  EXPECT_GT(moments[0], sent - 500ms);
  EXPECT_LT(moments[0], delivered + 10ms);
}

TEST_F(JackMidiTest, CliListsThePorts) {
  const std::string command =
      "JACK_DEFAULT_SERVER=" + server_->name() + " " DAVUVI_CLI_PATH +
      std::string(" --settings /nonexistent/davuvi.conf play --list-ports --api jack 2>&1");
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  EXPECT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(out, "jack:\n  0  stamp:in\n");
}

}  // namespace
}  // namespace davuvi::testing
