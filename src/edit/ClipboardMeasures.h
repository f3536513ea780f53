#pragma once
// Delete ("&Delete\tDEL") and Insert ("&Insert\tINS") of whole measures on the selected tracks, or
// without a Selection on the cursor cell. No dialog, no filter, no clipboard. Delete removes the
// measures' Events and moves the later ones earlier by the span; Insert moves every Event from the
// first measure on later by the span. A run of either makes one undo level.

#include <string_view>

#include "core/Result.h"
#include "edit/EditRange.h"
#include "edit/Selection.h"

namespace davuvi {

class EditListener;
class Song;
struct EditContext;

inline constexpr std::string_view kDeleteMenuText = "&Delete\tDEL";
inline constexpr std::string_view kDeleteExplanation = "Delete and move up midi events.";
inline constexpr std::string_view kInsertMenuText = "&Insert\tINS";
inline constexpr std::string_view kInsertExplanation = "Insert free space.";

// The tracks and measures Delete and Insert work on.
Selection MeasureCommandRange(const MaybeSelection& selection, int cursorTrack,
                              Measure cursorMeasure);

// Insert moves no Event past the largest Tick: otherwise it is refused with kBeyondSongEnd.
Status CheckInsertMeasures(const Song& song, const Selection& range);

// Each returns whether an Event was removed or moved; the caller records kDeleteLabel or
// kInsertLabel first (and for Insert has made its check). After Delete the Selection is released;
// after Insert it stays.
bool RunDeleteMeasures(Song& song, const Selection& range, EditListener* listener);
bool RunInsertMeasures(Song& song, const Selection& range, EditListener* listener);

// The commands: the check, the undo level, the change. DeleteCommand releases the Selection.
// Each gives whether an Event changed, or the message of a refused Insert.
bool DeleteCommand(EditContext& context, MaybeSelection& selection, int cursorTrack,
                   Measure cursorMeasure);
Result<bool> InsertCommand(EditContext& context, const MaybeSelection& selection, int cursorTrack,
                           Measure cursorMeasure);

}  // namespace davuvi
