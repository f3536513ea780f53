/*
 * Lists and opens MIDI ports through the ALSA sequencer or JACK, and chooses an API when the user
 * names none. ALSA calls go straight to the ALSA backends with the client name, while JACK calls
 * share one client kept in jack_, which is connected on first need and reconnected only once it
 * stops running. Opening by name lists the ports of the same API and direction, turns the name
 * into an index with FindPort, then opens by index. Each backend's result is moved into the result
 * type of the shared port base class.
 */
#include "platform/MidiDevices.h"

#include <jack/midiport.h>

#include "platform/AlsaMidiBackend.h"
#include "platform/AlsaMidiInputBackend.h"
#include "platform/AlsaMidiPorts.h"
#include "platform/JackMidiBackend.h"
#include "platform/JackMidiInputBackend.h"

namespace davuvi {

namespace {

// Moves the port, error code and detail across unchanged; this compiles only when a Port pointer
// converts to a Base pointer.
template <class Base, class Port>
MidiOpenResult<Base> AsBase(MidiOpenResult<Port> opened) {
  MidiOpenResult<Base> result;
  result.port = std::move(opened.port);
  result.error = opened.error;
  result.detail = std::move(opened.detail);
  return result;
}

unsigned long JackFlags(MidiDirection direction) {
  // We send to other clients' inputs and listen to their outputs.
  return direction == MidiDirection::Output ? JackPortIsInput : JackPortIsOutput;
}

}  // namespace

std::string_view MidiApiName(MidiApi api) {
  return api == MidiApi::Jack ? "jack" : "alsa";
}

std::optional<MidiApi> ParseMidiApi(std::string_view name) {
  if (name == "jack") return MidiApi::Jack;
  if (name == "alsa") return MidiApi::Alsa;
  return std::nullopt;
}

// Hands back the cached client while it runs; otherwise a fresh open replaces jack_, with null
// when it fails, and only then writes the reason, so reason must not be null.
std::shared_ptr<JackClient> MidiDevices::jack(std::string* reason) {
  if (jack_ && jack_->running()) return jack_;
  JackClient::OpenResult opened =
      JackClient::open({.clientName = options_.clientName, .serverName = options_.jackServer});
  jack_ = std::move(opened.client);
  if (!jack_) *reason = std::move(opened.reason);
  return jack_;
}

// For JACK, a failed connection leaves names empty and puts its reason in unavailable, which is
// what available() tests.
MidiPortList MidiDevices::ports(MidiApi api, MidiDirection direction) {
  if (api == MidiApi::Alsa) return ListAlsaMidiPorts(direction, options_.clientName);
  MidiPortList list;
  if (const auto client = jack(&list.unavailable))
    list.names = client->otherPorts(JACK_DEFAULT_MIDI_TYPE, JackFlags(direction));
  return list;
}

// JACK is taken whenever a client connects; ALSA counts as reachable when listing its output ports
// succeeds. When both fail, api stays empty and reasons holds two entries in the order tried:
// "jack: ..." then "alsa: ...".
MidiApiChoice MidiDevices::chooseApi() {
  MidiApiChoice choice;
  std::string reason;
  if (jack(&reason)) {
    choice.api = MidiApi::Jack;
    return choice;
  }
  choice.reasons.push_back("jack: " + reason);
  const MidiPortList alsa = ListAlsaMidiPorts(MidiDirection::Output, options_.clientName);
  if (alsa.available()) {
    choice.api = MidiApi::Alsa;
    return choice;
  }
  choice.reasons.push_back("alsa: " + alsa.unavailable);
  return choice;
}

// An exact match wins before any substring test. With names {"Synth A", "Synth B"}, "Synth A"
// gives 0, "B" gives 1, and "Synth" gives -1 because two names contain it.
int MidiDevices::FindPort(const std::vector<std::string>& names, std::string_view wanted) {
  if (wanted.empty()) return -1;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] == wanted) return static_cast<int>(i);
  int found = -1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i].find(wanted) == std::string::npos) continue;
    // A second name holding the part makes it ambiguous, so the search stops with no match.
    if (found >= 0) return -1;
    found = static_cast<int>(i);
  }
  return found;
}

