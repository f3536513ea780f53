#pragma once
// Insert Track and Delete Track at the cursor track. The Song keeps its 256 slots: inserting
// drops the last slot's contents, deleting leaves a new empty track in the last slot.

#include <optional>
#include <string>
#include <string_view>

#include "core/Result.h"
#include "edit/EditRun.h"
#include "edit/UndoLabels.h"

namespace davuvi {

// The single-track message of a command ("insert track", "delete track", "split channels").
std::string SingleTrackMessage(std::string_view command);

// Refuses while a Selection exists.
Status CheckInsertTrack(const MaybeSelection& selection);
Status CheckDeleteTrack(const MaybeSelection& selection);

// The model steps: slot..254 move one down and slot becomes a new empty track; or slot is freed,
// slot+1..255 move one up and slot 255 becomes a new empty track.
void InsertEmptyTrack(Song& song, int slot);
void RemoveTrack(Song& song, int slot);

// The commands: the step, then the editors of the moved tracks reload and the run ends as every
// edit run ends. They always change the Song.
void RunInsertTrack(Song& song, int cursorTrack, EditListener* listener);
void RunDeleteTrack(Song& song, int cursorTrack, EditListener* listener);

}  // namespace davuvi
