#pragma once
// Pitch: the keys of the candidate NoteOn and PoliPress Events, all shifted by some semitones or
// one key changed into another.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "edit/EditRange.h"
#include "edit/EditRun.h"
#include "edit/EventFilter.h"
#include "edit/Selection.h"
#include "edit/UndoLabels.h"

namespace davuvi {

class Song;

inline constexpr std::string_view kPitchProgress = "Changing pitch...";
// The filter dialog's rows for Pitch: NoteOn and Poly Pressure.
inline constexpr std::string_view kPitchFilterContext = "pitch";

// A key's name: letter, accidental, octave from 0 ("C0", "C#0" or "Db0", ... "G10").
std::string NoteName(int key, bool flats);
// The 128 names the note combo boxes list, spelled with flats when the key in force at the
// Selection's first NoteOn or PoliPress is minor, else with sharps (also without such an Event).
std::vector<std::string> PitchNoteNames(const Song& song, const Selection& selection);

struct PitchOptions {
  int semitones = -12;            // "semitones (-127 to 127)"
  bool single = false;            // radio buttons "All" (false) and "Single" (true)
  std::string sourceNote = "E5";  // "Change pitch of note": a name of PitchNoteNames (key 64)
  std::string targetNote = "E5";  // "to"
};

struct PitchPlan {
  EditRange range;
  // All with 0 semitones, or Single from a note to itself: the dialog closes without a change
  // or undo level.
  bool changesNothing = false;
};
using PitchCheck = Result<PitchPlan, FieldError>;

// OK's checks in the dialog's order: a running test, the two note names (each must be an entry
// of the list, exactly), From and thru, then whether there is anything to do.
PitchCheck CheckPitch(const Song& song, const Selection& selection, const PitchOptions& options,
                      std::string_view fromText, std::string_view thruText,
                      bool testRunning = false);

// Changes the key of every candidate NoteOn and PoliPress: All adds the semitones, Single turns
// the source note into the target; the new key stays within 0..127. The caller has taken the undo
// level (kPitchLabel). Returns whether an Event was set.
bool RunPitch(Song& song, const Selection& selection, const EditRange& range,
              const EventFilter& filter, const PitchOptions& options,
              EditListener* listener = nullptr);

}  // namespace davuvi
