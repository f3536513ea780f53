#pragma once
// How much earlier each NoteOn of a routed channel must be played because the sample it will
// play has an anchor: the point of the sample that should fall on the note's tick. Which sample a
// note plays depends on its channel's program and drum part at its tick, so the song is walked
// once in tick order with its state simulated, before the run shifts anything.

#include <functional>
#include <string_view>
#include <unordered_map>

#include "sampler/InstrumentGroup.h"
#include "sampler/OpenWaveInfo.h"

namespace davuvi {

class Song;
struct Event;

class NoteAnchors {
 public:
  using IsRouted = std::function<bool(int channel)>;
  using InfoOf = std::function<const WaveInfo*(std::string_view sampleName)>;

  // The anchors of every NoteOn of the song on a routed channel, by the Event's address (valid
  // until the song's Events move).
  void build(const Song& song, const InstrumentGroup& group, const IsRouted& routed,
             const InfoOf& info);
  bool built() const { return built_; }
  void clear();
  // 0 for an Event without one.
  double anchorMs(const Event& event) const;

 private:
  bool built_ = false;
  std::unordered_map<const Event*, double> anchors_;
};

// The ms by which a wave's anchor lies after its start, played `stretch` times slower: a
// WaveOn's stretch factor, a note's key ratio.
double AnchorMsOf(const WaveInfo& info, double stretch);

}  // namespace davuvi
