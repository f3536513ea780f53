/*
 * Checks and runs the Controller value edit. CheckControllerValue adds the target's index and
 * drum-key checks after the value dialog's own checks. RunControllerValue sets data2 of each Event
 * in the selected tracks that matches the target and is a candidate.
 */
#include "edit/ControllerValue.h"

#include <string>

#include "song/Song.h"

namespace davuvi {

RangeCheck CheckControllerValue(const Song& song, std::string_view fromText,
                                std::string_view thruText, bool testRunning,
                                const ControllerValueOptions& options) {
  RangeCheck check = CheckValueDialog(song, fromText, thruText, testRunning, options.value);
  // A dialog failure is returned first, so target errors appear only once the fields pass.
  if (!check) return check;
  if (FieldCheck target = CheckControllerTarget(options.target); !target)
    return Failure(target.error());
  return check;
}

FieldCheck CheckControllerTarget(const ControllerTarget& target) {
  const auto wrong = [](int value) {
    return Failure(FieldError{"Wrong value '" + std::to_string(value) +
                                  "'\n\nPlease open ComboBox and choose right spelling",
                              "", EditField::Other});
  };
  // The bound is the type's own indexCount, so an index equal to the count is refused.
  if (target.index < 0 || target.index >= InfoOf(target.type).indexCount)
    return wrong(target.index);
  // The drum key is checked only for DrumNrpn; other types ignore it.
  if (target.type == ValueEventType::DrumNrpn && (target.drumKey < 0 || target.drumKey > 127))
    return wrong(target.drumKey);
  return {};
}

bool RunControllerValue(Song& song, const Selection& selection, const EditRange& range,
                        const EventFilter& filter, const ControllerValueOptions& options,
                        EditListener* listener) {
  EditRun run(song, listener, "Changing controller values...");
  run.touchTracks(selection);
  for (int slot = selection.firstTrack; slot <= selection.lastTrack; ++slot) {
    for (Event& event : song.track(slot).mutableEvents()) {
      if (!MatchesTarget(event, options.target) || !IsCandidate(event, range, filter)) continue;
      // NewValue computes the value for each Event from the options and the range.
      event.data2 = NewValue(options.value, range, event);
      run.changed();
    }
  }
  return run.anythingChanged();
}

}  // namespace davuvi
