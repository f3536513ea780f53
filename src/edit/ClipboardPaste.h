#pragma once
// Paste ("&Paste\tCtrl+V"): the clipboard's tracks go to consecutive target tracks from the
// first selected track (or the cursor track), starting at the first selected measure (or the
// cursor measure). With a Selection nothing lands below its last track or after its last measure;
// tracks beyond 255 are cut off. Ticks and lengths are scaled when the clipboard came from a Song
// with other ticks per quarter.

#include <cstddef>
#include <string_view>

#include "core/Result.h"
#include "edit/Selection.h"
#include "edit/UndoLabels.h"

namespace davuvi {

class EditListener;
class Song;
struct EditContext;
struct MidiClipboard;

inline constexpr std::string_view kPasteProgress = "Pasting...";

// Where a paste goes: the Selection, or without one the cursor cell.
struct PasteTarget {
  MaybeSelection selection;
  int cursorTrack = 0;
  Measure cursorMeasure = 0;
};

struct PasteResult {
  bool ran = false;  // false when the clipboard was empty
  std::size_t pasted = 0;
  // The cursor afterwards: on the Selection's first cell, or without a Selection the measure
  // after the latest pasted Event (below measure 600), which the track view scrolls to.
  int cursorTrack = 0;
  Measure cursorMeasure = 0;
};

// A paste that would put an Event past the largest Tick is refused (kBeyondSongEnd). Events the
// Selection leaves out do not count.
Status CheckPaste(const Song& song, const MidiClipboard& clipboard, const PasteTarget& target);

// The paste itself; the caller has made the check and records kPasteLabel first.
PasteResult RunPaste(Song& song, const MidiClipboard& clipboard, const PasteTarget& target,
                     EditListener* listener);

// The Paste command: nothing when the clipboard is empty, else the check, the undo level and the
// paste.
Result<PasteResult> PasteCommand(EditContext& context, const MidiClipboard& clipboard,
                                 const PasteTarget& target);

}  // namespace davuvi
