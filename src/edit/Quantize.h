#pragma once
// Quantize: positions of Events in the range onto an even grid of ticks, and lengths of NoteOn and
// WaveOn Events to multiples of a second grid, to tidy a recording played by hand.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "edit/EditRange.h"
#include "edit/EditRun.h"
#include "edit/EventFilter.h"
#include "edit/Selection.h"
#include "edit/UndoLabels.h"

namespace davuvi {

class Song;

inline constexpr std::string_view kQuantizeProgress = "Quantize...";

// The six entries of a grid combo box (also offered by Notelength): the grid in ticks, worked
// out from the ticks per quarter note, followed by its name: "15 Thirty-second" ... "480 Whole".
inline constexpr int kGridEntries = 6;
std::array<std::string, kGridEntries> GridEntries(std::int32_t ticksPerQuarter);

// The number a typed field means: the integer value of its leading digits after blanks and an
// optional sign, 0 when there are none; values beyond the int range stop at its ends.
int LeadingInteger(std::string_view text);

struct QuantizeOptions {
  bool positions = true;         // "Quantize POSITIONS of events"
  bool lengths = true;           // "Quantize LENGTH of NoteOn/WaveOn events"
  bool onlyNotesAndText = true;  // "Only affect NoteOn, WaveOn\nand text -events"
  std::string positionGrid;      // the position grid combo box: ticks, then any text
  std::string lengthGrid;        // the length grid combo box
};

// The dialog on first use: all three boxes on, a sixteenth as position grid and a thirty-second
// as length grid.
QuantizeOptions DefaultQuantizeOptions(std::int32_t ticksPerQuarter);

// OK's checks in the dialog's order: a running test, the position grid, the length grid (both
// even when their box is off), then From and thru. Gives the range or the first message.
RangeCheck CheckQuantize(const Song& song, const QuantizeOptions& options,
                         std::string_view fromText, std::string_view thruText,
                         bool testRunning = false);

// The nearest multiple of grid; a remainder of exactly grid/2 (integer half) rounds down. A value
// that would round up beyond the largest tick or length rounds down instead.
std::uint32_t RoundToGrid(std::uint32_t value, std::uint32_t grid);

// Quantizes the candidates of the selected tracks. The caller has taken the undo level
// (kQuantizeLabel). Returns whether the run counts as a change: a candidate processed with
// positions on, or a NoteOn or WaveOn candidate with lengths on.
bool RunQuantize(Song& song, const Selection& selection, const EditRange& range,
                 const EventFilter& filter, const QuantizeOptions& options,
                 EditListener* listener = nullptr);

}  // namespace davuvi
