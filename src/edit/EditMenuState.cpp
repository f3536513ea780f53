/*
 * Turns playback state, undo availability and clipboard contents into the Edit menu's enabled
 * flags, its Undo caption and the toolbar picture. The second overload reads those facts from the
 * UndoStack and the MidiClipboard and hands them to the first.
 */
#include "edit/EditMenuState.h"

#include "edit/Clipboard.h"
#include "edit/UndoStack.h"

namespace davuvi {

EditMenuState ComputeEditMenuState(const EditMenuInput& input) {
  EditMenuState state;
  // Every command of the model is greyed while playing; Undo and Paste also need something to
  // work with.
  state.enabled.fill(!input.playing);
  state.enabled[static_cast<std::size_t>(MenuCommand::Undo)] =
      !input.playing && input.undoAvailable;
  state.enabled[static_cast<std::size_t>(MenuCommand::Paste)] =
      !input.playing && input.clipboardFilled;
  // With the label "Move" the caption becomes "&Undo Move\tCtrl+Z"; with no undo level the label
  // is left out.
  state.undoText = input.undoAvailable ? "&Undo " + std::string(input.undoLabel) + "\tCtrl+Z"
                                       : std::string("&Undo\tCtrl+Z");
  // Playing outranks undo and clipboard, so while playing only the recording flag picks the
  // picture.
  if (input.playing) {
    state.toolbar = input.recording ? ToolbarImage::Recording : ToolbarImage::Playing;
  } else if (input.undoAvailable) {
    state.toolbar =
        input.clipboardFilled ? ToolbarImage::IdleWithUndoAndClipboard : ToolbarImage::IdleWithUndo;
  } else {
    state.toolbar = input.clipboardFilled ? ToolbarImage::IdleWithClipboard : ToolbarImage::Idle;
  }
  return state;
}

EditMenuState ComputeEditMenuState(bool playing, bool recording, const UndoStack& undo,
                                   const MidiClipboard& clipboard) {
  return ComputeEditMenuState(
      {playing, recording, undo.topLabel(), !undo.empty(), clipboard.holdsEvents()});
}

}  // namespace davuvi
