/*
 * Decides which Events an edit function touches. PassesFilter checks the channel first, then looks
 * the type up as a ranged row (RangeOf) or a flag-only row (FlagOf); types in neither pass. A set
 * flag inverts a ranged row's test but excludes a flag-only row's Events outright. HasRestrictions
 * compares against a default-constructed filter, and CheckFilterRange turns two combo texts into
 * list indexes.
 */
#include "edit/EventFilter.h"

#include <algorithm>

#include "song/Event.h"

namespace davuvi {
namespace {

struct RangeRow {
  bool flag;
  int from;
  int to;
};

// Each type that has a data1 range maps to its flag and bounds; any other type gives nullopt, so
// the caller goes on to FlagOf.
std::optional<RangeRow> RangeOf(const EventFilter& f, std::uint8_t type) {
  switch (type) {
    case EventType::NoteOn:
      return RangeRow{f.noteon_bool, f.noteon_from, f.noteon_to};
    case EventType::ContrChg:
      return RangeRow{f.contrch_bool, f.contrch_from, f.contrch_to};
    case EventType::ProgChg:
      return RangeRow{f.progch_bool, f.progch_from, f.progch_to};
    case EventType::PoliPress:
      return RangeRow{f.polypress_bool, f.polypress_from, f.polypress_to};
    case EventType::NRPN:
      return RangeRow{f.NRPN_bool, f.NRPN_from, f.NRPN_to};
    case EventType::DrNRPN:
      return RangeRow{f.drumNRPN_bool, f.drumNRPN_from, f.drumNRPN_to};
    case EventType::RPN:
      return RangeRow{f.RPN_bool, f.RPN_from, f.RPN_to};
    default:
      return std::nullopt;
  }
}

// The flag of a row without a range; nullopt for types the filter does not name.
std::optional<bool> FlagOf(const EventFilter& f, std::uint8_t type) {
  // All text types share the one songtext flag, so it is checked before the switch.
  if (IsTextType(type)) return f.songtext_bool;
  switch (type) {
    case EventType::ChanPress:
      return f.channelpr_bool;
    case EventType::PitchBend:
      return f.pitchbend_bool;
    case EventType::WaveOn:
      return f.waveon_bool;
    case EventType::Sysex:
      return f.sysex_bool;
    case EventType::ChanPrefx:
      return f.chprefix_bool;
    default:
      return std::nullopt;
  }
}

}  // namespace

bool FilterRowActive(std::string_view context, FilterRow row) {
  using R = FilterRow;
  // Keys must match exactly; an unknown or empty key falls through to true.
  if (context == "pitch") return row == R::NoteOn || row == R::PolyPressure;
  if (context == "channelchange") return row != R::Text && row != R::Sysex;
  if (context == "volume") return row == R::NoteOn || row == R::WaveOn;
  if (context == "ctrlvalue")
    return row == R::ControlChange || row == R::Nrpn || row == R::DrumNrpn;
  if (context == "deletedoubles")
    return row == R::NoteOn || row == R::ControlChange || row == R::ProgramChange ||
           row == R::ChannelPressure || row == R::PitchBend || row == R::Nrpn ||
           row == R::DrumNrpn || row == R::Rpn;
  if (context == "noteonwaveon") return row == R::NoteOn;
  return true;
}

bool PassesFilter(const Event& event, const EventFilter& filter) {
  const std::uint8_t type = event.type();
  // Text and Sysex Events skip the channel test; any other Event's channel indexes ch.
  if (!IsTextType(type) && type != EventType::Sysex && !filter.ch[event.channel()]) return false;
  if (const auto range = RangeOf(filter, type)) {
    const int v = event.data1;
    const bool inside = v >= range->from && v <= range->to;
    // A clear flag keeps data1 inside the range, a set flag keeps it outside. With from 36 and to
    // 48, a data1 of 40 passes only while the flag is clear.
    return range->flag ? !inside : inside;
  }
  // A set flag excludes the whole type.
  if (const auto flag = FlagOf(filter, type)) return !*flag;
  return true;
}

bool HasRestrictions(const EventFilter& f) {
  // songtext_bool and sysex_bool are not read here, so those rows never count as restrictions.
  const bool flags = f.noteon_bool || f.chprefix_bool || f.contrch_bool || f.channelpr_bool ||
                     f.polypress_bool || f.pitchbend_bool || f.NRPN_bool || f.RPN_bool ||
                     f.drumNRPN_bool || f.waveon_bool || f.progch_bool;
  const EventFilter defaults;
  const bool ranges =
      f.noteon_from != defaults.noteon_from || f.noteon_to != defaults.noteon_to ||
      f.contrch_from != defaults.contrch_from || f.contrch_to != defaults.contrch_to ||
      f.progch_from != defaults.progch_from || f.progch_to != defaults.progch_to ||
      f.polypress_from != defaults.polypress_from || f.polypress_to != defaults.polypress_to ||
      f.NRPN_from != defaults.NRPN_from || f.NRPN_to != defaults.NRPN_to ||
      f.RPN_from != defaults.RPN_from || f.RPN_to != defaults.RPN_to ||
      f.drumNRPN_from != defaults.drumNRPN_from || f.drumNRPN_to != defaults.drumNRPN_to;
  // A single channel switched off is enough.
  const bool channels = std::find(f.ch.begin(), f.ch.end(), false) != f.ch.end();
  return flags || ranges || channels;
}

Result<FilterRange> CheckFilterRange(std::span<const std::string> list, std::string_view fromText,
                                     std::string_view toText) {
  const auto indexOf = [&](std::string_view text) {
    const auto it = std::find(list.begin(), list.end(), text);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
  };
  // From is checked before To, and the first text not in the list is named in the message.
  for (std::string_view text : {fromText, toText})
    if (indexOf(text) < 0)
      return Failure("Wrong value '" + std::string(text) +
                     "'\n\nPlease open ComboBox and choose right spelling");
  const FilterRange range{indexOf(fromText), indexOf(toText)};
  // With the list "a", "b", "c", from "c" and to "a" give indexes 2 and 0, and so this message.
  if (range.to < range.from) return Failure("FROM must not be higher than TO");
  return range;
}

}  // namespace davuvi
