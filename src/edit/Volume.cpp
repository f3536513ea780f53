/*
 * Sets data2 of each NoteOn and WaveOn Event in the selected tracks that passes IsCandidate for
 * the range and filter, using NewValue with the dialog's options; EditRun records each change.
 */
#include "edit/Volume.h"

#include "song/Song.h"

namespace davuvi {

bool RunVolume(Song& song, const Selection& selection, const EditRange& range,
               const EventFilter& filter, const ValueOptions& options, EditListener* listener) {
  EditRun run(song, listener, "Changing volume...");
  run.touchTracks(selection);
  for (int slot = selection.firstTrack; slot <= selection.lastTrack; ++slot) {
    for (Event& event : song.track(slot).mutableEvents()) {
      const std::uint8_t type = event.type();
      // Only these two types carry the byte this edit sets, so any other Event is left untouched.
      if (type != EventType::NoteOn && type != EventType::WaveOn) continue;
      if (!IsCandidate(event, range, filter)) continue;
      event.data2 = NewValue(options, range, event);
      run.changed();
    }
  }
  return run.anythingChanged();
}

}  // namespace davuvi
