/*
 * Holds the single table of menu commands and answers lookups into it. The main window walks the
 * table in order to fill its menus, so an entry's position in the table is its position in its
 * menu. Entries of different menus may interleave, because each one is appended to its own menu.
 * AllCommands hands out the whole table. InfoOf finds one command's entry by searching for it, not
 * by its enum value. MenuTitle gives each menu's heading with its mnemonic.
 */
#include "app/shell/Commands.h"

#include <array>
#include <cassert>

namespace davuvi::app {
namespace {

using C = Command;
using M = Menu;

// The two trailing booleans are later and separatorBefore, in that order. Volume's true, true
// means the item is greyed and has a separator above it; Exit's false, true only adds the
// separator. The array's order need not follow the enum: TimeWindow comes before OutputMonitor
// here, the reverse of the enum, because lookups search by value. InfoOf returns the first match,
// so a duplicate entry would show in its menu but never be found.
constexpr std::array kCommands = {
    CommandInfo{C::New, M::File, "&New", "Ctrl+N", "Create a new song"},
    CommandInfo{C::Open, M::File, "&Open...", "Ctrl+O", "Open an existing MIDI or karaoke file"},
    CommandInfo{C::Save, M::File, "&Save", "Ctrl+S", "Save the song"},
    CommandInfo{C::SaveAs, M::File, "Save &As...", "", "Save the song with a new name"},
    CommandInfo{C::Exit, M::File, "E&xit", "Alt+F4", "Quit MIDI Davuvi; asks to save the song",
                false, true},

    CommandInfo{C::Undo, M::Edit, "&Undo", "Ctrl+Z", "Undo the last change"},
    CommandInfo{C::Cut, M::Edit, "Cu&t", "Ctrl+X",
                "Remove midi events and put them into the clipboard", false, true},
    CommandInfo{C::Copy, M::Edit, "&Copy", "Ctrl+C", "Copy midi events into the clipboard"},
    CommandInfo{C::Paste, M::Edit, "&Paste", "Ctrl+V",
                "Insert the clipboard's midi events at the cursor"},
    CommandInfo{C::Delete, M::Edit, "&Delete", "Del", "Delete and move up midi events."},
    CommandInfo{C::Insert, M::Edit, "&Insert", "Ins", "Insert free space."},
    CommandInfo{C::SelectAll, M::Edit, "Select A&ll", "Ctrl+A",
                "Select every track and measure that holds events", false, true},
    CommandInfo{C::SelectToRightEnd, M::Edit, "&Select to right end", "Ctrl+R",
                "Extend the selection to the last event of its tracks"},
    CommandInfo{C::SelectToBottom, M::Edit, "Select to &bottom", "Ctrl+B",
                "Extend the selection down to the last track with events"},
    CommandInfo{C::SelectNone, M::Edit, "Select &None", "Esc", "Release the selection"},
    CommandInfo{C::Volume, M::Edit, "V&olume (Databyte 2 of Note On events)", "Ctrl+L",
                "Change the velocities of note ons", true, true},
    CommandInfo{C::ControllerValue, M::Edit, "Controller &value (Databyte 2 of controllers)",
                "Ctrl+U", "Change controller values", true},
    CommandInfo{C::Quantize, M::Edit, "&Quantize", "Ctrl+Q",
                "Move positions and lengths onto a grid", true},
    CommandInfo{C::Pitch, M::Edit, "Pi&tch", "Ctrl+P", "Transpose notes", true},
    CommandInfo{C::Move, M::Edit, "&Move", "Ctrl+M", "Move midi events in time", true},
    CommandInfo{C::Notelength, M::Edit, "Notelen&gth", "Ctrl+E", "Change the length of notes",
                true},
    CommandInfo{C::Channel, M::Edit, "C&hannel", "Ctrl+G", "Change midi channel of channel events.",
                true},
    CommandInfo{C::SetControllerEvents, M::Edit, "Set controller events", "Ctrl+J",
                "Spread controller events over a range", true},
    CommandInfo{C::DeleteDoubles, M::Edit, "Delete doubles", "Ctrl+D",
                "Delete double controllers and note ons."},
    CommandInfo{C::SplitChannels, M::Edit, "Split ch&annels", "",
                "Split channels into single tracks."},
    CommandInfo{C::InsertTrack, M::Edit, "Ins&ert Track", "Ctrl+T",
                "Move tracks including cursor track downward and empty cursor track.", false, true},
    CommandInfo{C::DeleteTrack, M::Edit, "Delete T&rack", "Ctrl+Y", "Delete current track."},

    CommandInfo{C::Play, M::Play, "&Play", "F5", "Play the song from the cursor measure"},
    CommandInfo{C::Stop, M::Play, "&Stop", "F8",
                "Stop playing; pressed again, silences the MIDI device"},
    CommandInfo{C::Loop, M::Play, "&Loop", "F6", "Play the selected measures again and again"},
    CommandInfo{C::Record, M::Play, "&Record", "F7",
                "Record from the MIDI input device into the cursor track"},
    CommandInfo{C::Rewind, M::Play, "Re&wind", "Ctrl+Home", "Go back to the start of the song",
                false, true},

    CommandInfo{C::EventEditor, M::Editors, "MIDI &event editor", "",
                "Edit every event of the cursor track", true},
    CommandInfo{C::PianoRoll, M::Editors, "&Piano roll", "", "Draw the notes of the cursor track",
                true},
    CommandInfo{C::TempoEditor, M::Editors, "&Tempo changes", "", "Edit the tempo map", true, true},
    CommandInfo{C::MeterEditor, M::Editors, "&Meter changes", "", "Edit the meter map", true},
    CommandInfo{C::KeyEditor, M::Editors, "&Key changes", "", "Edit the key map", true},
    CommandInfo{C::SongText, M::Editors, "&Song text (karaoke)", "",
                "Show the song text while the song plays", true, true},
    CommandInfo{C::WaveEditor, M::Editors, "&Wave editor", "", "Edit .wav files", false, true},

    CommandInfo{C::Mixer, M::Tools, "MIDI &mixer", "", "Faders and knobs of the 16 MIDI channels",
                true},
    CommandInfo{C::VirtualSampler, M::Tools, "&Virtual Sampler", "",
                "Channels, instrument group and level meters of the Virtual Sampler", true},
    CommandInfo{C::InstrumentGroupEditor, M::Tools, "&Instrument group editor", "",
                "Edit which sample plays which instrument", true},
    CommandInfo{C::TimeWindow, M::Tools, "&Time window", "", "The song position, large", true,
                true},
    CommandInfo{C::Keyboard, M::Tools, "Virtual &keyboard", "", "Play notes with the mouse", true},
    CommandInfo{C::TrackInfo, M::Tools, "Track i&nformation", "", "What the cursor track holds",
                true},
    CommandInfo{C::OutputMonitor, M::Tools, "MIDI &output monitor", "Ctrl+Shift+M",
                "Show every message sent to the MIDI device", false, true},
    CommandInfo{C::ModeReset, M::Tools, "MIDI mode &reset...", "",
                "Send a GM, GS or XG mode reset to the MIDI device"},
    CommandInfo{C::EmergencyStopper, M::Tools, "&Emergency sound stopper", "",
                "Stops and restarts Primary Soundbuffer and MIDI output device."},
    CommandInfo{C::Settings, M::Tools, "&Settings...", "Ctrl+,",
                "Change MIDI Davuvi's settings and devices", false, true},

    CommandInfo{C::Toolbar, M::View, "&Toolbar", "", "Show or hide the toolbar"},
    CommandInfo{C::StatusBar, M::View, "&Status Bar", "", "Show or hide the status bar"},

    CommandInfo{C::Help, M::Help, "&Help Topics", "F1", "Open MIDI Davuvi's manual"},
    CommandInfo{C::About, M::Help, "&About MIDI Davuvi...", "", "Program information and version",
                false, true},
};

}  // namespace

// A view over the static array, valid for the whole run of the program, with the entries in menu
// order.
std::span<const CommandInfo> AllCommands() {
  return kCommands;
}

const CommandInfo& InfoOf(Command command) {
  // A linear search with at most one comparison per table entry. A command missing from the table
  // trips the assert when asserts are compiled in.
  for (const CommandInfo& info : kCommands)
    if (info.command == command) return info;
  assert(false);
  // With asserts compiled out, a missing command gets the first entry, New's, so callers still
  // receive a reference to a real entry.
  return kCommands.front();
}

const char* MenuTitle(Menu menu) {
  // The switch names every Menu value, so a menu added without a title can be caught by the
  // compiler's switch warnings. The ampersand marks the mnemonic letter, for example D in Editors.
  switch (menu) {
    case Menu::File:
      return "&File";
    case Menu::Edit:
      return "&Edit";
    case Menu::Play:
      return "&Play";
    case Menu::Editors:
      return "E&ditors";
    case Menu::Tools:
      return "&Tools";
    case Menu::View:
      return "&View";
    case Menu::Help:
      return "&Help";
  }
  // Reached only for a value outside the enum. The empty text means callers never get a null
  // pointer.
  return "";
}

}  // namespace davuvi::app
