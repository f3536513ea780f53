#pragma once
// Set controller events: spreads a number of controller, NRPN or drum NRPN Events with the middle
// value evenly over the range of the first selected track.

#include <optional>
#include <string>
#include <string_view>

#include "edit/ControllerTarget.h"
#include "edit/EditRun.h"
#include "edit/UndoLabels.h"

namespace davuvi {

inline constexpr std::string_view kSetEventsNeedsOneTrack =
    "By contrast to some other edit functions\n'set controller events' can only be applied to a "
    "selection inside a single track.\nPlease make a selection which does not reach across many "
    "tracks.";
inline constexpr std::string_view kEventCountOutOfRange =
    "Number of events out of range (1/100000)";
inline constexpr int kMaxSetEvents = 100000;

// The dialog's fields; they are remembered between openings.
struct SetEventsOptions {
  int count = 4;            // "Number of events"
  int channel = 0;          // "Midi channel", 0..15 (shown 1..16)
  ControllerTarget target;  // "Event type", the index combo box and "further spec" (drum key)
};

// The menu command's check: the Selection must lie inside one track.
Status CheckSetEventsSelection(const Selection& selection);

// After the From and thru checks: the number of events, the channel, the index and drum key.
FieldCheck CheckSetEvents(const SetEventsOptions& options);

// The new Events all carry the value 64. Gives true when Events were inserted.
bool RunSetControllerEvents(Song& song, const Selection& selection, const EditRange& range,
                            const SetEventsOptions& options, EditListener* listener);

}  // namespace davuvi
