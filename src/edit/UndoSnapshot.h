#pragma once
// One undo level's Song: the Standard MIDI File image the writer makes of it, and beside the file
// what such a file cannot carry, so that the image read back and corrected gives exactly the Song
// that was kept.
//
// A file does not hold a track's mute flag, channel label or editor position, and the reader
// tidies what it reads: blank names and texts are dropped, line breaks in names and texts are
// replaced, Sysex messages it cannot describe are skipped, controllers outside the Song's list
// are lost, and of two overlapping notes of one key the later one cuts the earlier. The
// correction keeps exactly what differs, per track: changed Events by index, or the whole array
// when Events were dropped.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "song/Song.h"

namespace davuvi {

struct SnapshotCorrection {
  struct TrackAttributes {
    int slot = 0;
    std::string name;
    std::string channelLabel;
    bool muted = false;
    int editorX = 0;
    int editorY = 0;
  };
  struct TrackEvents {
    int slot = 0;
    std::vector<std::pair<int, Event>> changed;  // index and the Event that belongs there
    std::optional<EventArray> whole;             // when the counts differ
  };

  // Every slot whose attributes are not those of an unused slot.
  std::vector<TrackAttributes> attributes;
  std::vector<TrackEvents> events;
  std::optional<std::int32_t> ticksPerQuarter;
  std::optional<std::string> copyright;
  std::optional<TempoMap> tempoMap;
  std::optional<MeterMap> meterMap;
  std::optional<KeyMap> keyMap;
};

// Reads an undo snapshot image into song without a question or a notice and without the limit
// of open notes a file read has; false when the image is not a MIDI file.
[[nodiscard]] bool ReadSnapshotImage(Song& song, std::span<const std::uint8_t> image);

// What song needs on top of readBack, the Song its image reads back as.
SnapshotCorrection CorrectionOf(const Song& song, const Song& readBack);

// Turns the Song read back from the image into the Song that was kept.
void ApplyCorrection(Song& readBack, SnapshotCorrection&& correction);

}  // namespace davuvi
