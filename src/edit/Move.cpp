/*
 * Checks and runs Move. For a right move, CheckMove scans the same candidates RunMove will move,
 * so none can pass the largest Tick. RunMove then shifts each candidate of every selected track
 * through MoveEventsInOrder, which puts the track back in tick order.
 */
#include "edit/Move.h"

#include <algorithm>
#include <cassert>

#include "edit/MovedEvents.h"
#include "song/Song.h"

namespace davuvi {

MoveCheck CheckMove(const Song& song, const Selection& selection, const EventFilter& filter,
                    const MoveOptions& options, std::string_view fromText,
                    std::string_view thruText, bool testRunning) {
  if (testRunning) return Failure(FieldError{std::string(kFirstStopTestMode), "", EditField::None});
  // A zero offset returns before From and thru are read, so bad position text goes unreported
  // then.
  if (options.ticks == 0) return MovePlan{{}, true};
  const RangeCheck check = CheckEditRange(song, fromText, thruText);
  if (!check) return Failure(check.error());
  // Only a right move can pass the end; a left move is clamped at tick 0 instead.
  if (options.ticks > 0) {
    // Track indexes are clamped to 0 through kTrackSlots - 1.
    const int last = std::min(selection.lastTrack, kTrackSlots - 1);
    for (int slot = std::max(selection.firstTrack, 0); slot <= last; ++slot)
      for (const Event& event : song.track(slot).events())
        if (IsCandidate(event, *check, filter) &&
            !FitsInTicks(std::int64_t{event.tick} + options.ticks))
          return Failure(FieldError{std::string(kBeyondSongEnd), "", EditField::None});
  }
  return MovePlan{*check, false};
}

bool RunMove(Song& song, const Selection& selection, const EditRange& range,
             const EventFilter& filter, const MoveOptions& options, EditListener* listener) {
  EditRun run(song, listener, kMoveProgress);
  run.touchTracks(selection);
  bool changed = false;

  const int last = std::min(selection.lastTrack, kTrackSlots - 1);
  for (int slot = std::max(selection.firstTrack, 0); slot <= last; ++slot) {
    // Every candidate moves by the same offset, so each is moved exactly once however far it
    // travels past the Events still to come.
    changed |= MoveEventsInOrder(song.track(slot).mutableEvents(), [&](Event& event) {
      if (!IsCandidate(event, range, filter)) return false;
      // Before the start is tick 0; CheckMove has refused a move beyond the largest Tick.
      const std::int64_t target =
          std::max<std::int64_t>(std::int64_t{event.tick} + options.ticks, 0);
      assert(FitsInTicks(target));
      // At tick 2 with offset -3 the target is 0 and the Event moves; at tick 0 it stays and
      // counts as unchanged.
      if (target == event.tick) return false;
      event.tick = static_cast<std::uint32_t>(target);
      return true;
    });
  }
  run.changed(changed);
  return changed;
}

}  // namespace davuvi
