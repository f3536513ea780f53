#pragma once
// The flags of a wave: anchor, loop start, loop end and marks 1 to 10, each a file offset (the
// first sample is at 44) or -1 when not set. How they follow the wave when bytes are removed or
// inserted, and how a flag entered by address or placed by the mouse is checked.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/Result.h"

namespace davuvi {

inline constexpr int kWaveMarks = 10;
inline constexpr std::int32_t kFlagNotSet = -1;

struct WaveFlags {
  std::int32_t anchor = kFlagNotSet;
  std::int32_t loopStart = kFlagNotSet;
  std::int32_t loopEnd = kFlagNotSet;
  std::array<std::int32_t, kWaveMarks> marks = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  bool operator==(const WaveFlags&) const = default;
};

enum class FlagKind { Anchor, LoopStart, LoopEnd, Mark };

struct FlagId {
  FlagKind kind = FlagKind::Anchor;
  int mark = 0;  // 0..9 for FlagKind::Mark
};

std::int32_t& FlagValue(WaveFlags& flags, FlagId id);

// Calls visit with each of the thirteen flags.
template <class Visit>
void ForEachFlag(WaveFlags& flags, Visit&& visit) {
  visit(flags.anchor);
  visit(flags.loopStart);
  visit(flags.loopEnd);
  for (std::int32_t& mark : flags.marks) visit(mark);
}

// The flags after the bytes [start, end) were removed: a flag inside the removed range is
// cleared (the loop end only strictly inside it), one at or behind the end moves back by the
// removed length; then a loop whose points are not both set in order is cleared.
void FlagsAfterDelete(WaveFlags& flags, std::int32_t start, std::int32_t end);

// The flags after length bytes were inserted at offset: those at or behind it move with the
// sound they mark.
void FlagsAfterInsert(WaveFlags& flags, std::int32_t offset, std::int32_t length);

// What the flags-by-address dialog shows for a flag: its data address, or "No anchor set",
// "No loop set", "Mark 3 not set".
std::string DescribeFlag(const WaveFlags& flags, FlagId id);

struct FlagEntry {
  std::int32_t fileOffset = kFlagNotSet;  // the flag's new value
  std::optional<std::string> notice;      // "1001 has been corrected to 1000"
};

// An address typed into the flags-by-address dialog (counted from the first sample), for a wave
// of frameBytes per frame and dataLength bytes. Aligned down to a frame, checked against the
// length and the order of anchor and loop; a refused entry leaves the flags as they are and says
// why.
Result<FlagEntry> CheckFlagAddress(const WaveFlags& flags, FlagId id, std::int64_t address,
                                   std::uint32_t frameBytes, std::uint32_t dataLength);

// A flag placed with the mouse at a file offset: an anchor must lie before the loop start; a new
// mark takes the first free of the ten ("Maximum of 10 marks set !" when none is free). The
// changed flags, or the refusal's message.
Result<WaveFlags> PlaceFlag(const WaveFlags& flags, FlagKind kind, std::int32_t fileOffset);

}  // namespace davuvi
