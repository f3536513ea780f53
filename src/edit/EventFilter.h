#pragma once
// The event filter every edit function applies: per type row an including or excluding choice
// (with a range of data1 for the rows that have one), and the channels whose Events take part.
// Its values live in the settings ("Eventfilter"); this is what they mean.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/Result.h"
#include "core/Settings.h"

namespace davuvi {

struct Event;
using EventFilter = Settings::Eventfilter;

enum class FilterRow {
  NoteOn,
  ControlChange,
  ProgramChange,
  PolyPressure,
  Nrpn,
  DrumNrpn,
  Rpn,
  ChannelPressure,
  PitchBend,
  WaveOn,
  Text,
  Sysex,
  ChannelPrefix,
};
inline constexpr int kFilterRows = 13;

// The rows an edit function's filter dialog leaves active, by the key the dialog hands over:
// "pitch", "channelchange", "volume", "ctrlvalue", "deletedoubles", "noteonwaveon"; any other
// key (Quantize, Move, Cut, Copy give none) leaves all rows active.
bool FilterRowActive(std::string_view context, FilterRow row);

// Whether an Event passes: its channel must be on (text and Sysex Events have none), and its
// row must include it (by data1 inside or outside the row's range, or the row's flag alone).
bool PassesFilter(const Event& event, const EventFilter& filter);

// Restrictions: any type flag but those of the text and Sysex rows, any range narrower than its
// list, or any channel off. Edit dialogs then show kFilterRestrictionWarning.
bool HasRestrictions(const EventFilter& filter);
inline constexpr std::string_view kFilterRestrictionWarning =
    "WARNING : Current event filter settings\ncontain restrictions !";

// The filter dialog's check of one range row: each combo text must be an entry of the row's
// list, and from must not lie after to. Gives the indexes or the message.
struct FilterRange {
  int from = 0;
  int to = 0;
};
Result<FilterRange> CheckFilterRange(std::span<const std::string> list, std::string_view fromText,
                                     std::string_view toText);

}  // namespace davuvi
