#pragma once
// The GS and XG address maps behind the Sysex describer. Each gives the description of one
// parameter address ("GS " or "XG " and the parameter's name) and its value list.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "device/SysexValues.h"

namespace davuvi {

struct NamedParameter {
  std::string text;
  SysexValueList values;
};

// One parameter of a block, by its last address byte.
struct ParameterEntry {
  std::uint8_t address;
  std::string_view name;
  SysexValueList values = kZeroTo127;
};

inline const ParameterEntry* FindParameter(std::span<const ParameterEntry> table,
                                           std::uint8_t address) {
  const auto found = std::find_if(table.begin(), table.end(), [&](const ParameterEntry& entry) {
    return entry.address == address;
  });
  return found == table.end() ? nullptr : &*found;
}

// "volume part 3"; a name that ends in "part" takes just the number ("use for rythm part 3").
std::string WithPart(std::string_view name, int part);
// Two upper-case hex digits per byte, one blank between.
std::string HexBytes(std::span<const std::uint8_t> bytes);

// The Roland data set to address a1 a2 a3.
NamedParameter DescribeGsParameter(std::uint8_t a1, std::uint8_t a2, std::uint8_t a3);
// The XG parameter change to address high mid low; variationCategory names the variation
// parameters.
NamedParameter DescribeXgParameter(std::uint8_t high, std::uint8_t mid, std::uint8_t low,
                                   int variationCategory);
// The XG effect parameter at 02 01 low; nothing for an address without a parameter.
std::optional<NamedParameter> DescribeXgEffectParameter(std::uint8_t low, int variationCategory);

}  // namespace davuvi
