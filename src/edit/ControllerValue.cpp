#include "edit/ControllerValue.h"

#include "song/Song.h"

namespace davuvi {

bool RunControllerValue(Song& song, const Selection& selection, const EditRange& range,
                        const EventFilter& filter, const ControllerValueOptions& options,
                        EditListener* listener) {
  EditRun run(song, listener, "Changing controller values...");
  run.touchTracks(selection);
  for (int slot = selection.firstTrack; slot <= selection.lastTrack; ++slot) {
    for (Event& event : song.track(slot).mutableEvents()) {
      if (!MatchesTarget(event, options.target) || !IsCandidate(event, range, filter)) continue;
      event.data2 = NewValue(options.value, range, event);
      run.changed();
    }
  }
  return run.anythingChanged();
}

}  // namespace davuvi
