#pragma once
// The MIDI clipboard, and its Copy and Cut. The clipboard holds deep copies of Events, per source
// track, with ticks relative to the From of the copy, and the ticks per quarter of the Song they
// came from; it lives in memory only and survives New and Open.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "edit/EditRange.h"
#include "edit/EventFilter.h"
#include "edit/Selection.h"
#include "edit/UndoLabels.h"
#include "song/Song.h"

namespace davuvi {

class EditListener;

struct MidiClipboard {
  std::int32_t ticksPerQuarter = 120;  // of the Song at copy time
  int firstTrack = -1;                 // first source track; -1: the clipboard is empty
  int lastTrack = -1;
  // One slot per source track index, in tick order, ticks relative to From.
  std::array<EventArray, kTrackSlots> slots;

  bool empty() const { return firstTrack < 0; }
  // Paste is offered only when a slot from the first to the last source track holds an Event.
  bool holdsEvents() const;
  void clear();
};

// Copy (dialog "Copy midi events"): From and thru are the dialog's fields, checked by
// CheckEditRange; there is no check of its own and no TestMode.
inline constexpr std::string_view kCopyCaption = "Copy midi events";
inline constexpr std::string_view kCopyExplanation =
    "With this function you can copy MIDI events inside your selection into the clipboard for "
    "pasting it later with the 'Paste' function.";

// Cut (dialog "Cut"): the same fields, and TestMode.
inline constexpr std::string_view kCutCaption = "Cut";
inline constexpr std::string_view kCutExplanation =
    "With this function you can remove midi events.\nBy contrast to the DELETE (DEL-Key) "
    "function, the clipboard is filled with the removed midi events.";
inline constexpr std::string_view kCutProgress = "Cuting...";

// Fills the clipboard with the candidates of the selected tracks (inside the range and passing
// the filter). The Song is not changed and no undo level is taken. Returns how many Events were
// copied; the listener hears finished(copied > 0) for the sound effect.
std::size_t RunCopy(const Song& song, const Selection& selection, const EditRange& range,
                    const EventFilter& filter, MidiClipboard& clipboard, EditListener* listener);

// Copy of the candidates followed by their removal; later Events keep their ticks. A TestMode run
// passes no clipboard and only removes. Returns whether an Event was removed. The caller records
// kCutLabel first.
bool RunCut(Song& song, const Selection& selection, const EditRange& range,
            const EventFilter& filter, MidiClipboard* clipboard, EditListener* listener);

// Cut of every Event of the Selection's measures, the filter ignored (drag and drop).
bool RunCutSelection(Song& song, const Selection& selection, MidiClipboard& clipboard,
                     EditListener* listener);

}  // namespace davuvi
