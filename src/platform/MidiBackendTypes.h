#pragma once
// What the MIDI backends hand back when they list ports and open them.

#include <memory>
#include <string>
#include <vector>

#include "playback/MidiOpenFailure.h"

namespace davuvi {

enum class MidiDirection { Output, Input };

// The ports one API offers, by the names the user sees. When the API cannot be reached at all
// (no JACK server, no ALSA sequencer), unavailable says why and names is empty.
struct MidiPortList {
  std::vector<std::string> names;
  std::string unavailable;

  bool available() const { return unavailable.empty(); }
};

// An opened port, or why it could not be opened: error is the open-failure code whose reason
// text the program shows, detail the backend's own words for the log and the command line.
template <class Port>
struct MidiOpenResult {
  std::unique_ptr<Port> port;
  MidiOpenError error = MidiOpenError::None;
  std::string detail;

  static MidiOpenResult Failure(MidiOpenError code, std::string why) {
    MidiOpenResult result;
    result.error = code;
    result.detail = std::move(why);
    return result;
  }
};

}  // namespace davuvi
