#pragma once
// Playing Events earlier: by the latency of the device they go to, and by the anchor of the wave
// they start. A Track with moved Events plays a shifted copy that the run owns; the Song itself
// is never changed, so the windows read it while the run plays.

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace davuvi {

class Song;
class Track;
struct Event;

inline constexpr std::string_view kPianoRollClosedForShift =
    "MIDI Davuvi has closed the 'Piano Roll' window, because it\ncurrently plays events in that "
    "track some ticks earlier,\nbecause of latency settle or because of anchors in wave "
    "files.\n\nSo that MIDI event positions are temporary not real\nand therefore not "
    "shown.\n\nIf you stop the sequence, DAVUVI recovers the old positions.\n\nSet latency "
    "values to 0 and/or remove anchors from wave files\nif you want an open Piano-Roll of a "
    "track of which events\nresult in a wave file playback with anchors by sampler\nor of which "
    "events are moved by latency settle.";
inline constexpr std::string_view kEditorClosedForShift =
    "MIDI Davuvi has closed your editor window, because it\ncurrently plays events in that "
    "track some ticks earlier,\nbecause of latency settle or because of anchors in wave "
    "files.\n\nSo that MIDI event positions are temporary not real\nand therefore not "
    "shown.\n\nIf you stop the sequence, DAVUVI recovers the old positions.\n\nSet latency "
    "values to 0 and/or remove anchors from wave files\nif you want open editor windows of "
    "tracks of which events\nresult in a wave file playback with anchors by sampler\nor of "
    "which events are moved by latency settle.";

struct ShiftSettings {
  int samplerLatencyMs = 0;  // "earlier": Events of sampler channels
  int midiLatencyMs = 0;     // "versatzms": every other Event
  bool render = false;       // a render plays nothing through a device: no latency
};

struct ShiftSources {
  // Whether a channel is routed to the sampler, and how early an Event's wave must start.
  std::function<bool(int channel)> isRouted;
  std::function<double(const Event&)> anchorMs;
};

// A Track as a run plays it, with its Events moved earlier and in playing order again.
struct ShiftedTrack {
  int slot = 0;
  std::unique_ptr<Track> track;
};

// The Tracks of which some Event plays earlier, as copies with the moved Events; the Song stays
// as it is.
std::vector<ShiftedTrack> ShiftedCopies(const Song& song, const ShiftSettings& settings,
                                        const ShiftSources& sources);

}  // namespace davuvi
