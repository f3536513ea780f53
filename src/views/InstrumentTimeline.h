#pragma once
// What each of the 16 channels plays over the course of a Song: the instrument kind and name the
// song state reports after every tick at which an Event that can change them plays. The track
// view colours and names its cells from it.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "device/DeviceMode.h"
#include "song/Song.h"

namespace davuvi {

struct DeviceState;

// The Events that can change what a channel plays: Sysex (modes, drum parts), program changes and
// bank selects. Every other Event leaves the instruments alone.
bool ChangesInstruments(const Event& event);

// The cell code (1..128, CellCode::DrumKit, SfxVoice, SfxKit) and instrument name of a channel.
struct PlayedInstrument {
  int code = 1;
  std::string name;
  friend bool operator==(const PlayedInstrument&, const PlayedInstrument&) = default;
};
PlayedInstrument InstrumentOf(const DeviceState& state, int channel);

// An Event of the Song by its track slot and index.
struct EventRef {
  std::uint32_t tick = 0;
  int slot = 0;
  int index = 0;
  friend auto operator<=>(const EventRef&, const EventRef&) = default;
};

class InstrumentTimeline {
 public:
  struct Entry {
    std::uint32_t tick = 0;  // in force from the end of this tick on
    PlayedInstrument instrument;
  };

  // Simulates the Events in play order (each a ChangesInstruments Event of the Song) from the
  // power-on state of startMode; powerOnMode is what a GS exit or GM System Off returns to.
  void build(const Song& song, std::span<const EventRef> events, DeviceMode startMode,
             DeviceMode powerOnMode);

  // What the channel plays once every Event up to and including the tick has played.
  const PlayedInstrument& at(int channel, std::uint32_t tick) const;
  // The first tick from which the two disagree on the channel; none when they never do.
  std::optional<std::uint32_t> firstDifference(const InstrumentTimeline& other, int channel) const;

 private:
  std::vector<std::vector<Entry>> channels_;
};

}  // namespace davuvi
