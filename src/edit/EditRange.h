#pragma once
// The ticks an edit function works on (From and Thru, both inclusive), the position texts of the
// dialogs' From and thru fields, and the checks every dialog's OK makes.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/Result.h"
#include "edit/Selection.h"

namespace davuvi {

class Song;

struct EditRange {
  std::uint32_t from = 0;
  std::uint32_t thru = 0;
  bool contains(std::uint32_t tick) const { return tick >= from && tick <= thru; }
  friend bool operator==(const EditRange&, const EditRange&) = default;
};

// From the first tick of the first selected measure to the tick before the measure after the last,
// both held to the largest Tick.
EditRange DefaultEditRange(const Song& song, const Selection& selection);

// "0001:01:000": measure from 1 in four digits, beat from 1 in two, tick within the beat in three.
std::string FormatPosition(const Song& song, std::uint32_t tick);

// Reads a position text the way the dialogs do: the measure up to the first ":", the two
// characters after it as the beat, the three after the last ":" as the tick. Gives the Tick or the
// message that says what is out of range.
Result<std::uint32_t> ParsePosition(const Song& song, std::string_view text);

// Which field a dialog puts the focus on when it shows a message.
enum class EditField { None, From, Thru, Other };

// A dialog's message: its text, caption and the field that gets the focus.
struct FieldError {
  std::string text;
  std::string caption;  // empty: the dialog's own caption
  EditField field = EditField::None;
  friend bool operator==(const FieldError&, const FieldError&) = default;
};

// What a dialog's checks give: the range to work on, or the first message in the dialog's order.
using RangeCheck = Result<EditRange, FieldError>;
// The checks of a dialog's own fields: nothing, or the first message.
using FieldCheck = Result<void, FieldError>;

// The checks before every edit function: no test running, both positions valid, Thru not before
// From.
RangeCheck CheckEditRange(const Song& song, std::string_view fromText, std::string_view thruText,
                          bool testRunning = false);

inline constexpr std::string_view kFirstStopTestMode = "First stop testmode";
inline constexpr std::string_view kNoSelection = "No selection";
// Why Insert, Move and Paste refuse to put an Event past the largest Tick.
inline constexpr std::string_view kBeyondSongEnd =
    "Events would be moved beyond the end of the song's time range.\nNothing was changed.";

}  // namespace davuvi
