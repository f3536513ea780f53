/*
 * Opens an ALSA input port through RtMidi and passes each arriving message to the program's
 * callback. The open function creates the backend first and registers Arrived with the backend's
 * address as user data. Only then does it open the port, and the backend takes the RtMidiIn only
 * on success. On failure the RtMidiIn is destroyed while the backend, whose log it reports to,
 * still exists.
 */
#include "platform/AlsaMidiInputBackend.h"

#include <chrono>

namespace davuvi {

MidiOpenResult<AlsaMidiInputBackend> AlsaMidiInputBackend::open(const std::string& clientName,
                                                                unsigned index,
                                                                MidiInputCallback callback) {
  using Result = MidiOpenResult<AlsaMidiInputBackend>;
  auto log = std::make_unique<RtMidiErrorLog>();
  std::string reason;
  std::unique_ptr<RtMidiIn> in = MakeAlsaMidiIn(clientName, *log, &reason);
  if (!in) return Result::Failure(MidiOpenError::Other, reason);
  const unsigned count = in->getPortCount();
  if (index >= count)
    return Result::Failure(MidiOpenError::OutOfRange,
                           "there is no ALSA MIDI input port " + std::to_string(index));

  Result result;
  result.port = std::make_unique<AlsaMidiInputBackend>(Key{}, std::move(log),
                                                       in->getPortName(index), std::move(callback));
  AlsaMidiInputBackend& backend = *result.port;
  // The callback must know its backend before the first message can arrive.
  in->ignoreTypes(false, true, true);
  in->setCallback(&AlsaMidiInputBackend::Arrived, &backend);
  backend.log_->clear();
  in->openPort(index, "midi_in");
  if (backend.log_->any || !in->isPortOpen()) {
    // A copy, because the backend and its log are destroyed with result when this returns.
    const RtMidiErrorLog failure = *backend.log_;
    in.reset();  // while the backend it reports to still exists
    return Result::Failure(failure.any ? AlsaOpenError(failure.type) : MidiOpenError::Other,
                           failure.any ? failure.text : "the ALSA port did not open");
  }
  backend.in_ = std::move(in);
  return result;
}

AlsaMidiInputBackend::AlsaMidiInputBackend(Key, std::unique_ptr<RtMidiErrorLog> log,
                                           std::string name, MidiInputCallback callback)
    : log_(std::move(log)), name_(std::move(name)), callback_(std::move(callback)) {}

AlsaMidiInputBackend::~AlsaMidiInputBackend() {
  // in_ is null for a backend whose open failed. Closing the port and cancelling the callback stop
  // further calls to Arrived on this object.
  if (in_) {
    in_->closePort();
    in_->cancelCallback();
  }
}

void AlsaMidiInputBackend::Arrived(double, std::vector<unsigned char>* message, void* self) {
  auto* backend = static_cast<AlsaMidiInputBackend*>(self);
  // Null or empty messages, and an empty callback, are ignored. The time passed on is the steady
  // clock at arrival, not RtMidi's delta.
  if (message == nullptr || message->empty() || !backend->callback_) return;
  backend->callback_(std::span<const std::uint8_t>(message->data(), message->size()),
                     std::chrono::steady_clock::now());
}

}  // namespace davuvi
