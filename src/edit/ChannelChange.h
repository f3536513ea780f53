#pragma once
// Channel change: moves the channel Events of one MIDI channel to another within the range.

#include <optional>
#include <string_view>

#include "edit/EditRun.h"
#include "edit/UndoLabels.h"

namespace davuvi {

inline constexpr std::string_view kUnknownChannel = "Unknown channel !?!";

struct ChannelChangeOptions {
  int source = 0;       // "Source channel", 0..15 (shown 1..16)
  int destination = 0;  // "Destination\nchannel", 0..15
  friend bool operator==(const ChannelChangeOptions&, const ChannelChangeOptions&) = default;
};

// The channels the dialog opens with: from the least used channel of the selected tracks to the
// most used one, or, when they use only one, to the lowest channel the whole Song leaves unused.
ChannelChangeOptions ChannelChangeDefaults(const Song& song, const Selection& selection);

// After the From and thru checks: both channels must be real channels.
FieldCheck CheckChannelChange(const ChannelChangeOptions& options);

// Gives true when at least one Event changed; the channel labels of the selected tracks are then
// recomputed.
bool RunChannelChange(Song& song, const Selection& selection, const EditRange& range,
                      const EventFilter& filter, const ChannelChangeOptions& options,
                      EditListener* listener);

}  // namespace davuvi
