#pragma once
// Split channels: the cursor track's Events are spread over new tracks below it, one for the
// channel-less Events, one per channel, and optionally one per drum or XG SFX instrument; the
// cursor track itself is removed, so the new tracks move up into its place.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Result.h"
#include "device/DeviceMode.h"
#include "edit/EditRun.h"
#include "edit/UndoLabels.h"

namespace davuvi {

inline constexpr std::string_view kSplitTrackEmpty =
    "Can't split channels, current track is empty !";
// Splitting would push a track that holds Events out of the last slot.
inline constexpr std::string_view kSplitNoRoom = "Can't split channels, not enough free tracks !";
inline constexpr std::string_view kNotDrumRelated = "Not drum instrum. related";
inline constexpr std::string_view kNotSfxRelated = "Not sfx instrum. related";

struct SplitOptions {
  bool drums = true;  // "Create own track for each drum instrument of a drum set (kit)"
  bool sfx = false;   // "XG : Create own track for each SFX instrument of a SFX kit"
};

// The dialog opens with the drum option on, and the SFX option on only for an XG Song.
SplitOptions SplitDefaults(const Song& song);

// Refuses while a Selection exists.
Status CheckSplitChannels(const MaybeSelection& selection);
// When the dialog opens: the cursor track must hold Events (kSplitTrackEmpty).
Status CheckSplitTrack(const Song& song, int cursorTrack);

// What a channel is at a moment of the Song.
enum class PartType : std::uint8_t { Normal, Drum, SfxKit };

// The part type of each Event's channel of a track, as the device holds it when the Event plays
// (after every Event before it in play order); Normal for channel-less Events. A run starts from
// the power-on state of the Song's mode; powerOnMode is the mode a GS exit or GM System Off
// returns to (the "poweronmode" setting).
std::vector<PartType> PartTypesOfTrack(const Song& song, int slot,
                                       DeviceMode powerOnMode = DeviceMode::GM);

// The name of a drum or SFX instrument by its key, for the new track of that instrument.
std::string PartInstrumentName(PartType part, int key);

// A split worked out before anything changes: which new track each Event of the cursor track goes
// to, and the names of the new tracks.
struct SplitPlan {
  int cursorTrack = 0;
  SplitOptions options;
  std::vector<PartType> parts;     // per Event of the cursor track
  std::vector<int> groupOf;        // per Event: its group, in the order the tracks are made
  std::vector<std::size_t> start;  // per group: where its Events begin in the sorted order
};

// The checks and the plan: the cursor track must hold Events (kSplitTrackEmpty), and the new
// tracks must fit without pushing a used track out of the last slot (kSplitNoRoom).
Result<SplitPlan> PlanSplitChannels(const Song& song, int cursorTrack, const SplitOptions& options,
                                    DeviceMode powerOnMode);

// Makes the planned tracks and removes the cursor track; the caller has taken the undo level
// (kSplitChannelsLabel). Channel-less Events (text, Sysex, channel prefixes) share the first new
// track.
bool RunSplitChannels(Song& song, const SplitPlan& plan, EditListener* listener);

}  // namespace davuvi
