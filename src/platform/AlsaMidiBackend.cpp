/*
 * Opens an ALSA output port through RtMidi and sends messages to it. The open function builds the
 * RtMidiOut with its error log, checks the index against the port count and opens the port. Only
 * after that does it hand the log and the RtMidiOut to a new backend. The destructor closes the
 * port.
 */
#include "platform/AlsaMidiBackend.h"

namespace davuvi {

MidiOpenResult<AlsaMidiBackend> AlsaMidiBackend::open(const std::string& clientName,
                                                      unsigned index) {
  using Result = MidiOpenResult<AlsaMidiBackend>;
  auto log = std::make_unique<RtMidiErrorLog>();
  std::string reason;
  std::unique_ptr<RtMidiOut> out = MakeAlsaMidiOut(clientName, *log, &reason);
  if (!out) return Result::Failure(MidiOpenError::Other, reason);
  const unsigned count = out->getPortCount();
  if (index >= count)
    return Result::Failure(MidiOpenError::OutOfRange,
                           "there is no ALSA MIDI output port " + std::to_string(index));
  const std::string name = out->getPortName(index);
  // Cleared so that only errors reported while opening the port decide the outcome below.
  log->clear();
  out->openPort(index, "midi_out");
  // A reported error is turned into a code by AlsaOpenError; a port that stays closed without any
  // report counts as Other.
  if (log->any || !out->isPortOpen())
    return Result::Failure(log->any ? AlsaOpenError(log->type) : MidiOpenError::Other,
                           log->any ? log->text : "the ALSA port did not open");
  Result result;
  result.port = std::make_unique<AlsaMidiBackend>(Key{}, std::move(log), std::move(out), name);
  return result;
}

AlsaMidiBackend::AlsaMidiBackend(Key, std::unique_ptr<RtMidiErrorLog> log,
                                 std::unique_ptr<RtMidiOut> out, std::string name)
    : log_(std::move(log)), out_(std::move(out)), name_(std::move(name)) {}

AlsaMidiBackend::~AlsaMidiBackend() {
  out_->closePort();
}

void AlsaMidiBackend::send(std::span<const std::uint8_t> bytes, double) {
  // The lock puts concurrent sends, and the restorer_ calls inside them, one after another.
  const std::lock_guard lock(sendMutex_);
  const std::span<const std::uint8_t> message = restorer_.restore(bytes);
  // An empty result from restorer_ is not sent at all.
  if (message.empty()) return;
  // A failed send is not reported: the program goes on, as with any device error while playing.
  try {
    out_->sendMessage(message.data(), message.size());
  } catch (const std::exception&) {
  }
}

}  // namespace davuvi
