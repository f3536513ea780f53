#pragma once
// Split channels: the cursor track's Events are spread over new tracks below it, one for the
// channel-less Events, one per channel, and optionally one per drum or XG SFX instrument; the
// cursor track itself is removed, so the new tracks move up into its place.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/DeviceMode.h"
#include "edit/EditRun.h"

namespace davuvi {

inline constexpr std::string_view kSplitChannelsLabel = "Split Channels";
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
std::optional<std::string> CheckSplitChannels(const MaybeSelection& selection);
// When the dialog opens: the cursor track must hold Events (kSplitTrackEmpty).
std::optional<std::string> CheckSplitTrack(const Song& song, int cursorTrack);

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

struct SplitResult {
  bool changed = false;
  std::optional<std::string> error;  // kSplitTrackEmpty or kSplitNoRoom; nothing changed
};

SplitResult RunSplitChannels(Song& song, int cursorTrack, const SplitOptions& options,
                             DeviceMode powerOnMode, EditListener* listener);

}  // namespace davuvi
