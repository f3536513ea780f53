#pragma once
// Where a run starts and ends: from the start of the cursor measure, to the end of a selection or
// two measures after the last sound of the song.

#include <cstdint>
#include <functional>
#include <optional>

namespace davuvi {

class Song;
struct Event;

// How long a WaveOn's whole wave sounds, in ms; 0 when its file cannot be read.
using WaveDuration = std::function<double(const Event& waveOn)>;

// The measures a selection covers, 0-based and inclusive.
struct MeasureRange {
  std::int64_t first = 0;
  std::int64_t last = 0;
};

// The largest tick at which anything still sounds: every Event's tick, plus its length for a
// NoteOn or WaveOn; a WaveOn that plays its whole wave counts the wave's duration.
std::uint32_t LastSoundingTick(const Song& song, const WaveDuration& waveDuration = {});

// The first tick of the cursor measure, held to the last tick there is.
std::uint32_t PlayStartTick(const Song& song, std::int64_t cursorMeasure);

// With a selection, its last tick; otherwise the first tick of the measure two measures after
// the one holding the last sounding tick, but not before the cursor measure.
std::uint32_t PlayEndTick(const Song& song, std::int64_t cursorMeasure,
                          std::optional<MeasureRange> selection,
                          const WaveDuration& waveDuration = {});

// The last tick of a measure, held to the last tick there is.
std::uint32_t MeasureEndTick(const Song& song, std::int64_t measure);

}  // namespace davuvi
