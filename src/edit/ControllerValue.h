#pragma once
// Controller value: sets the value of the controller, NRPN or drum NRPN Events of one controller
// or parameter in the range.

#include <string_view>

#include "edit/ControllerTarget.h"
#include "edit/EditRun.h"
#include "edit/ValueChange.h"

namespace davuvi {

inline constexpr std::string_view kControllerValueLabel = "Controller value";
inline constexpr std::string_view kControllerValueCaption =
    "Controller value (Databyte 2 of controllers)";

struct ControllerValueOptions {
  ValueOptions value;       // the fields the Volume mode has too
  ControllerTarget target;  // "Event type", its index combo box and the drum key
};

// Gives true when at least one Event was set.
bool RunControllerValue(Song& song, const Selection& selection, const EditRange& range,
                        const EventFilter& filter, const ControllerValueOptions& options,
                        EditListener* listener);

}  // namespace davuvi
