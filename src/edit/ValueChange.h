#pragma once
// The value dialog that Volume and Controller value share: where the new data2 of an Event comes
// from (a fixed value or the curve across the range, absolute or as a percentage of the old
// value), its checks, and its preset buttons.

#include <cstdint>
#include <string_view>

#include "edit/EditRange.h"

namespace davuvi {

struct Event;

// The curve graph: 200 columns from "Start of sel." to "End of sel.", 100 rows. Its height at
// column k is scale * (1/base)^(p - q*k) + offset.
inline constexpr int kCurveColumns = 200;
inline constexpr int kCurveRows = 100;

struct ValueCurve {
  double scale = -50;  // S
  double base = 1.07;  // E
  double offset = 50;  // O
  double p = 0;        // P
  double q = -1;       // Q
  friend bool operator==(const ValueCurve&, const ValueCurve&) = default;
};

// The fields both modes share; the initial values are those of the first opening.
struct ValueOptions {
  bool relative = false;  // "relative": a percentage of the old value instead of a value
  bool linear = false;    // "Value linear": the curve gives the values; off: the fixed value
  int fixedValue = 127;   // the fixed value: 0..127 absolute, -100..+100 relative
  ValueCurve curve;       // the curve graph
};

double CurveHeight(const ValueCurve& curve, int column);
// The curve column of a tick: From is column 0, Thru column 199 (a range of one tick is column 0).
int CurveColumn(std::uint32_t tick, const EditRange& range);

// The data2 the Event gets: never below 0 or above 127, and never 0 on a NoteOn.
std::uint8_t NewValue(const ValueOptions& options, const EditRange& range, const Event& event);

inline constexpr std::string_view kPercentOutOfRange =
    "Percent expression out of range (-100/+100)";
inline constexpr std::string_view kFixValueOutOfRange = "Fix value out of range (0/127)";

// OK and Test of the value dialog in its order: a running test, the fixed value, then From and
// thru.
RangeCheck CheckValueDialog(const Song& song, std::string_view fromText, std::string_view thruText,
                            bool testRunning, const ValueOptions& options);

// "relative" switched on limits the fixed value to 100 at most, switched off to 0 at least.
void SetRelative(ValueOptions& options, bool relative);

// The four preset buttons (1..4): a fixed value ("40" ... "127", or "+100 %" ... "-100 %"), or in
// curve mode a fade ("hard fade in", "soft fade in", "hard fade out", "soft fade out").
std::string_view PresetLabel(const ValueOptions& options, int button);
void ApplyValuePreset(ValueOptions& options, int button);

}  // namespace davuvi
