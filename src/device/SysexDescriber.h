#pragma once
// Names a system-exclusive message: which GM, GS or XG function it sets, or its bytes in hex.
// The words "GM mode", "GS mode", "XG mode", the prefixes "GS " and "XG ", "use for rythm part"
// and "part 1".."part 16" are read elsewhere (mode tracking, song character, drum parts).

#include <cstdint>
#include <span>
#include <string>

#include "device/SysexValues.h"

namespace davuvi {

// The longest Sysex whose hex text shows every byte; a longer one (a bulk dump) shows this many
// bytes less one, then " ... F7".
inline constexpr std::size_t kSysexHexShown = 2049;
inline constexpr std::string_view kCorruptSysexMessage =
    "Skipped corrupt SYSEX data in this file !";

struct SysexDescription {
  std::string text;      // empty for no input and for corrupt data
  bool corrupt = false;  // no closing F7
  // The values the addressed parameter takes; empty for a message shown in hex.
  SysexValueList values = {};
};

// bytes: the message after F0, normally ending with F7. variationCategory: the XG variation
// category in force (names the variation parameters). The checksum of a GS message is not
// checked: a module would refuse a wrong one, but the message still says what it means.
SysexDescription DescribeSysex(std::span<const std::uint8_t> bytes, int variationCategory = 1);

// The hexadecimal text: two upper-case digits per byte, one blank between, up to and including
// the first F7 (shortened past kSysexHexShown bytes); nothing when no F7 occurs.
SysexDescription HexDescription(std::span<const std::uint8_t> bytes);

// The variation type an XG message sets (43 1n 4C 02 01 40 tt): tt, or -1 for other messages.
int XgVariationTypeSet(std::span<const std::uint8_t> bytes);
// The category that names the variation parameters of a variation type (its MSB); 1 before any
// type is set (variationType -1). Types that share their parameters share a category.
int XgVariationCategory(int variationType);

// "part 1".."part 16" of a part-parameter description; 0 when it names no part.
int PartNumberInDescription(std::string_view description);

}  // namespace davuvi
