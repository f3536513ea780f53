#pragma once
// Move: the candidate Events of the selected tracks, of every type, some ticks to the left or
// right.

#include <cstdint>
#include <optional>
#include <string_view>

#include "edit/EditRange.h"
#include "edit/EditRun.h"
#include "edit/EventFilter.h"
#include "edit/Selection.h"
#include "edit/UndoLabels.h"

namespace davuvi {

class Song;

inline constexpr std::string_view kMoveProgress = "Moving...";

struct MoveOptions {
  int ticks = -3;  // "ticks": negative to the left, positive to the right (any integer typed)
};

// The spin control's range around the Song's ticks per quarter note.
inline int MoveSpinLimit(std::int32_t ticksPerQuarter) {
  return 4 * ticksPerQuarter;
}

struct MovePlan {
  EditRange range;
  bool changesNothing = false;  // 0 ticks: the dialog closes without a change or undo level
};
using MoveCheck = Result<MovePlan, FieldError>;

// OK's checks in the dialog's order: a running test, 0 ticks (nothing to do), From and thru, and
// last that no candidate of the selected tracks would move past the largest Tick
// (kBeyondSongEnd).
MoveCheck CheckMove(const Song& song, const Selection& selection, const EventFilter& filter,
                    const MoveOptions& options, std::string_view fromText,
                    std::string_view thruText, bool testRunning = false);

// Moves every candidate once by options.ticks; a target before the start becomes tick 0. A moved
// Event goes behind the Events already at its new tick; nothing is held to the range. The caller
// has made the checks and taken the undo level (kMoveLabel). Returns whether an Event moved.
bool RunMove(Song& song, const Selection& selection, const EditRange& range,
             const EventFilter& filter, const MoveOptions& options,
             EditListener* listener = nullptr);

}  // namespace davuvi
