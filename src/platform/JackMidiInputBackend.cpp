/*
 * Each cycle, the process callback reads the port's events and skips unreadable, empty and
 * filtered ones. It writes each remaining event into the single-producer ring as a JackMidiRecord
 * followed by its bytes, then posts a semaphore if any were written. The reader thread waits on
 * that semaphore and drains whole records. It turns each frame into a steady-clock moment with
 * momentOf and calls the callback. Teardown disconnects and detaches the port before stopping the
 * thread, so the reader drains what is left after nothing new can arrive.
 */
#include "platform/JackMidiInputBackend.h"
#include "platform/JackMidiPortSetup.h"

#include <jack/midiport.h>

#include <cerrno>

namespace davuvi {

namespace {

// Also sizes the reader's message buffer, so any message that fitted in the ring fits there.
constexpr std::size_t kRingBytes = 64 * 1024;

bool IsFiltered(const jack_midi_event_t& event) {
  // Active Sensing and MIDI clock arrive many times a second and mean nothing to the program.
  return event.size == 1 && (event.buffer[0] == 0xFE || event.buffer[0] == 0xF8);
}

}  // namespace

// The backend, and with it the reader thread, exists before it is attached and connected. If
// connecting fails, the backend built here is destroyed on return, and its destructor detaches it
// and unregisters the port.
MidiOpenResult<JackMidiInputBackend> JackMidiInputBackend::open(std::shared_ptr<JackClient> client,
                                                                const std::string& source,
                                                                MidiInputCallback callback) {
  using Result = MidiOpenResult<JackMidiInputBackend>;
  JackPortSetup setup =
      RegisterJackMidiPort(client, source, kPortName, JackPortIsInput, kRingBytes);
  if (setup.port == nullptr) return Result::Failure(setup.error, std::move(setup.detail));
  jack_port_t* port = setup.port;

  Result result;
  result.port = std::make_unique<JackMidiInputBackend>(Key{}, client, port, source,
                                                       std::move(setup.ring), std::move(callback));
  std::string failure = ConnectJackMidiPort(*client, *result.port, port, source, JackPortIsInput);
  if (!failure.empty()) return Result::Failure(MidiOpenError::Other, std::move(failure));
  return result;
}

JackMidiInputBackend::JackMidiInputBackend(Key, std::shared_ptr<JackClient> client,
                                           jack_port_t* port, std::string source, JackMidiRing ring,
                                           MidiInputCallback callback)
    : client_(std::move(client)),
      port_(port),
      source_(std::move(source)),
      ring_(std::move(ring)),
      callback_(std::move(callback)) {
  // Starting at zero makes the reader block until the first post. The semaphore must be ready
  // before the thread starts waiting on it.
  sem_init(&arrived_, 0, 0);
  reader_ = std::thread([this] { readLoop(); });
}

// Detaching between disconnect and unregister makes sure the callback is no longer inside process
// when the port goes. Disconnect and unregister happen only while the server still runs. The final
// post wakes the reader so it can see stopping_.
JackMidiInputBackend::~JackMidiInputBackend() {
  const bool running = client_->running();
  if (running) jack_port_disconnect(client_->handle(), port_);
  client_->detach(*this);
  if (running) jack_port_unregister(client_->handle(), port_);
  stopping_.store(true);
  sem_post(&arrived_);
  reader_.join();
  sem_destroy(&arrived_);
}

void JackMidiInputBackend::process(jack_nframes_t frames) noexcept {
  void* buffer = jack_port_get_buffer(port_, frames);
  const jack_nframes_t cycleStart = jack_last_frame_time(client_->handle());
  jack_ringbuffer_t* ring = ring_.get();
  const std::uint32_t count = jack_midi_get_event_count(buffer);
  bool any = false;
  for (std::uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0 || IsFiltered(event))
      continue;
    JackMidiRecord record;
    // The record carries an absolute frame: the cycle's first frame plus the event's offset. For
    // example, 4800 and 12 give 4812.
    record.frame = cycleStart + event.time;
    record.size = static_cast<std::uint32_t>(event.size);
    // A record is written only when header and bytes both fit, so the reader never meets half a
    // message. Otherwise the event is counted as dropped.
    if (jack_ringbuffer_write_space(ring) < sizeof record + event.size) {
      dropped_.fetch_add(1);
      continue;
    }
    jack_ringbuffer_write(ring, reinterpret_cast<const char*>(&record), sizeof record);
    jack_ringbuffer_write(ring, reinterpret_cast<const char*>(event.buffer), event.size);
    any = true;
  }
  if (any) sem_post(&arrived_);  // never blocks
}

void JackMidiInputBackend::readLoop() {
  std::vector<std::uint8_t> message(kRingBytes);
  jack_ringbuffer_t* ring = ring_.get();
  for (;;) {
    // Retries a wait interrupted by a signal.
    while (sem_wait(&arrived_) != 0 && errno == EINTR) {
    }
    JackMidiRecord record;
    while (jack_ringbuffer_read_space(ring) >= sizeof record) {
      jack_ringbuffer_peek(ring, reinterpret_cast<char*>(&record), sizeof record);
      // A message the callback is still writing is taken after its next post.
      if (jack_ringbuffer_read_space(ring) < sizeof record + record.size) break;
      jack_ringbuffer_read_advance(ring, sizeof record);
      jack_ringbuffer_read(ring, reinterpret_cast<char*>(message.data()), record.size);
      if (callback_)
        callback_(std::span<const std::uint8_t>(message.data(), record.size),
                  client_->momentOf(record.frame));
    }
    // Checked only after draining, so messages already in the ring are still delivered before the
    // thread ends.
    if (stopping_.load()) return;
  }
}

}  // namespace davuvi
