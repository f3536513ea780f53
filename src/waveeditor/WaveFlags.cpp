#include "waveeditor/WaveFlags.h"

#include "sampler/WavFormat.h"

namespace davuvi {

std::int32_t& FlagValue(WaveFlags& flags, FlagId id) {
  switch (id.kind) {
    case FlagKind::Anchor:
      return flags.anchor;
    case FlagKind::LoopStart:
      return flags.loopStart;
    case FlagKind::LoopEnd:
      return flags.loopEnd;
    case FlagKind::Mark:
      break;
  }
  // Marks are reached with at(), so a mark number outside the array throws std::out_of_range.
  return flags.marks.at(static_cast<std::size_t>(id.mark));
}

// Example: deleting 100 to 300 moves a flag at 350 to 150 and one at 300 to 100. It clears flags
// at 200 and at 100, except a loop end at 100, which stays.
void FlagsAfterDelete(WaveFlags& flags, std::int32_t start, std::int32_t end) {
  const std::int32_t length = end - start;
  const auto follow = [&](std::int32_t& flag, bool clearAtStart) {
    if (flag == kFlagNotSet) return;
    if (flag >= end)
      flag -= length;
    else if (flag > start || (clearAtStart && flag == start))
      flag = kFlagNotSet;
  };
  follow(flags.anchor, true);
  follow(flags.loopStart, true);
  // A loop that ends where the removed range begins still ends there.
  follow(flags.loopEnd, false);
  for (std::int32_t& mark : flags.marks) follow(mark, true);
  // A loop with either end missing, or an end not after its start, is dropped whole.
  if (flags.loopStart == kFlagNotSet || flags.loopEnd == kFlagNotSet ||
      flags.loopEnd <= flags.loopStart) {
    flags.loopStart = kFlagNotSet;
    flags.loopEnd = kFlagNotSet;
  }
}

void FlagsAfterInsert(WaveFlags& flags, std::int32_t offset, std::int32_t length) {
  ForEachFlag(flags, [&](std::int32_t& flag) {
    // A flag exactly at the insert point moves with the inserted bytes.
    if (flag != kFlagNotSet && flag >= offset) flag += length;
  });
}

std::string DescribeFlag(const WaveFlags& flags, FlagId id) {
  // FlagValue needs a non-const reference, so it reads a copy. The value shown is a data offset,
  // without the header.
  WaveFlags copy = flags;
  const std::int32_t value = FlagValue(copy, id);
  if (value != kFlagNotSet)
    return std::to_string(value - static_cast<std::int32_t>(kWavHeaderSize));
  switch (id.kind) {
    case FlagKind::Anchor:
      return "No anchor set";
    case FlagKind::LoopStart:
    case FlagKind::LoopEnd:
      return "No loop set";
    case FlagKind::Mark:
      break;
  }
  return "Mark " + std::to_string(id.mark + 1) + " not set";
}

Result<FlagEntry> CheckFlagAddress(const WaveFlags& flags, FlagId id, std::int64_t address,
                                   std::uint32_t frameBytes, std::uint32_t dataLength) {
  // Negative addresses become 0. An address is rounded down to a whole frame: 1003 with 4-byte
  // frames becomes 1000, with a notice saying so.
  if (address < 0) address = 0;
  if (address > dataLength) return Failure("Byte address must not exceed wave's length !");
  const std::int64_t aligned = address - address % frameBytes;
  FlagEntry entry;
  entry.fileOffset = static_cast<std::int32_t>(aligned + kWavHeaderSize);
  if (aligned != address)
    entry.notice = std::to_string(address) + " has been corrected to " + std::to_string(aligned);
  WaveFlags changed = flags;
  FlagValue(changed, id) = entry.fileOffset;
  // Loop order is checked only when a loop point is set, and anchor before loop start only when
  // one of those two is set.
  if ((id.kind == FlagKind::LoopStart || id.kind == FlagKind::LoopEnd) &&
      changed.loopStart != kFlagNotSet && changed.loopEnd != kFlagNotSet &&
      changed.loopEnd <= changed.loopStart)
    return Failure("Loop end has to be > loopstart !");
  if ((id.kind == FlagKind::Anchor || id.kind == FlagKind::LoopStart) &&
      changed.anchor != kFlagNotSet && changed.loopStart != kFlagNotSet &&
      changed.anchor >= changed.loopStart)
    return Failure("Anchor has to be < loopstart !");
  return entry;
}

Result<WaveFlags> PlaceFlag(const WaveFlags& flags, FlagKind kind, std::int32_t fileOffset) {
  WaveFlags changed = flags;
  switch (kind) {
    case FlagKind::Anchor:
      // Only the anchor is checked here; loop points are placed as given.
      if (flags.loopStart != kFlagNotSet && fileOffset >= flags.loopStart)
        return Failure("Can't place anchor, please move left loop-point more to the right.");
      changed.anchor = fileOffset;
      break;
    case FlagKind::LoopStart:
      changed.loopStart = fileOffset;
      break;
    case FlagKind::LoopEnd:
      changed.loopEnd = fileOffset;
      break;
    case FlagKind::Mark: {
      std::int32_t* free = nullptr;
      // The first unused mark slot takes the offset.
      for (std::int32_t& mark : changed.marks)
        if (mark == kFlagNotSet) {
          free = &mark;
          break;
        }
      if (free == nullptr) return Failure("Maximum of 10 marks set !");
      *free = fileOffset;
      break;
    }
  }
  return changed;
}

}  // namespace davuvi
