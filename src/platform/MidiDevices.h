#pragma once
// The MIDI devices of the system, per API: listing them by port name, opening one by index or
// name, and choosing an API when the user names none (JACK when a server runs, else the ALSA
// sequencer, else no device at all).

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/JackMidiClient.h"
#include "platform/MidiBackendTypes.h"
#include "playback/MidiPort.h"

namespace davuvi {

enum class MidiApi { Jack, Alsa };

// "jack", "alsa": the names the command line and the log use.
std::string_view MidiApiName(MidiApi api);
std::optional<MidiApi> ParseMidiApi(std::string_view name);

struct MidiApiChoice {
  std::optional<MidiApi> api;        // nothing: no API can be reached, run without a device
  std::vector<std::string> reasons;  // why each API tried before it failed: "jack: ..."
};

// Used from one thread (the user interface's); the ports it opens may be used from any.
class MidiDevices {
 public:
  struct Options {
    std::string clientName = "MIDI Davuvi";  // our client's name on JACK and on the sequencer
    std::string jackServer;                  // empty: the default JACK server
  };

  MidiDevices() : MidiDevices(Options{}) {}
  explicit MidiDevices(Options options) : options_(std::move(options)) {}

  MidiPortList ports(MidiApi api, MidiDirection direction);

  // JACK when a server runs (one is never started), then the ALSA sequencer, then none.
  MidiApiChoice chooseApi();

  // index counts in ports(api, Output); kNoMidiOutputIndex opens nothing and succeeds with no
  // port. A name is a port's whole name, or a part that only one port's name contains.
  MidiOpenResult<MidiOutputPort> openOutput(MidiApi api, int index);
  MidiOpenResult<MidiOutputPort> openOutput(MidiApi api, std::string_view name);
  MidiOpenResult<MidiInputPort> openInput(MidiApi api, int index, MidiInputCallback callback);
  MidiOpenResult<MidiInputPort> openInput(MidiApi api, std::string_view name,
                                          MidiInputCallback callback);

  // The program's one JACK client, connected when needed (the sampler's audio shares it); null
  // with the reason when no server runs.
  std::shared_ptr<JackClient> jackClient(std::string* reason) { return jack(reason); }

  // The index of wanted in names as described above; -1 when no port or several ports match.
  static int FindPort(const std::vector<std::string>& names, std::string_view wanted);

 private:
  std::shared_ptr<JackClient> jack(std::string* reason);

  Options options_;
  std::shared_ptr<JackClient> jack_;
};

}  // namespace davuvi
