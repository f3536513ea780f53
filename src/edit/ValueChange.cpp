/*
 * Computes a new data2 value for each Event of an edit range, and runs the dialog's four preset
 * buttons. The value is either a fixed value or read from a curve across the range, and either
 * absolute or a percentage change. CurveColumn maps an Event's tick to a curve column, CurveHeight
 * gives the curve's height there, and NewValue scales that height to 0..127 or to -100..100 %
 * before clamping.
 */
#include "edit/ValueChange.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "song/Event.h"

namespace davuvi {
namespace {

struct Preset {
  int fixedAbsolute;
  int fixedRelative;
  std::string_view fixedAbsoluteLabel;
  std::string_view fixedRelativeLabel;
  std::string_view curveLabel;
  ValueCurve curveAbsolute;
  ValueCurve curveRelative;
};

// One preset per button 1..4. Each holds values for fixed and curve modes, absolute and relative,
// and the label shown for each mode.
constexpr std::array<Preset, 4> kPresets = {{
    {40, 100, "40", "+100 %", "hard fade in", {-101, 1.018, 102, 0, -1}, {-53, 1.016, 53, 0, -1}},
    {80, 50, "80", "+50 %", "soft fade in", {99, 1.026, 0, 199, 1}, {50, 1.016, -2, 199, 1}},
    {100, -50, "100", "-50 %", "hard fade out", {99, 1.026, 0, 0, -1}, {50, 1.016, -2, 0, -1}},
    {127,
     -100,
     "127",
     "-100 %",
     "soft fade out",
     {-101, 1.018, 102, 199, 1},
     {-53, 1.016, 53, 199, 1}},
}};

// Buttons outside 1..4 give null, which PresetLabel and ApplyValuePreset treat as no preset.
const Preset* PresetOf(int button) {
  return button >= 1 && button <= 4 ? &kPresets[static_cast<std::size_t>(button - 1)] : nullptr;
}

}  // namespace

// The height is scale * base^(q*column - p) + offset.
double CurveHeight(const ValueCurve& curve, int column) {
  return curve.scale * std::pow(1.0 / curve.base, curve.p - curve.q * column) + curve.offset;
}

int CurveColumn(std::uint32_t tick, const EditRange& range) {
  // A range of a single tick would divide by zero; its one tick starts the curve.
  if (range.thru <= range.from || tick <= range.from) return 0;
  // For example, with from 0 and thru 100, tick 50 gives share 0.5 and the middle column, while
  // tick 100 gives column kCurveColumns-1.
  const double share = static_cast<double>(tick - range.from) / (range.thru - range.from);
  return std::min(kCurveColumns - 1, static_cast<int>(share * (kCurveColumns - 1)));
}

std::uint8_t NewValue(const ValueOptions& options, const EditRange& range, const Event& event) {
  int value = options.fixedValue;  // a value, or a percentage when relative
  if (options.linear) {
    double r = CurveHeight(options.curve, CurveColumn(event.tick, range)) / (kCurveRows - 1);
    // The height becomes a fraction of kCurveRows-1; a NaN maps to 0 and anything else is clamped
    // to 0..1.
    r = std::isnan(r) ? 0.0 : std::clamp(r, 0.0, 1.0);
    // A relative curve spans -100..100 %, an absolute curve 0..127.
    value = options.relative ? static_cast<int>(r * 200 - 100) : static_cast<int>(r * 127);
  }
  // For example, data2 64 at +50 % gives 64+32=96, and at -100 % gives 0. The integer division
  // truncates toward zero.
  if (options.relative) value = event.data2 + event.data2 * value / 100;
  // In MIDI a NoteOn with velocity 0 acts as a note off, so NoteOn values are kept at 1 or more.
  const int lowest = event.type() == EventType::NoteOn ? 1 : 0;
  return static_cast<std::uint8_t>(std::clamp(value, lowest, 127));
}

RangeCheck CheckValueDialog(const Song& song, std::string_view fromText, std::string_view thruText,
                            bool testRunning, const ValueOptions& options) {
  // During a test run the fixed value is not range-checked.
  if (testRunning) return CheckEditRange(song, fromText, thruText, true);
  if (!options.linear) {
    const bool inside = options.relative ? options.fixedValue >= -100 && options.fixedValue <= 100
                                         : options.fixedValue >= 0 && options.fixedValue <= 127;
    if (!inside)
      return Failure(
          FieldError{std::string(options.relative ? kPercentOutOfRange : kFixValueOutOfRange), "",
                     EditField::Other});
  }
  return CheckEditRange(song, fromText, thruText, false);
}

void SetRelative(ValueOptions& options, bool relative) {
  options.relative = relative;
  // Switching to relative caps the value at 100, and switching to absolute raises a negative value
  // to 0. The other bound is left for CheckValueDialog.
  options.fixedValue =
      relative ? std::min(options.fixedValue, 100) : std::max(options.fixedValue, 0);
}

std::string_view PresetLabel(const ValueOptions& options, int button) {
  const Preset* preset = PresetOf(button);
  if (!preset) return {};
  if (options.linear) return preset->curveLabel;
  return options.relative ? preset->fixedRelativeLabel : preset->fixedAbsoluteLabel;
}

void ApplyValuePreset(ValueOptions& options, int button) {
  const Preset* preset = PresetOf(button);
  if (!preset) return;
  if (options.linear)
    options.curve = options.relative ? preset->curveRelative : preset->curveAbsolute;
  else
    options.fixedValue = options.relative ? preset->fixedRelative : preset->fixedAbsolute;
}

}  // namespace davuvi
