/*
 * Owns the session's undo stack and MIDI clipboard, and wraps Copy and Cut so that each call ends
 * with the changed callback.
 */
#include "app/shell/EditSession.h"

#include "edit/Clipboard.h"
#include "edit/EditRun.h"

namespace davuvi::app {

EditSession::EditSession(Song& song, const Settings& settings, const std::filesystem::path& folder)
    : song_(song),
      undo_(song, settings, this, folder),
      clipboard_(std::make_unique<MidiClipboard>()) {}

EditSession::~EditSession() = default;

bool EditSession::clipboardHoldsEvents() const {
  return clipboard_->holdsEvents();
}

std::size_t EditSession::copy(const Selection& selection, const EditRange& range,
                              const Settings::Eventfilter& filter, EditListener* listener) {
  const std::size_t copied = RunCopy(song_, selection, range, filter, *clipboard_, listener);
  // Copy leaves the song as it is but fills the clipboard, which decides whether Paste is offered,
  // so listeners are told as well.
  if (changed) changed();
  return copied;
}

bool EditSession::cut(const Selection& selection, const EditRange& range,
                      const Settings::Eventfilter& filter, EditListener* listener) {
  EditContext context{song_, &undo_, listener};
  // PerformEdit runs the cut under an undo level named kCutLabel. The lambda's result, whether any
  // event was removed, is what this method returns.
  const bool removed = PerformEdit(context, kCutLabel, [&] {
    return RunCut(song_, selection, range, filter, clipboard_.get(), listener);
  });
  if (changed) changed();
  return removed;
}

void EditSession::undoStateChanged() {
  // Called as the undo stack's listener. changed may be unset, as after the main window clears it,
  // hence the check.
  if (changed) changed();
}

}  // namespace davuvi::app
