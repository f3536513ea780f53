// Who writes through the event output: holding it, handing messages to its holder, and the
// holder taking them.

#include <chrono>
#include <thread>

#include "playback/EventOutput.h"

namespace davuvi {
namespace {

// How long a sender waits for room in its full queue before its message is dropped.
constexpr auto kFullQueuePatience = std::chrono::seconds(1);

}  // namespace

bool EventOutput::tryHold() {
  bool expected = false;
  if (!held_.compare_exchange_strong(expected, true)) return false;
  holder_.store(std::this_thread::get_id());
  holdDepth_ = 1;
  queuedStampMs_ = kSendNow;
  return true;
}

void EventOutput::hold() {
  if (holdsHere()) {
    ++holdDepth_;
    return;
  }
  // Another thread sends one message, or a run is ending: both take moments.
  while (!tryHold()) std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void EventOutput::letGo() {
  if (--holdDepth_ > 0) return;
  for (;;) {
    takeQueued(kSendNow);
    modeSeen_.store(device_.mode);
    holder_.store(std::thread::id());
    held_.store(false);
    // A message queued while we let go: its sender saw the output held, so it is ours to send
    // unless another thread has taken the output meanwhile (and with it the message).
    if (inputQueue_.empty() && otherQueue_.empty()) return;
    if (!tryHold()) return;
  }
}

void EventOutput::takeQueued(double songMs) {
  if (taking_) return;
  taking_ = true;
  queuedStampMs_ = songMs;
  const auto send = [this](const OutputQueue::Message& message) { deliver(message); };
  inputQueue_.takeAll(send);
  otherQueue_.takeAll(send);
  taking_ = false;
}

void EventOutput::deliver(const OutputQueue::Message& message) {
  if (message.sysex)
    sendSysex(message.bytes, message.tick, queuedStampMs_);
  else
    sendEvent(message.status, message.data1, message.data2, message.data3, message.send,
              message.tick, false, queuedStampMs_);
}

void EventOutput::post(OutputParty party, const OutputQueue::Message& message) {
  if (holdsHere()) {
    // The holder's own thread (input handled on the player's thread): what waits goes first, and
    // all of it at the holder's latest song time.
    takeQueued(queuedStampMs_);
    deliver(message);
    return;
  }
  OutputQueue& queue = queueOf(party);
  if (!queue.fits(message)) {
    dropped_.fetch_add(1);
    return;
  }
  const auto deadline = std::chrono::steady_clock::now() + kFullQueuePatience;
  while (!queue.tryPush(message)) {
    // Nobody holds the output: empty the queue ourselves.
    if (tryHold()) {
      letGo();
      continue;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      dropped_.fetch_add(1);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Sent now, unless another thread holds the output: then that thread sends it.
  if (tryHold()) letGo();
}

void EventOutput::PostEvent(OutputParty party, std::uint8_t status, std::uint8_t data1,
                            std::uint8_t data2, std::uint8_t data3, bool send, std::int64_t tick) {
  OutputQueue::Message message;
  message.status = status;
  message.data1 = data1;
  message.data2 = data2;
  message.data3 = data3;
  message.send = send;
  message.tick = tick;
  post(party, message);
}

void EventOutput::PostSysex(OutputParty party, std::span<const std::uint8_t> data,
                            std::int64_t tick) {
  OutputQueue::Message message;
  message.sysex = true;
  message.tick = tick;
  message.bytes = data;
  post(party, message);
}

}  // namespace davuvi
