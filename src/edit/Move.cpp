#include "edit/Move.h"

#include <algorithm>
#include <limits>

#include "edit/MovedEvents.h"
#include "song/Song.h"

namespace davuvi {

MoveCheck CheckMove(const Song& song, const MoveOptions& options, std::string_view fromText,
                    std::string_view thruText, bool testRunning) {
  if (testRunning) return {{}, FieldError{std::string(kFirstStopTestMode), "", EditField::None}};
  if (options.ticks == 0) return {{}, std::nullopt, true};
  RangeCheck check = CheckEditRange(song, fromText, thruText);
  return {check.range, std::move(check.error)};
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
      // Before the start is tick 0; beyond the last tick stays on it instead of wrapping around.
      const std::int64_t target = std::clamp<std::int64_t>(
          std::int64_t{event.tick} + options.ticks, 0, std::numeric_limits<std::uint32_t>::max());
      if (target == event.tick) return false;
      event.tick = static_cast<std::uint32_t>(target);
      return true;
    });
  }
  run.changed(changed);
  return changed;
}

}  // namespace davuvi
