#include "edit/EditRange.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "song/Song.h"

namespace davuvi {
namespace {

// The integer value of a text as a C library reads it: blanks, a sign and the leading digits, 0
// for none. Values beyond what a measure can be are held at that bound.
std::int64_t IntegerValue(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
  constexpr std::int64_t kBound = std::int64_t{1} << 40;
  std::int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    value = std::min(kBound, value * 10 + (text[at] - '0'));
  return negative ? -value : value;
}

}  // namespace

EditRange DefaultEditRange(const Song& song, const Selection& selection) {
  return {HeldToTicks(song.MeasureToTick(selection.firstMeasure)),
          HeldToTicks(song.MeasureToTick(selection.lastMeasure + 1) - 1)};
}

std::string FormatPosition(const Song& song, std::uint32_t tick) {
  return MbtText(song.TickToMbt(tick));
}

Result<std::uint32_t> ParsePosition(const Song& song, std::string_view text) {
  const std::size_t first = text.find(':');
  const std::size_t last = text.rfind(':');
  const Measure measure = IntegerValue(text.substr(0, first)) - 1;
  // Beat and tick are two and three digits at most, so they always fit.
  const auto beat = static_cast<std::int32_t>(
      first == std::string_view::npos ? -1 : IntegerValue(text.substr(first + 1, 2)) - 1);
  const auto tick = static_cast<std::int32_t>(
      last == std::string_view::npos ? 0 : IntegerValue(text.substr(last + 1, 3)));
  return song.MbtToTick(measure, beat, tick);
}

RangeCheck CheckEditRange(const Song& song, std::string_view fromText, std::string_view thruText,
                          bool testRunning) {
  if (testRunning) return Failure(FieldError{std::string(kFirstStopTestMode), "", EditField::None});
  const Result<std::uint32_t> from = ParsePosition(song, fromText);
  if (!from) return Failure(FieldError{from.error(), "From value", EditField::From});
  const Result<std::uint32_t> thru = ParsePosition(song, thruText);
  if (!thru) return Failure(FieldError{thru.error(), "thru value", EditField::Thru});
  if (*thru < *from)
    return Failure(FieldError{"THRU must not be smaller than FROM", "", EditField::Thru});
  return EditRange{*from, *thru};
}

}  // namespace davuvi
