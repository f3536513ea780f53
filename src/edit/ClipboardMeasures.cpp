/*
 * Deletes or inserts the tick span of whole measures on a range of tracks. The Selection, or the
 * cursor cell when there is none, becomes a tick span through SpanOf. Each Event at or after the
 * span's start then shifts: Delete erases those inside the span and pulls the later ones earlier,
 * while Insert pushes all of them later. Insert is checked first so that no tick overflows. Each
 * run ends in Finish, and each command wraps its run in PerformEdit.
 */
#include "edit/ClipboardMeasures.h"

#include <algorithm>
#include <cassert>

#include "edit/EditRun.h"
#include "song/Song.h"
#include "song/SongCharacter.h"

namespace davuvi {
namespace {

// Binary search that needs the Events sorted by tick; it gives end() when every Event is earlier
// than tick.
auto FirstAtOrAfter(EventArray& events, std::int64_t tick) {
  return std::lower_bound(events.begin(), events.end(), tick,
                          [](const Event& event, std::int64_t t) { return event.tick < t; });
}

// The first Tick of the range and of the measure after it; either may lie past the largest Tick.
struct MeasureSpan {
  std::int64_t from = 0;
  std::int64_t next = 0;
};
// Adding 1 to lastMeasure reaches the start of the following measure, so the span covers the last
// measure whole. For example, if measure 2 starts at tick 3840 and measure 4 at 7680, measures
// 2..3 span 3840 ticks.
MeasureSpan SpanOf(const Song& song, const Selection& range) {
  return {song.MeasureToTick(range.firstMeasure), song.MeasureToTick(range.lastMeasure + 1)};
}

// As every edit ends: the editors of the tracks reload, the song's mode is found again.
void Finish(const Song& song, const Selection& range, EditListener* listener) {
  // Without a listener the edit has still happened; only the reporting is skipped.
  if (!listener) return;
  for (int track = range.firstTrack; track <= range.lastTrack; ++track)
    listener->trackEdited(track);
  listener->songCharacter(DetermineSongCharacter(song));
}

}  // namespace

Selection MeasureCommandRange(const MaybeSelection& selection, int cursorTrack,
                              Measure cursorMeasure) {
  return selection.value_or(Selection{cursorTrack, cursorTrack, cursorMeasure, cursorMeasure});
}

Status CheckInsertMeasures(const Song& song, const Selection& range) {
  const auto [from, next] = SpanOf(song, range);
  // Events are sorted, so the last Event of each track is the only one whose shifted tick can
  // overflow.
  const std::int64_t span = next - from;
  for (int slot = range.firstTrack; slot <= range.lastTrack; ++slot) {
    const EventArray& events = song.track(slot).events();
    // The last Event moves farthest; only an Event at or after From moves at all.
    if (!events.empty() && events.back().tick >= from && !FitsInTicks(events.back().tick + span))
      return Failure(std::string(kBeyondSongEnd));
  }
  return {};
}

bool RunDeleteMeasures(Song& song, const Selection& range, EditListener* listener) {
  const auto [from, next] = SpanOf(song, range);
  const std::int64_t span = next - from;
  bool changed = false;
  for (int slot = range.firstTrack; slot <= range.lastTrack; ++slot) {
    Track& track = song.track(slot);
    EventArray& events = track.mutableEvents();
    // The measures' Events are one block; those after it close the gap, in their order.
    const auto first = FirstAtOrAfter(events, from);
    const auto after = FirstAtOrAfter(events, next);
    // The later Events are shifted before the erase, because erasing first would invalidate the
    // after iterator. Each of them is at or after next, so tick - span is at least from and never
    // goes below zero.
    for (auto it = after; it != events.end(); ++it)
      it->tick = static_cast<std::uint32_t>(it->tick - span);
    // True even when nothing is erased: Events past the span still moved earlier.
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
  assert(CheckInsertMeasures(song, range).ok());
  const auto [from, next] = SpanOf(song, range);
  const std::int64_t span = next - from;
  bool changed = false;
  for (int slot = range.firstTrack; slot <= range.lastTrack; ++slot) {
    EventArray& events = song.track(slot).mutableEvents();
    // Insert adds no Events: moving all Events at or after from by span leaves the span empty. The
    // cast relies on CheckInsertMeasures having passed.
    for (auto it = FirstAtOrAfter(events, from); it != events.end(); ++it) {
      it->tick = static_cast<std::uint32_t>(it->tick + span);
      changed = true;
    }
  }
  Finish(song, range, listener);
  return changed;
}

bool DeleteCommand(EditContext& context, MaybeSelection& selection, int cursorTrack,
                   Measure cursorMeasure) {
  const Selection range = MeasureCommandRange(selection, cursorTrack, cursorMeasure);
  // The range is a copy, so the lambda still has it after the Selection is released.
  selection.reset();
  return PerformEdit(context, kDeleteLabel,
                     [&] { return RunDeleteMeasures(context.song, range, context.listener); });
}

Result<bool> InsertCommand(EditContext& context, const MaybeSelection& selection, int cursorTrack,
                           Measure cursorMeasure) {
  const Selection range = MeasureCommandRange(selection, cursorTrack, cursorMeasure);
  // The check comes before PerformEdit, so a refused Insert leaves no undo level.
  if (Status check = CheckInsertMeasures(context.song, range); !check)
    return Failure(check.error());
  return PerformEdit(context, kInsertLabel,
                     [&] { return RunInsertMeasures(context.song, range, context.listener); });
}

}  // namespace davuvi
