#include "platform/JackMidiBackend.h"
#include "platform/JackMidiPortSetup.h"

#include <jack/midiport.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

namespace davuvi {

namespace {

// Room for about a second of dense MIDI, or a large bulk dump.
constexpr std::size_t kRingBytes = 128 * 1024;

// How long a sender waits for room in a full ring before the message is dropped.
constexpr auto kFullRingPatience = std::chrono::seconds(1);

// How long closing the port waits for what is still queued to leave.
constexpr auto kClosePatience = std::chrono::milliseconds(1000);

}  // namespace

MidiOpenResult<JackMidiBackend> JackMidiBackend::open(std::shared_ptr<JackClient> client,
                                                      const std::string& destination) {
  using Result = MidiOpenResult<JackMidiBackend>;
  JackPortSetup setup =
      RegisterJackMidiPort(client, destination, kPortName, JackPortIsOutput, kRingBytes);
  if (setup.port == nullptr) return Result::Failure(setup.error, std::move(setup.detail));
  jack_port_t* port = setup.port;

  Result result;
  result.port =
      std::make_unique<JackMidiBackend>(Key{}, client, port, destination, std::move(setup.ring));
  // The callback clears the port's buffer from the first cycle on, before anyone listens to it.
  std::string failure =
      ConnectJackMidiPort(*client, *result.port, port, destination, JackPortIsOutput);
  if (!failure.empty()) return Result::Failure(MidiOpenError::Other, std::move(failure));
  return result;
}

JackMidiBackend::JackMidiBackend(Key, std::shared_ptr<JackClient> client, jack_port_t* port,
                                 std::string destination, JackMidiRing ring)
    : client_(std::move(client)),
      port_(port),
      destination_(std::move(destination)),
      ring_(std::move(ring)),
      delay_(client_->scheduleDelay()) {
  staging_.reserve(256);
}

JackMidiBackend::~JackMidiBackend() {
  // What is still queued would be lost with the connection.
  waitUntilSent(kClosePatience);
  const bool running = client_->running();
  // Disconnect first: a port the callback no longer clears would repeat its last cycle's
  // messages to whoever still listens.
  if (running) jack_port_disconnect(client_->handle(), port_);
  client_->detach(*this);
  if (running) jack_port_unregister(client_->handle(), port_);
}

void JackMidiBackend::beginRun(std::chrono::steady_clock::time_point songZero) {
  const std::lock_guard lock(sendMutex_);
  runBegun_ = true;
  inRun_ = client_->running();
  songZero_ = songZero;
  driftCount_ = 0;
  if (inRun_) anchor_ = client_->placeRun(songZero);
}

void JackMidiBackend::waitUntilSent(std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  // Queued messages wait for their cycle, at most the schedule's delay ahead.
  while (jack_ringbuffer_read_space(ring_.get()) > 0) {
    if (!client_->running() || std::chrono::steady_clock::now() >= deadline) return;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  // The cycle that took the last one ends, and one more for a peer that runs before us in it.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  client_->waitForCycles(2, std::max(left, std::chrono::milliseconds(0)));
}

jack_nframes_t JackMidiBackend::frameOf(double songMs) {
  const double rate = client_->sampleRate();
  const auto exact = anchor_ + static_cast<jack_nframes_t>(std::llround(songMs * rate / 1000.0));
  // Distances stay exact as long as the frame clock keeps pace with the steady clock. A sound
  // card's clock may run a little fast or slow, so the run is placed anew once the two have
  // been more than 10 ms apart, the same way, for a second of song time; readings that far off
  // for a shorter while come from late cycles on a busy machine, not from drift.
  const auto moment = songZero_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                      std::chrono::duration<double, std::milli>(songMs));
  const auto drift = static_cast<std::int32_t>(client_->frameAt(moment) + delay_ - exact);
  const auto tolerance = static_cast<std::int32_t>(rate * 0.010);
  if (std::abs(drift) <= tolerance) {
    driftCount_ = 0;
    return exact;
  }
  if (driftCount_ == 0 || (drift > 0) != (smallestDrift_ > 0)) {
    driftCount_ = 0;
    driftSinceMs_ = songMs;
    smallestDrift_ = drift;
  } else if (std::abs(drift) < std::abs(smallestDrift_)) {
    smallestDrift_ = drift;
  }
  ++driftCount_;
  if (driftCount_ < 8 || songMs - driftSinceMs_ < 1000.0) return exact;
  driftCount_ = 0;
  anchor_ += static_cast<jack_nframes_t>(smallestDrift_);
  // The sampler's audio on this client follows, so notes and MIDI stay together.
  client_->moveRun(smallestDrift_);
  return exact + static_cast<jack_nframes_t>(smallestDrift_);
}

void JackMidiBackend::send(std::span<const std::uint8_t> bytes, double songMs) {
  const std::lock_guard lock(sendMutex_);
  const std::span<const std::uint8_t> message = restorer_.restore(bytes);
  if (message.empty() || !client_->running()) return;
  JackMidiRecord record;
  record.size = static_cast<std::uint32_t>(message.size());
  // A client that was not running yet when the run began is anchored by its first message.
  if (runBegun_ && !inRun_) {
    inRun_ = true;
    anchor_ = client_->placeRun(songZero_);
  }
  if (inRun_ && songMs >= 0)
    record.frame = frameOf(songMs);
  else
    record.now = 1;
  enqueue(record, message);
}

bool JackMidiBackend::enqueue(const JackMidiRecord& record, std::span<const std::uint8_t> message) {
  // Header and bytes go in with one write, so the callback never sees half a message.
  staging_.resize(sizeof record + message.size());
  std::memcpy(staging_.data(), &record, sizeof record);
  std::memcpy(staging_.data() + sizeof record, message.data(), message.size());
  jack_ringbuffer_t* ring = ring_.get();
  if (staging_.size() > ring->size - 1) {
    dropped_.fetch_add(1);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + kFullRingPatience;
  while (jack_ringbuffer_write_space(ring) < staging_.size()) {
    if (!client_->running() || std::chrono::steady_clock::now() > deadline) {
      dropped_.fetch_add(1);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  jack_ringbuffer_write(ring, staging_.data(), staging_.size());
  return true;
}

void JackMidiBackend::process(jack_nframes_t frames) noexcept {
  void* buffer = jack_port_get_buffer(port_, frames);
  jack_midi_clear_buffer(buffer);
  const jack_nframes_t cycleStart = jack_last_frame_time(client_->handle());
  jack_ringbuffer_t* ring = ring_.get();
  jack_nframes_t lastOffset = 0;
  bool wrote = false;
  JackMidiRecord record;
  while (jack_ringbuffer_read_space(ring) >= sizeof record) {
    jack_ringbuffer_peek(ring, reinterpret_cast<char*>(&record), sizeof record);
    jack_nframes_t offset = 0;
    if (record.now == 0) {
      const auto ahead = static_cast<std::int32_t>(record.frame - cycleStart);
      if (ahead >= static_cast<std::int32_t>(frames)) break;       // a later cycle's
      if (ahead > 0) offset = static_cast<jack_nframes_t>(ahead);  // late ones go first
    }
    offset = std::max(offset, lastOffset);  // offsets within a cycle never decrease
    jack_midi_data_t* data = jack_midi_event_reserve(buffer, offset, record.size);
    if (data == nullptr) {
      if (wrote) break;  // the buffer is full; the rest goes out next cycle
      // Too big even for an empty buffer: it can never be sent.
      jack_ringbuffer_read_advance(ring, sizeof record + record.size);
      dropped_.fetch_add(1);
      continue;
    }
    jack_ringbuffer_read_advance(ring, sizeof record);
    jack_ringbuffer_read(ring, reinterpret_cast<char*>(data), record.size);
    lastOffset = offset;
    wrote = true;
  }
}

}  // namespace davuvi
