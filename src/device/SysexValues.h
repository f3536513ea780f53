#pragma once
// The values a system-exclusive parameter can take, as the event editor's value list offers
// them: a list of value names, a range of numbers, or both (names first). All texts live in
// static tables, so a list costs nothing to hand around.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace davuvi {

struct NamedValue {
  int value;  // the data value
  std::string_view name;
};

// A name for one value of a range, shown after its number ("0 GS Capital"); empty for none.
using ValueNamer = std::string (*)(int value);

struct ValueRange {
  int low = 0;  // data values low..high
  int high = 127;
  int shownLow = 0;                 // the number shown for `low`
  std::string_view lowLabel = {};   // shown instead of the first number, as "dry (-63)"
  std::string_view highLabel = {};  // shown instead of the last number, as "wet (63)"
  ValueNamer namer = nullptr;
  int step = 1;  // the shown numbers grow by this much from one value to the next
};

// How the value travels in the message.
enum class ValueEncoding {
  Byte,     // one data byte
  MsbLsb,   // two 7-bit bytes, most significant first: value = MSB * 128 + LSB
  Nibbles,  // dataBytes bytes holding 4 bits each, most significant first
};

struct SysexValueList {
  std::span<const NamedValue> names = {};  // listed first
  std::optional<ValueRange> range = {};    // then these numbers
  ValueEncoding encoding = ValueEncoding::Byte;
  int dataBytes = 1;

  bool empty() const { return names.empty() && !range; }
  // The entries as the list shows them, one per value, in list order.
  std::vector<std::string> Entries() const;
  // The entry of one data value; its plain number when the list does not hold it.
  std::string EntryOf(int value) const;
};

// The common lists.
inline constexpr NamedValue kOffOnNames[] = {{0, "off"}, {1, "on"}};
inline constexpr SysexValueList kOffOn{.names = kOffOnNames};
inline constexpr SysexValueList kZeroTo127{.range = ValueRange{}};
// 00..7F shown as -64..63 (40 is 0).
inline constexpr SysexValueList kSigned64{.range = ValueRange{0, 127, -64}};
// 01..7F shown as -63..63.
inline constexpr SysexValueList kSigned63{.range = ValueRange{1, 127, -63}};
// 28..58 shown as -24..24 semitones.
inline constexpr SysexValueList kSemitones24{.range = ValueRange{0x28, 0x58, -24}};
// 00 is "random", 01..7F are -63 (left) .. 63 (right).
inline constexpr NamedValue kRandomNames[] = {{0, "random"}};
inline constexpr SysexValueList kRandomPan{.names = kRandomNames, .range = ValueRange{1, 127, -63}};
inline constexpr SysexValueList kPan{.range = ValueRange{1, 127, -63, "left (-63)", "right (63)"}};
inline constexpr SysexValueList kDryWet{.range = ValueRange{1, 127, -63, "dry (-63)", "wet (63)"}};

constexpr SysexValueList Numbers(int low, int high, int shownLow) {
  return {.range = ValueRange{low, high, shownLow}};
}
constexpr SysexValueList Numbers(int low, int high) {
  return Numbers(low, high, low);
}

}  // namespace davuvi
