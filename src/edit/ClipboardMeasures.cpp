#include "edit/ClipboardMeasures.h"

#include <algorithm>
#include <limits>

#include "edit/EditRun.h"
#include "edit/UndoRecorder.h"
#include "edit/UndoStack.h"
#include "song/Song.h"
#include "song/SongCharacter.h"

namespace davuvi {
namespace {

std::uint32_t FirstTickOf(const Song& song, int measure) {
  return song.MeasureToTick(static_cast<std::uint16_t>(measure));
}

auto FirstAtOrAfter(EventArray& events, std::uint32_t tick) {
  return std::lower_bound(events.begin(), events.end(), tick,
                          [](const Event& event, std::uint32_t t) { return event.tick < t; });
}

// As every edit ends: the editors of the tracks reload, the song's mode is found again.
void Finish(const Song& song, const Selection& range, EditListener* listener) {
  if (!listener) return;
  for (int track = range.firstTrack; track <= range.lastTrack; ++track)
    listener->trackEdited(track);
  listener->songCharacter(DetermineSongCharacter(song));
}

}  // namespace

Selection MeasureCommandRange(const MaybeSelection& selection, int cursorTrack, int cursorMeasure) {
  return selection.value_or(Selection{cursorTrack, cursorTrack, cursorMeasure, cursorMeasure});
}

bool RunDeleteMeasures(Song& song, const Selection& range, EditListener* listener) {
  const std::uint32_t from = FirstTickOf(song, range.firstMeasure);
  const std::uint32_t next = FirstTickOf(song, range.lastMeasure + 1);
  const std::uint32_t span = next - from;
  bool changed = false;
  for (int slot = range.firstTrack; slot <= range.lastTrack; ++slot) {
    Track& track = song.track(slot);
    EventArray& events = track.mutableEvents();
    // The measures' Events are one block; those after it close the gap, in their order.
    const auto first = FirstAtOrAfter(events, from);
    const auto after = FirstAtOrAfter(events, next);
    for (auto it = after; it != events.end(); ++it) it->tick -= span;
    changed = changed || first != events.end();
    if (first != after) {
      events.erase(first, after);
      track.fit();
    }
  }
  Finish(song, range, listener);
  return changed;
}

bool RunInsertMeasures(Song& song, const Selection& range, EditListener* listener) {
  const std::uint32_t from = FirstTickOf(song, range.firstMeasure);
  const std::uint32_t span = FirstTickOf(song, range.lastMeasure + 1) - from;
  constexpr std::uint32_t kLastTick = std::numeric_limits<std::uint32_t>::max();
  bool changed = false;
  for (int slot = range.firstTrack; slot <= range.lastTrack; ++slot) {
    EventArray& events = song.track(slot).mutableEvents();
    // Events near the last tick there is stop there rather than wrap to the start.
    for (auto it = FirstAtOrAfter(events, from); it != events.end(); ++it) {
      it->tick = it->tick > kLastTick - span ? kLastTick : it->tick + span;
      changed = true;
    }
  }
  Finish(song, range, listener);
  return changed;
}

bool DeleteCommand(Song& song, UndoRecorder& undo, MaybeSelection& selection, int cursorTrack,
                   int cursorMeasure, EditListener* listener) {
  const Selection range = MeasureCommandRange(selection, cursorTrack, cursorMeasure);
  undo.record_undo(kDeleteLabel);
  selection.reset();
  return RunDeleteMeasures(song, range, listener);
}

bool InsertCommand(Song& song, UndoRecorder& undo, const MaybeSelection& selection, int cursorTrack,
                   int cursorMeasure, EditListener* listener) {
  undo.record_undo(kInsertLabel);
  return RunInsertMeasures(song, MeasureCommandRange(selection, cursorTrack, cursorMeasure),
                           listener);
}

}  // namespace davuvi
