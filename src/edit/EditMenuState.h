#pragma once
// The state of the Edit menu, the commands greyed while playing and the toolbar picture, as plain
// data worked out from playback, the undo stack and the clipboard (update_edit_menu). The desktop
// program applies it to its menus after every undo level, undo, Copy and clear and when playback
// starts or stops.

#include <array>
#include <string>
#include <string_view>

namespace davuvi {

class UndoStack;
struct MidiClipboard;

// The commands whose state the menu model decides.
enum class MenuCommand {
  Play,
  Loop,
  Rewind,
  Record,
  Undo,
  Paste,
  New,
  Open,
  Save,
  SaveAs,
  Delete,
  Insert,
  SetControllerEvents,
  Cut,
  DeleteDoubles,
  Copy,
  SelectAll,
  SelectToRightEnd,
  SelectToBottom,
  SelectNone,
  Volume,
  Quantize,
  Pitch,
  Move,
  ControllerValue,
  Notelength,
  Channel,
  SplitChannels,
  InsertTrack,
  DeleteTrack,
  Settings,
  Credits,
};
inline constexpr int kMenuCommandCount = static_cast<int>(MenuCommand::Credits) + 1;

// The six toolbar pictures.
enum class ToolbarImage {
  Recording,  // playing while recording
  Playing,
  Idle,
  IdleWithUndo,
  IdleWithClipboard,
  IdleWithUndoAndClipboard,
};

struct EditMenuInput {
  bool playing = false;
  bool recording = false;
  std::string_view undoLabel;  // the top label; empty when the stack is empty
  bool undoAvailable = false;
  bool clipboardFilled = false;  // the clipboard holds an Event to paste
};

struct EditMenuState {
  std::array<bool, kMenuCommandCount> enabled{};
  std::string undoText;  // "&Undo\tCtrl+Z", or "&Undo " + label + "\tCtrl+Z"
  ToolbarImage toolbar = ToolbarImage::Idle;

  bool isEnabled(MenuCommand command) const { return enabled[static_cast<std::size_t>(command)]; }
};

EditMenuState ComputeEditMenuState(const EditMenuInput& input);
EditMenuState ComputeEditMenuState(bool playing, bool recording, const UndoStack& undo,
                                   const MidiClipboard& clipboard);

}  // namespace davuvi
