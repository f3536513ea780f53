#pragma once
// The Song: 256 Track slots, the tempo, meter and key maps, and the conversions between Ticks,
// measure/beat/tick positions and milliseconds.

#include <array>
#include <cstdint>
#include <string>

#include "core/Limits.h"
#include "song/SongMaps.h"
#include "song/Track.h"

namespace davuvi {

inline constexpr int kRulerLength = 600;

// A position as measure, beat and tick, measure and beat 0-based.
struct Mbt {
  std::int32_t measure = 0;
  std::int32_t beat = 0;
  std::int32_t tick = 0;
  friend bool operator==(const Mbt&, const Mbt&) = default;
};

// MbtToTick's answer: the Tick, or the message text when the position is out of range.
struct TickOrMessage {
  std::uint32_t tick = 0;
  std::string message;  // empty on success
  bool ok() const { return message.empty(); }
};

// Per-measure marker rows of the maps: 'T', 'M' or 'K' in every measure an entry falls into.
struct MasterRuler {
  std::string tempo;
  std::string meter;
  std::string key;
};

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

  Track& track(int slot) { return tracks[static_cast<std::size_t>(slot)]; }
  const Track& track(int slot) const { return tracks[static_cast<std::size_t>(slot)]; }
  // Highest used slot plus one; 0 when no slot is used.
  int trackCount() const;
  std::size_t eventCount() const;

  // Ticks of one beat for a denominator, never below 1.
  std::int32_t TicksPerBeat(std::int32_t denominator) const;

  Mbt TickToMbt(std::uint32_t tick) const;
  TickOrMessage MbtToTick(std::int32_t measure, std::int32_t beat, std::int32_t tick) const;
  std::uint32_t MeasureToTick(std::uint16_t measure) const;
  std::uint16_t TickToMeasure(std::uint32_t tick) const;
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
};

}  // namespace davuvi