MidiOpenResult<MidiOutputPort> MidiDevices::openOutput(MidiApi api, int index) {
  using Result = MidiOpenResult<MidiOutputPort>;
  // This test comes before the negative check, so kNoMidiOutputIndex succeeds with no port and
  // error None.
  if (index == kNoMidiOutputIndex) return {};
  if (index < 0)
    return Result::Failure(MidiOpenError::OutOfRange, "no output port " + std::to_string(index));
  // An ALSA index is not checked against the list here; the ALSA backend receives it as it stands.
  if (api == MidiApi::Alsa)
    return AsBase<MidiOutputPort>(
        AlsaMidiBackend::open(options_.clientName, static_cast<unsigned>(index)));

  std::string reason;
  const auto client = jack(&reason);
  if (!client) return Result::Failure(MidiOpenError::Other, reason);
  // The list is fetched anew on every call, so the index counts in the ports that exist at this
  // moment.
  const auto names = client->otherPorts(JACK_DEFAULT_MIDI_TYPE, JackFlags(MidiDirection::Output));
  if (static_cast<std::size_t>(index) >= names.size())
    return Result::Failure(MidiOpenError::OutOfRange,
                           "there is no JACK MIDI output port " + std::to_string(index));
  return AsBase<MidiOutputPort>(JackMidiBackend::open(client, names[index]));
}

// An unreachable API fails as Other, while a name that matches no port or several ports fails as
// OutOfRange.
MidiOpenResult<MidiOutputPort> MidiDevices::openOutput(MidiApi api, std::string_view name) {
  const MidiPortList list = ports(api, MidiDirection::Output);
  if (!list.available())
    return MidiOpenResult<MidiOutputPort>::Failure(MidiOpenError::Other, list.unavailable);
  const int index = FindPort(list.names, name);
  if (index < 0)
    return MidiOpenResult<MidiOutputPort>::Failure(
        MidiOpenError::OutOfRange, "no single output port is named \"" + std::string(name) + "\"");
  return openOutput(api, index);
}

MidiOpenResult<MidiInputPort> MidiDevices::openInput(MidiApi api, int index,
                                                     MidiInputCallback callback) {
  using Result = MidiOpenResult<MidiInputPort>;
  // Input has no index meaning "no port", so every negative index fails.
  if (index < 0)
    return Result::Failure(MidiOpenError::OutOfRange, "no input port " + std::to_string(index));
  if (api == MidiApi::Alsa)
    return AsBase<MidiInputPort>(AlsaMidiInputBackend::open(
        options_.clientName, static_cast<unsigned>(index), std::move(callback)));

  std::string reason;
  const auto client = jack(&reason);
  if (!client) return Result::Failure(MidiOpenError::Other, reason);
  const auto names = client->otherPorts(JACK_DEFAULT_MIDI_TYPE, JackFlags(MidiDirection::Input));
  if (static_cast<std::size_t>(index) >= names.size())
    return Result::Failure(MidiOpenError::OutOfRange,
                           "there is no JACK MIDI input port " + std::to_string(index));
  return AsBase<MidiInputPort>(
      JackMidiInputBackend::open(client, names[index], std::move(callback)));
}

MidiOpenResult<MidiInputPort> MidiDevices::openInput(MidiApi api, std::string_view name,
                                                     MidiInputCallback callback) {
  const MidiPortList list = ports(api, MidiDirection::Input);
  if (!list.available())
    return MidiOpenResult<MidiInputPort>::Failure(MidiOpenError::Other, list.unavailable);
  const int index = FindPort(list.names, name);
  if (index < 0)
    return MidiOpenResult<MidiInputPort>::Failure(
        MidiOpenError::OutOfRange, "no single input port is named \"" + std::string(name) + "\"");
  return openInput(api, index, std::move(callback));
}

}  // namespace davuvi
