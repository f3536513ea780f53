/*
 * Works out new Selections for the track view's commands to select all, select to the right end
 * and select to the bottom. Each one reads the Events of the tracks, taking the first and last
 * Event of a track as its earliest and latest. Ticks are turned into measures through the Song.
 * Each function returns a new Selection, or nullopt when the result is no Selection.
 */
#include "edit/Selection.h"

#include <algorithm>

#include "song/Song.h"

namespace davuvi {
namespace {

Measure MeasureOf(const Song& song, std::uint32_t tick) {
  return song.TickToMeasure(tick);
}

bool HasEventInMeasures(const Song& song, const Track& track, Measure firstMeasure,
                        Measure lastMeasure) {
  const std::int64_t from = song.MeasureToTick(firstMeasure);
  // The ticks run from the start of the first measure up to, but not including, the start of the
  // measure after the last. lower_bound finds the first Event at or after that start, which relies
  // on the track being in tick order.
  const std::int64_t to = song.MeasureToTick(lastMeasure + 1);
  const auto& events = track.events();
  const auto it = std::lower_bound(events.begin(), events.end(), from,
                                   [](const Event& e, std::int64_t tick) { return e.tick < tick; });
  return it != events.end() && it->tick < to;
}

}  // namespace

MaybeSelection SelectAll(const Song& song) {
  int firstTrack = -1, lastTrack = -1;
  std::uint32_t earliest = UINT32_MAX, latest = 0;
  for (int slot = 0; slot < kTrackSlots; ++slot) {
    const Track& track = song.track(slot);
    if (track.empty()) continue;
    if (firstTrack < 0) firstTrack = slot;
    lastTrack = slot;
    earliest = std::min(earliest, track[0].tick);
    // Only the first and last Events are read; they are taken as the track's earliest and latest
    // ticks.
    latest = std::max(latest, track[track.lastIndex()].tick);
  }
  if (firstTrack < 0) return std::nullopt;
  return Selection{firstTrack, lastTrack, MeasureOf(song, earliest), MeasureOf(song, latest)};
}

MaybeSelection SelectToRightEnd(const Song& song, const MaybeSelection& selection, int cursorTrack,
                                Measure cursorMeasure) {
  if (selection) {
    std::uint32_t latest = 0;
    bool any = false;
    for (int slot = selection->firstTrack; slot <= selection->lastTrack; ++slot) {
      const Track& track = song.track(slot);
      if (track.empty()) continue;
      latest = std::max(latest, track[track.lastIndex()].tick);
      any = true;
    }
    // With no Events in the Selection's tracks, the right edge is -1, and the test below then
    // always gives no Selection. A right edge in the first measure itself also releases the
    // Selection.
    const Measure right = any ? MeasureOf(song, latest) : -1;
    if (right <= selection->firstMeasure) return std::nullopt;
    Selection moved = *selection;
    moved.lastMeasure = right;
    return moved;
  }
  const Track& track = song.track(cursorTrack);
  if (track.empty()) return std::nullopt;
  const Measure last = MeasureOf(song, track[track.lastIndex()].tick);
  // An empty cursor track, or one whose last Event lies left of the cursor measure, gives no
  // Selection. A track that ends in the cursor measure gives a Selection one measure wide.
  if (last < cursorMeasure) return std::nullopt;
  return Selection{cursorTrack, cursorTrack, cursorMeasure, last};
}

MaybeSelection SelectToBottom(const Song& song, const MaybeSelection& selection, int cursorTrack,
                              Measure cursorMeasure) {
  Selection result =
      selection.value_or(Selection{cursorTrack, cursorTrack, cursorMeasure, cursorMeasure});
  int bottom = -1;
  // The scan starts at the first track itself, so bottom is the lowest slot at or below it with an
  // Event in the measures. lastTrack is then set to exactly that slot.
  for (int slot = result.firstTrack; slot < kTrackSlots; ++slot)
    if (HasEventInMeasures(song, song.track(slot), result.firstMeasure, result.lastMeasure))
      bottom = slot;
  if (bottom < 0) return std::nullopt;
  result.lastTrack = std::max(bottom, result.firstTrack);
  return result;
}

}  // namespace davuvi
