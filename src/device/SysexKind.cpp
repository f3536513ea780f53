#include "device/SysexKind.h"

#include <algorithm>

namespace davuvi {
namespace {

constexpr std::uint8_t kEndOfExclusive = 0xF7;
// The headers and shortest lengths the describer names a message by.
constexpr std::size_t kGsShortest = 9;
constexpr std::size_t kXgShortest = 8;

// GS part blocks: block 0 is part 10, blocks 1..9 parts 1..9, blocks A..F parts 11..16.
int GsPartOfBlock(int block) {
  if (block == 0) return 10;
  return block <= 9 ? block : block + 1;
}

}  // namespace

SysexKind ClassifySysex(std::span<const std::uint8_t> bytes) {
  SysexKind kind;
  // A message of any length counts, as in the description; only the bytes up to the closing F7
  // belong to it.
  const auto end = std::find(bytes.begin(), bytes.end(), kEndOfExclusive);
  if (end == bytes.end()) return kind;
  const auto size = static_cast<std::size_t>(end - bytes.begin()) + 1;
  const auto at = [&](std::size_t i) -> std::uint8_t { return i < size ? bytes[i] : 0xFF; };

  if (at(0) == 0x7E && at(2) == 0x09) {
    kind.gmMode = true;
  } else if (at(0) == 0x41 && at(2) == 0x42 && at(3) == 0x12 && size >= kGsShortest) {
    kind.gsParameter = true;
    const std::uint8_t a1 = at(4), a2 = at(5), a3 = at(6);
    // 40 00 7F: the GS reset (and exit); 00 00 7F: the system mode set.
    kind.gsMode = (a1 == 0x40 || a1 == 0x00) && a2 == 0x00 && a3 == 0x7F;
    if (a1 == 0x40 && (a2 & 0xF0) == 0x10 && a3 == 0x15) kind.rhythmPart = GsPartOfBlock(a2 & 0x0F);
  } else if (at(0) == 0x43 && (at(1) & 0xF0) == 0x10 && at(2) == 0x4C && size >= kXgShortest) {
    kind.xgParameter = true;
    const std::uint8_t high = at(3), mid = at(4), low = at(5);
    kind.xgMode = high == 0x00 && mid == 0x00 && low == 0x7E;
    if (high == 0x08 && mid < 0x10 && low == 0x07) kind.rhythmPart = mid + 1;
  }
  return kind;
}

}  // namespace davuvi
