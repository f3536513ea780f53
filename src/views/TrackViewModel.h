#pragma once
// What the track view shows of a Song, worked out once after loading and again, from the first
// changed tick on, after every edit: the cell code and instrument name of every (track, measure),
// the bars that join equal neighbours of a row, the tempo, meter and key marks of the master rows,
// and the hover texts. Every measure of the Song is covered, however long it is; only cells that
// hold an Event take room.

#include <bitset>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "device/DeviceMode.h"
#include "song/Song.h"
#include "views/InstrumentTimeline.h"

namespace davuvi {

// Neighbouring cells of one row with the same code and instrument name.
struct TrackBar {
  Measure first = 0;
  Measure last = 0;
  std::uint32_t name = 0;      // instrument name, an index into TrackViewModel::name
  std::uint16_t channels = 0;  // bit n: the bar holds channel Events on channel n + 1
  std::uint8_t code = 0;
  friend bool operator==(const TrackBar&, const TrackBar&) = default;
};

// A tempo, meter or key change in the master rows: the measure it falls into and what it says.
struct MasterMark {
  Measure measure = 0;
  std::string text;  // "120 bpm", "3/4", "G major"; several changes in a measure joined by ", "
  friend bool operator==(const MasterMark&, const MasterMark&) = default;
};

using TrackSet = std::bitset<kTrackSlots>;

class TrackViewModel {
 public:
  // powerOnMode: the mode a GS exit or GM System Off returns the song state to.
  explicit TrackViewModel(DeviceMode powerOnMode = DeviceMode::GM) : powerOnMode_(powerOnMode) {}

  // One pass over the whole Song (after loading, New, Undo).
  void compute(const Song& song);
  // After an edit that changed the given tracks from fromTick on: their cells from the measure of
  // that tick, and the cells of every other track whose instruments the change altered, from
  // where they were altered. A change of the maps names every track.
  void update(const Song& song, std::uint32_t fromTick, const TrackSet& tracks);

  // The bars of a row in measure order.
  std::span<const TrackBar> bars(int track) const;
  // The bars of a row that reach into the measures first..last.
  std::span<const TrackBar> barsIn(int track, Measure first, Measure last) const;
  // The cell code of a track and measure; CellCode::Empty where no Event lies.
  int code(int track, Measure measure) const;
  std::string_view instrumentName(int track, Measure measure) const;
  // What the popup over a cell says: the instrument name; for a cell on several channels each
  // channel with its instrument; for a cell of Sysex and text Events only, its texts. Empty for
  // an empty cell.
  std::string hoverText(int track, Measure measure) const;
  std::string_view name(std::uint32_t index) const { return names_[index]; }

  const std::vector<MasterMark>& tempoMarks() const { return tempoMarks_; }
  const std::vector<MasterMark>& meterMarks() const { return meterMarks_; }
  const std::vector<MasterMark>& keyMarks() const { return keyMarks_; }
  // The mark of a master row in a measure, or null.
  static const MasterMark* MarkAt(const std::vector<MasterMark>& marks, Measure measure);

  // The measures up to the last that holds an Event or a map change (at least 1).
  Measure measureCount() const { return measureCount_; }
  // The mode the Song is written for; its song state starts there.
  DeviceMode songMode() const { return songMode_; }

 private:
  struct Row {
    std::vector<TrackBar> bars;
    // The texts of the cells with Sysex and text Events only, by measure.
    std::vector<std::pair<Measure, std::string>> markTexts;
    // The Events that can change instruments (indexes), and the mode the track's Events call for.
    std::vector<int> instrumentEvents;
    DeviceMode character = DeviceMode::GM;
  };

  void scanTrack(const Song& song, int slot);
  void buildTimeline(const Song& song);
  void walkTrack(const Song& song, int slot, Measure from);
  void buildMasterMarks(const Song& song);
  void findMeasureCount();
  std::uint32_t intern(const std::string& text);
  const TrackBar* barAt(int track, Measure measure) const;

  DeviceMode powerOnMode_;
  DeviceMode songMode_ = DeviceMode::GM;
  std::vector<Row> rows_ = std::vector<Row>(kTrackSlots);
  InstrumentTimeline timeline_;
  std::vector<std::string> names_ = {std::string()};
  std::unordered_map<std::string, std::uint32_t> nameIndex_ = {{std::string(), 0}};
  std::vector<MasterMark> tempoMarks_, meterMarks_, keyMarks_;
  Measure measureCount_ = 1;
};

// "C major", "F# minor" for a key signature of -7..7 accidentals.
std::string KeyName(int key, bool major);
// "120 bpm", "97.5 bpm".
std::string TempoText(double bpm);

}  // namespace davuvi
