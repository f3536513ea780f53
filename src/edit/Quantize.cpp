/*
 * Reads grid texts, checks the Quantize dialog and rounds Event ticks and lengths. A grid combo
 * text carries its ticks as leading digits, and LeadingInteger reads them back in both
 * CheckQuantize and RunQuantize. RoundToGrid does the rounding for both positions and lengths. For
 * each selected track, RunQuantize changes each candidate in place and passes the ones whose tick
 * changes to MoveEventsInOrder to be placed.
 */
#include "edit/Quantize.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <limits>

#include "edit/MovedEvents.h"
#include "edit/Notelength.h"
#include "song/Song.h"

namespace davuvi {
namespace {

struct GridEntry {
  int multiplier;  // ticks = PPQ * multiplier / divisor
  int divisor;
  std::string_view name;
};
constexpr std::array<GridEntry, kGridEntries> kGrid = {{
    {1, 8, " Thirty-second"},
    {1, 4, " Sixteen"},
    {1, 2, " Eight"},
    {1, 1, " Quarter"},
    {2, 1, " Half"},
    {4, 1, " Whole"},
}};

// The first-use texts; the length grid's name is shorter than the list's.
constexpr std::string_view kFirstPositionGridName = " Sixteen";
constexpr std::string_view kFirstLengthGridName = " Thirty-sec.";

// This is the "Only affect NoteOn, WaveOn and text" box: these types pass, and every other Event
// is skipped before the filter is asked.
bool OnlyNotesAndTextAdmit(const Event& event) {
  const std::uint8_t type = event.type();
  return type == EventType::NoteOn || type == EventType::WaveOn || IsTextType(type);
}

}  // namespace

std::array<std::string, kGridEntries> GridEntries(std::int32_t ticksPerQuarter) {
  std::array<std::string, kGridEntries> entries;
  for (int i = 0; i < kGridEntries; ++i) {
    const GridEntry& entry = kGrid[static_cast<std::size_t>(i)];
    // With 120 ticks per quarter, the thirty-second is 120*1/8 = 15, giving "15 Thirty-second",
    // and the whole is 120*4/1 = 480. The division truncates, so 100 ticks per quarter gives 12
    // for a thirty-second.
    entries[static_cast<std::size_t>(i)] =
        std::to_string(ticksPerQuarter * entry.multiplier / entry.divisor) +
        std::string(entry.name);
  }
  return entries;
}

int LeadingInteger(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  long long value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    // The value stops at INT_MAX + 1 so that one bound serves both signs: a positive result clamps
    // to INT_MAX and a negative one becomes INT_MIN. " Half" yields 0, because there are no
    // digits.
    if (value > INT_MAX) {
      value = static_cast<long long>(INT_MAX) + 1;
      break;
    }
  }
  if (negative) return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
  return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

QuantizeOptions DefaultQuantizeOptions(std::int32_t ticksPerQuarter) {
  QuantizeOptions options;
  options.positionGrid = std::to_string(ticksPerQuarter / 4) + std::string(kFirstPositionGridName);
  // The length text uses the shorter name, so it matches no list entry, but its leading digits
  // read the same: 120 ticks per quarter gives "15 Thirty-sec.".
  options.lengthGrid = std::to_string(ticksPerQuarter / 8) + std::string(kFirstLengthGridName);
  return options;
}

RangeCheck CheckQuantize(const Song& song, const QuantizeOptions& options,
                         std::string_view fromText, std::string_view thruText, bool testRunning) {
  if (testRunning) return Failure(FieldError{std::string(kFirstStopTestMode), "", EditField::None});
  // Both grids are checked whatever the positions and lengths boxes say.
  if (LeadingInteger(options.positionGrid) < 2)
    return Failure(FieldError{"Number of ticks must be at least 2", "", EditField::Other});
  if (LeadingInteger(options.lengthGrid) < 2)
    return Failure(FieldError{"Length must be at least 2", "", EditField::Other});
  return CheckEditRange(song, fromText, thruText);
}

std::uint32_t RoundToGrid(std::uint32_t value, std::uint32_t grid) {
  // A grid of 0 or 1 leaves the value as it is, which also keeps the modulo below from dividing by
  // zero.
  if (grid < 2) return value;
  const std::uint32_t remainder = value % grid;
  const std::uint64_t down = value - remainder;
  // With grid 15, half is 7: value 37 has remainder 7 and goes down to 30, while value 38 has
  // remainder 8 and goes up to 45.
  if (remainder <= grid / 2) return static_cast<std::uint32_t>(down);
  // This is kept in 64 bits so that down + grid cannot wrap past the 32-bit top.
  const std::uint64_t up = down + grid;
  // The top value is also the WaveEnd length; nothing rounds onto it.
  if (up >= std::numeric_limits<std::uint32_t>::max()) return static_cast<std::uint32_t>(down);
  return static_cast<std::uint32_t>(up);
}

bool RunQuantize(Song& song, const Selection& selection, const EditRange& range,
                 const EventFilter& filter, const QuantizeOptions& options,
                 EditListener* listener) {
  EditRun run(song, listener, kQuantizeProgress);
  run.touchTracks(selection);
  // The checks keep both grids at 2 or more; a smaller one leaves values as they are.
  const auto positionGrid =
      static_cast<std::uint32_t>(std::max(LeadingInteger(options.positionGrid), 1));
  const auto lengthGrid =
      static_cast<std::uint32_t>(std::max(LeadingInteger(options.lengthGrid), 1));
  bool changed = false;

  const int last = std::min(selection.lastTrack, kTrackSlots - 1);
  for (int slot = std::max(selection.firstTrack, 0); slot <= last; ++slot) {
    // Each candidate is rounded where it is; one that leaves its tick goes behind the Events
    // already at its grid point, after those that moved there before it.
    MoveEventsInOrder(song.track(slot).mutableEvents(), [&](Event& event) {
      if (!range.contains(event.tick)) return false;
      if (options.onlyNotesAndText && !OnlyNotesAndTextAdmit(event)) return false;
      if (!PassesFilter(event, filter)) return false;
      const std::uint8_t type = event.type();
      if (options.lengths && (type == EventType::NoteOn || type == EventType::WaveOn)) {
        // This counts as a change even when rounding keeps the length. A WaveOn with the WaveEnd
        // length keeps that length.
        changed = true;
        if (!(type == EventType::WaveOn && event.length == kWaveEndLength))
          event.length = RoundToGrid(event.length, lengthGrid);
      }
      // Returning false leaves the Event where it is, with any new length it was given. Only a
      // true return passes it on to be moved.
      if (!options.positions) return false;
      changed = true;
      const std::uint32_t target = RoundToGrid(event.tick, positionGrid);
      if (target == event.tick) return false;
      event.tick = target;
      return true;
    });
  }
  run.changed(changed);
  return changed;
}

}  // namespace davuvi
