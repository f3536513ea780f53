#include "platform/AlsaMidiPorts.h"

#include <alsa/asoundlib.h>

#include <iostream>
#include <mutex>

namespace davuvi {

namespace {

// alsa-lib prints "open /dev/snd/seq failed" on standard error by itself; the program reports
// the reason in its own words instead.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void QuietAlsa() {
  static std::once_flag once;
  std::call_once(once, [] { snd_lib_error_set_handler(IgnoreAlsaMessage); });
}

// RtMidi also prints the error it is about to throw from its constructor, before an error
// callback can be set; std::cerr is muted for the constructor's length. Only the user interface's
// thread opens devices, and nothing else of the program writes to std::cerr.
class MutedCerr {
 public:
  MutedCerr() : saved_(std::cerr.rdbuf(nullptr)) {}
  ~MutedCerr() { std::cerr.rdbuf(saved_); }
  MutedCerr(const MutedCerr&) = delete;
  MutedCerr& operator=(const MutedCerr&) = delete;

 private:
  std::streambuf* saved_;
};

template <class Midi>
std::unique_ptr<Midi> MakeAlsaMidi(const std::string& clientName, RtMidiErrorLog& log,
                                   std::string* reason) {
  QuietAlsa();
  const MutedCerr muted;
  try {
    auto midi = std::make_unique<Midi>(RtMidi::LINUX_ALSA, clientName);
    midi->setErrorCallback(&RtMidiErrorLog::Record, &log);
    return midi;
  } catch (const RtMidiError& error) {
    *reason = "the ALSA sequencer cannot be opened (" + error.getMessage() + ")";
  } catch (const std::exception& error) {
    *reason = std::string("the ALSA sequencer cannot be opened (") + error.what() + ")";
  }
  return nullptr;
}

template <class Midi>
MidiPortList ListPorts(const std::string& clientName) {
  MidiPortList list;
  RtMidiErrorLog log;
  const auto midi = MakeAlsaMidi<Midi>(clientName, log, &list.unavailable);
  if (!midi) return list;
  const unsigned count = midi->getPortCount();
  for (unsigned i = 0; i < count; ++i) list.names.push_back(midi->getPortName(i));
  return list;
}

}  // namespace

void RtMidiErrorLog::Record(RtMidiError::Type type, const std::string& text, void* log) {
  auto* self = static_cast<RtMidiErrorLog*>(log);
  // Warnings ("port name empty") do not make a call fail.
  if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
  self->any = true;
  self->type = type;
  self->text = text;
}

std::unique_ptr<RtMidiOut> MakeAlsaMidiOut(const std::string& clientName, RtMidiErrorLog& log,
                                           std::string* reason) {
  return MakeAlsaMidi<RtMidiOut>(clientName, log, reason);
}

std::unique_ptr<RtMidiIn> MakeAlsaMidiIn(const std::string& clientName, RtMidiErrorLog& log,
                                         std::string* reason) {
  return MakeAlsaMidi<RtMidiIn>(clientName, log, reason);
}

MidiPortList ListAlsaMidiPorts(MidiDirection direction, const std::string& clientName) {
  return direction == MidiDirection::Output ? ListPorts<RtMidiOut>(clientName)
                                            : ListPorts<RtMidiIn>(clientName);
}

MidiOpenError AlsaOpenError(RtMidiError::Type type) {
  switch (type) {
    case RtMidiError::INVALID_PARAMETER:
    case RtMidiError::INVALID_DEVICE:
    case RtMidiError::NO_DEVICES_FOUND:
      return MidiOpenError::OutOfRange;
    case RtMidiError::MEMORY_ERROR:
      return MidiOpenError::NoMemory;
    default:
      return MidiOpenError::Other;
  }
}

}  // namespace davuvi
