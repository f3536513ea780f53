#pragma once
// The Selection of the track view: consecutive tracks and whole measures, all inclusive and
// counted from 0. There is one Selection or none.

#include <cstdint>
#include <optional>

namespace davuvi {

class Song;
// A measure number, 0-based (as in song/Song.h).
using Measure = std::int64_t;

struct Selection {
  int firstTrack = 0;
  int lastTrack = 0;
  Measure firstMeasure = 0;
  Measure lastMeasure = 0;
  friend bool operator==(const Selection&, const Selection&) = default;
};

using MaybeSelection = std::optional<Selection>;

// All tracks from the lowest to the highest that holds Events, all measures from the earliest to
// the latest Event; none for an empty Song.
MaybeSelection SelectAll(const Song& song);

// With a Selection its right edge moves to the measure of the latest last Event of its tracks
// (released when that is not right of the left edge); without one, the cursor track alone from
// the cursor measure to the measure of its last Event.
MaybeSelection SelectToRightEnd(const Song& song, const MaybeSelection& selection, int cursorTrack,
                                Measure cursorMeasure);

// The bottom edge moves down to the lowest track below the first that has an Event inside the
// selected measures; without a Selection the cursor cell is the start.
MaybeSelection SelectToBottom(const Song& song, const MaybeSelection& selection, int cursorTrack,
                              Measure cursorMeasure);

}  // namespace davuvi
