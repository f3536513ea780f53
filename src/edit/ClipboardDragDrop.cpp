#include "edit/ClipboardDragDrop.h"

#include "edit/Clipboard.h"
#include "edit/EditRun.h"
#include "edit/UndoStack.h"

namespace davuvi {

Result<DropResult> DragAndDrop(Song& song, UndoStack& undo, MidiClipboard& clipboard,
                               const Selection& dragged, int dropTrack, Measure dropMeasure,
                               EditListener* listener) {
  DropResult result;
  // The Cut level comes first; the Song counts as changed only once the drop is made.
  undo.record_undo(kCutLabel);
  RunCutSelection(song, dragged, clipboard, listener);
  // The cut always names its source tracks; whether it took anything is what counts here.
  if (!clipboard.holdsEvents()) {
    (void)undo.undo(UndoKind::Internal);
    return result;
  }
  const PasteTarget target{std::nullopt, dropTrack, dropMeasure};
  if (Status check = CheckPaste(song, clipboard, target); !check) {
    (void)undo.undo(UndoKind::Internal);
    return Failure(check.error());
  }
  result.dropped = true;
  EditContext context{song, &undo, listener};
  PerformEdit(context, kDropLabel, [&] {
    result.paste = RunPaste(song, clipboard, target, listener);
    return result.paste.pasted > 0;
  });
  return result;
}

}  // namespace davuvi
