#include "edit/ClipboardDragDrop.h"

#include "edit/Clipboard.h"
#include "edit/UndoStack.h"

namespace davuvi {

DropResult DragAndDrop(Song& song, UndoStack& undo, MidiClipboard& clipboard,
                       const Selection& dragged, int dropTrack, int dropMeasure,
                       EditListener* listener) {
  DropResult result;
  undo.record_undo(kCutLabel);
  RunCutSelection(song, dragged, clipboard, listener);
  // The cut always names its source tracks; whether it took anything is what counts here.
  if (!clipboard.holdsEvents()) {
    undo.undo(UndoKind::Internal);
    return result;
  }
  undo.record_undo(kDropLabel);
  result.dropped = true;
  result.paste =
      RunPaste(song, clipboard, PasteTarget{std::nullopt, dropTrack, dropMeasure}, listener);
  return result;
}

}  // namespace davuvi
