#pragma once
// Volume: sets the velocity of NoteOn and the volume byte of WaveOn Events in the range.

#include <string_view>

#include "edit/EditRun.h"
#include "edit/UndoLabels.h"
#include "edit/ValueChange.h"

namespace davuvi {

inline constexpr std::string_view kVolumeCaption = "Volume (Databyte 2 of Note On events)";

// Gives true when at least one Event was set.
bool RunVolume(Song& song, const Selection& selection, const EditRange& range,
               const EventFilter& filter, const ValueOptions& options, EditListener* listener);

}  // namespace davuvi
