#pragma once
// Running an edit function: the progress text in the status line, the editors of the tracks it
// touches reloaded, the candidates (inside the range and passing the filter), and afterwards the
// song's character found again, "Ready." and the sound of a run that changed something or not.

#include <cstdint>
#include <string_view>

#include "device/DeviceMode.h"
#include "edit/EditRange.h"
#include "edit/EventFilter.h"
#include "edit/Selection.h"
#include "edit/UndoLabels.h"
#include "edit/UndoRecorder.h"
#include "song/Event.h"

namespace davuvi {

class Song;
class Track;

// What a run tells the program; every method has an empty default.
class EditListener {
 public:
  virtual ~EditListener() = default;
  virtual void status(std::string_view text) { (void)text; }
  // An editor window showing the track must reload it.
  virtual void trackEdited(int track) { (void)track; }
  // After the run: the song's mode again, and whether anything changed (the sound effect).
  virtual void songCharacter(DeviceMode mode) { (void)mode; }
  virtual void finished(bool changed) { (void)changed; }
};

// What an edit works with: the Song, its undo stack (davuvi-cli keeps none) and who hears of the
// run. The desktop program holds one; each command-line run and each test makes its own.
struct EditContext {
  Song& song;
  UndoRecorder* undo = nullptr;
  EditListener* listener = nullptr;
};

// Sets the Song's modified flag, which the title and the save question read.
void MarkSongModified(Song& song);

// Runs a checked edit the one way every caller runs it: the undo level is taken, the change made,
// and the Song marked as modified. change() returns whether anything changed, and so does this.
template <class Change>
bool PerformEdit(EditContext& context, const UndoLabel& label, Change&& change) {
  if (context.undo) context.undo->record_undo(label);
  const bool changed = change();
  MarkSongModified(context.song);
  return changed;
}

inline bool IsCandidate(const Event& event, const EditRange& range, const EventFilter& filter) {
  return range.contains(event.tick) && PassesFilter(event, filter);
}

// Holds the status text for the time of the run and ends it as every run ends.
class EditRun {
 public:
  EditRun(Song& song, EditListener* listener, std::string_view progressText);
  ~EditRun();
  EditRun(const EditRun&) = delete;
  EditRun& operator=(const EditRun&) = delete;

  // Marks the selected tracks for their editors.
  void touchTracks(const Selection& selection);
  void changed(bool anything = true) { changed_ = changed_ || anything; }
  bool anythingChanged() const { return changed_; }

 private:
  Song& song_;
  EditListener* listener_;
  bool changed_ = false;
};

// Each track's channel label: the channel of its NoteOns when they all use one, else "--".
void RecomputeChannelLabels(Song& song, int firstTrack = 0, int lastTrack = 255);

}  // namespace davuvi
