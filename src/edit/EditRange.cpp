#include "edit/EditRange.h"

#include <cstdio>
#include <cstdlib>

#include "song/Song.h"

namespace davuvi {
namespace {

// The integer value of a text as a C library reads it: leading digits, 0 for none.
int IntegerValue(std::string_view text) {
  const std::string copy(text);
  return std::atoi(copy.c_str());
}

}  // namespace

EditRange DefaultEditRange(const Song& song, const Selection& selection) {
  return {song.MeasureToTick(static_cast<std::uint16_t>(selection.firstMeasure)),
          song.MeasureToTick(static_cast<std::uint16_t>(selection.lastMeasure + 1)) - 1};
}

std::string FormatPosition(const Song& song, std::uint32_t tick) {
  const Mbt position = song.TickToMbt(tick);
  char text[32];
  std::snprintf(text, sizeof text, "%04d:%02d:%03d", position.measure + 1, position.beat + 1,
                position.tick);
  return text;
}

PositionResult ParsePosition(const Song& song, std::string_view text) {
  const std::size_t first = text.find(':');
  const std::size_t last = text.rfind(':');
  const int measure = IntegerValue(text.substr(0, first)) - 1;
  const int beat =
      first == std::string_view::npos ? -1 : IntegerValue(text.substr(first + 1, 2)) - 1;
  const int tick = last == std::string_view::npos ? 0 : IntegerValue(text.substr(last + 1, 3));
  const TickOrMessage converted = song.MbtToTick(measure, beat, tick);
  return {converted.tick, converted.message};
}

RangeCheck CheckEditRange(const Song& song, std::string_view fromText, std::string_view thruText,
                          bool testRunning) {
  RangeCheck check;
  if (testRunning) {
    check.error = FieldError{std::string(kFirstStopTestMode), "", EditField::None};
    return check;
  }
  const PositionResult from = ParsePosition(song, fromText);
  if (!from.ok()) {
    check.error = FieldError{from.message, "From value", EditField::From};
    return check;
  }
  const PositionResult thru = ParsePosition(song, thruText);
  if (!thru.ok()) {
    check.error = FieldError{thru.message, "thru value", EditField::Thru};
    return check;
  }
  if (thru.tick < from.tick) {
    check.error = FieldError{"THRU must not be smaller than FROM", "", EditField::Thru};
    return check;
  }
  check.range = {from.tick, thru.tick};
  return check;
}

}  // namespace davuvi
