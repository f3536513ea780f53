#pragma once
// Every command of the main window's menus: its menu, text, accelerator and the hint the status
// line shows while it is highlighted. Commands whose windows are not part of this program yet
// are listed as well and shown greyed.

#include <span>

namespace davuvi::app {

enum class Command {
  New,
  Open,
  Save,
  SaveAs,
  Exit,
  Undo,
  Cut,
  Copy,
  Paste,
  Delete,
  Insert,
  SelectAll,
  SelectToRightEnd,
  SelectToBottom,
  SelectNone,
  Volume,
  ControllerValue,
  Quantize,
  Pitch,
  Move,
  Notelength,
  Channel,
  SetControllerEvents,
  DeleteDoubles,
  SplitChannels,
  InsertTrack,
  DeleteTrack,
  Play,
  Stop,
  Loop,
  Record,
  Rewind,
  EventEditor,
  PianoRoll,
  TempoEditor,
  MeterEditor,
  KeyEditor,
  SongText,
  WaveEditor,
  Mixer,
  VirtualSampler,
  InstrumentGroupEditor,
  OutputMonitor,
  TimeWindow,
  Keyboard,
  TrackInfo,
  ModeReset,
  EmergencyStopper,
  Settings,
  Toolbar,
  StatusBar,
  Help,
  About,
};

enum class Menu { File, Edit, Play, Editors, Tools, View, Help };

struct CommandInfo {
  Command command;
  Menu menu;
  const char* text;      // with its mnemonic
  const char* shortcut;  // in QKeySequence's portable form; empty for none
  const char* hint;      // the status line's text
  bool later = false;    // its window comes with a later version: shown greyed
  bool separatorBefore = false;
};

std::span<const CommandInfo> AllCommands();
const CommandInfo& InfoOf(Command command);
const char* MenuTitle(Menu menu);

}  // namespace davuvi::app
