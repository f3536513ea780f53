#pragma once
// The Song: 256 Track slots, the tempo, meter and key maps, and the conversions between Ticks,
// measure/beat/tick positions and milliseconds.

#include <array>
#include <cassert>
#include <cstdint>
#include <string>

#include "core/Limits.h"
#include "core/Result.h"
#include "song/SongMaps.h"
#include "song/Track.h"

namespace davuvi {

inline constexpr int kRulerLength = 600;

// A measure number, 0-based. Wider than a Tick: a song with one Tick per measure has a measure
// for every Tick.
using Measure = std::int64_t;

// A position as measure, beat and tick, measure and beat 0-based.
struct Mbt {
  Measure measure = 0;
  std::int32_t beat = 0;
  std::int32_t tick = 0;
  friend bool operator==(const Mbt&, const Mbt&) = default;
};

// A position as the user reads it, "0001:01:000": the measure from 1 in measureDigits digits (more
// when it needs them), the beat from 1 in two, the tick within the beat in three.
std::string MbtText(const Mbt& position, int measureDigits = 4);

// Per-measure marker rows of the maps: 'T', 'M' or 'K' in every measure an entry falls into.
struct MasterRuler {
  std::string tempo;
  std::string meter;
  std::string key;
};

inline constexpr std::int64_t kLargestTick = 0xFFFFFFFF;
constexpr bool FitsInTicks(std::int64_t tick) {
  return tick >= 0 && tick <= kLargestTick;
}
// A position held to the Ticks there are: a range that reaches past the last one ends there.
constexpr std::uint32_t HeldToTicks(std::int64_t tick) {
  return static_cast<std::uint32_t>(tick < 0 ? 0 : tick > kLargestTick ? kLargestTick : tick);
}

class Song {
 public:
  Song();

  std::array<Track, kTrackSlots> tracks;  // the TrackTable
  std::int32_t ticksPerQuarter = 120;
  TempoMap tempoMap;
  MeterMap meterMap;
  KeyMap keyMap;
  std::string copyright;
  std::string fileName;
  std::string filePath;
  bool songModified = false;
  MasterRuler masterRuler;

  Track& track(int slot) {
    assert(IsTrackSlot(slot));
    return tracks[static_cast<std::size_t>(slot)];
  }
  const Track& track(int slot) const {
    assert(IsTrackSlot(slot));
    return tracks[static_cast<std::size_t>(slot)];
  }
  // Highest used slot plus one; 0 when no slot is used.
  int trackCount() const;
  std::size_t eventCount() const;

  // Ticks of one beat for a denominator, never below 1.
  std::int32_t TicksPerBeat(std::int32_t denominator) const;

  Mbt TickToMbt(std::uint32_t tick) const;
  // The Tick of a position, or the message that says which part is out of range. A position
  // whose Tick lies beyond the largest Tick is refused with "measure maximum is " + the last
  // measure that still starts within the Ticks.
  Result<std::uint32_t> MbtToTick(Measure measure, std::int32_t beat, std::int32_t tick) const;
  // The first Tick of a measure, which may lie beyond the largest Tick (held at 2^62); callers
  // that store it check it with FitsInTicks.
  std::int64_t MeasureToTick(Measure measure) const;
  Measure TickToMeasure(std::uint32_t tick) const;
  double TickToMs(std::int64_t tick) const;
  std::int64_t MsToTick(double ms) const;

  // The bpm in force at a tick.
  double TempoAt(std::uint32_t tick) const;

  // Map edits; each returns false when a full map refused the entry. The ruler is rebuilt, unless
  // the caller rebuilds it once after many edits (the reader does, after the last track).
  enum class Ruler { Rebuild, Later };
  bool InsertTempo(std::uint32_t tick, double bpm, Ruler ruler = Ruler::Rebuild);
  bool InsertMeter(std::uint32_t tick, std::int32_t numerator, std::int32_t denominator,
                   Ruler ruler = Ruler::Rebuild);
  bool InsertKey(std::uint32_t tick, std::int32_t key, bool major, Ruler ruler = Ruler::Rebuild);

  void ResetMaps();
  void RebuildMasterRuler();

  // Frees every Event and name, resets the maps, copyright and ruler. Used by ClearSong; a reader
  // about to fill the Song again may keep the Event arrays' memory.
  void Empty(bool resetChannelLabels, bool keepEventArrays = false);

 private:
  // Where a measure starts, and its meter.
  struct MeasureStart {
    std::int64_t tick = 0;
    std::int32_t numerator = 4;
    std::int32_t ticksPerBeat = 1;
  };
  MeasureStart StartOf(Measure measure) const;
};

}  // namespace davuvi
