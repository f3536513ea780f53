#pragma once
// Controller value: sets the value of the controller, NRPN or drum NRPN Events of one controller
// or parameter in the range.

#include <string_view>

#include "edit/ControllerTarget.h"
#include "edit/EditRun.h"
#include "edit/UndoLabels.h"
#include "edit/ValueChange.h"

namespace davuvi {

inline constexpr std::string_view kControllerValueCaption =
    "Controller value (Databyte 2 of controllers)";

struct ControllerValueOptions {
  ValueOptions value;       // the fields the Volume mode has too
  ControllerTarget target;  // "Event type", its index combo box and the drum key
};

// OK's checks: those of the value dialog (a running test, the fixed value, From and thru), then
// the event type's index and drum key.
RangeCheck CheckControllerValue(const Song& song, std::string_view fromText,
                                std::string_view thruText, bool testRunning,
                                const ControllerValueOptions& options);

// Gives true when at least one Event was set.
bool RunControllerValue(Song& song, const Selection& selection, const EditRange& range,
                        const EventFilter& filter, const ControllerValueOptions& options,
                        EditListener* listener);

}  // namespace davuvi
