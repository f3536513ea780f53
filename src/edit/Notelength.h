#pragma once
// Notelength: one length for the candidate NoteOn and WaveOn Events, or WaveEnd for the WaveOns
// (the wave plays to its end).

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "edit/EditRange.h"
#include "edit/EditRun.h"
#include "edit/EventFilter.h"
#include "edit/Quantize.h"
#include "edit/Selection.h"
#include "edit/UndoLabels.h"

namespace davuvi {

class Song;

inline constexpr std::string_view kNotelengthProgress = "Changing notelength...";
// The filter dialog's rows for Notelength: NoteOn and WaveOn.
inline constexpr std::string_view kNotelengthFilterContext = "volume";

// The WaveOn length that plays the wave to its end, and the entry that chooses it.
inline constexpr std::uint32_t kWaveEndLength = 0xFFFFFFFF;
inline constexpr std::string_view kWaveEndEntry = "WaveEnd";

// The combo box's list: the six grid entries, then "WaveEnd".
std::array<std::string, kGridEntries + 1> NotelengthEntries(std::int32_t ticksPerQuarter);

struct NotelengthOptions {
  std::string length;  // the combo box's text: ticks (leading digits) or exactly "WaveEnd"
};

// The dialog on first use: a sixteenth.
NotelengthOptions DefaultNotelengthOptions(std::int32_t ticksPerQuarter);

// OK's checks in the dialog's order: a running test, a length below 0, then From and thru.
RangeCheck CheckNotelength(const Song& song, const NotelengthOptions& options,
                           std::string_view fromText, std::string_view thruText,
                           bool testRunning = false);

// Sets the length of every candidate NoteOn and WaveOn; in WaveEnd mode only WaveOns change and
// get kWaveEndLength. The caller has taken the undo level (kNotelengthLabel). Returns whether an
// Event was set, even to the length it had.
bool RunNotelength(Song& song, const Selection& selection, const EditRange& range,
                   const EventFilter& filter, const NotelengthOptions& options,
                   EditListener* listener = nullptr);

}  // namespace davuvi
