#pragma once
// Dragging a Selection in the track view and dropping it on another cell: a Cut of every Event
// of the Selection (the filter ignored) under its own undo level, then a paste at the drop cell
// under the level "Drop". When nothing was cut, the Cut level is taken back at once, silently; so
// is it when the paste would put an Event past the largest Tick, and the drop is refused.

#include "edit/ClipboardPaste.h"
#include "edit/Selection.h"

namespace davuvi {

class EditListener;
class Song;
class UndoStack;
struct MidiClipboard;

struct DropResult {
  bool dropped = false;  // false when the Selection held no Event
  PasteResult paste;     // the paste at the drop cell, with the cursor after it
};

Result<DropResult> DragAndDrop(Song& song, UndoStack& undo, MidiClipboard& clipboard,
                               const Selection& dragged, int dropTrack, Measure dropMeasure,
                               EditListener* listener);

}  // namespace davuvi
