#pragma once
// The program's undo stack and MIDI clipboard: one of each for the whole session, shared by the
// main window's Edit menu and the track view's drag and drop. Free of Qt, so the clipboard's type
// stays out of the windows' headers.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>

#include "core/Settings.h"
#include "edit/EditRange.h"
#include "edit/Selection.h"
#include "edit/UndoStack.h"

namespace davuvi {
class EditListener;
class Song;
struct MidiClipboard;
}  // namespace davuvi

namespace davuvi::app {

class EditSession final : public UndoListener {
 public:
  // The undo files go into a folder of their own inside folder.
  EditSession(Song& song, const Settings& settings, const std::filesystem::path& folder);
  ~EditSession() override;
  EditSession(const EditSession&) = delete;
  EditSession& operator=(const EditSession&) = delete;

  UndoStack& undo() { return undo_; }
  const UndoStack& undo() const { return undo_; }
  MidiClipboard& clipboard() { return *clipboard_; }
  const MidiClipboard& clipboard() const { return *clipboard_; }
  // Paste has something to put in.
  bool clipboardHoldsEvents() const;

  // Heard after every undo level, undo and clear: the Edit menu is brought up to date.
  std::function<void()> changed;

  // Copy of the candidates into the clipboard; the Song stays as it is. How many were copied.
  std::size_t copy(const Selection& selection, const EditRange& range,
                   const Settings::Eventfilter& filter, EditListener* listener);
  // Cut under its undo level; whether an Event was removed.
  bool cut(const Selection& selection, const EditRange& range, const Settings::Eventfilter& filter,
           EditListener* listener);

 private:
  void undoStateChanged() override;

  Song& song_;
  UndoStack undo_;
  std::unique_ptr<MidiClipboard> clipboard_;
};

}  // namespace davuvi::app
