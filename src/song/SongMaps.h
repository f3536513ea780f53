#pragma once
// The three song-wide maps. Each holds at most 100 entries in ascending order; the first entry is
// always at the start of the song after File New.

#include <cstdint>
#include <vector>

namespace davuvi {

inline constexpr std::size_t kMapCapacity = 100;

struct TempoEntry {
  double bpm = 120.0;
  std::uint32_t tick = 0;
  friend bool operator==(const TempoEntry&, const TempoEntry&) = default;
};

struct MeterEntry {
  std::int32_t numerator = 4;
  std::int32_t denominator = 4;  // 1, 2, 4, 8, 16 or 32
  std::int64_t measure = 0;      // 0-based measure the meter starts at
  friend bool operator==(const MeterEntry&, const MeterEntry&) = default;
};

struct KeyEntry {
  bool major = true;
  std::int32_t key = 0;  // sharps when positive, flats when negative, -7..7
  std::uint32_t tick = 0;
  friend bool operator==(const KeyEntry&, const KeyEntry&) = default;
};

using TempoMap = std::vector<TempoEntry>;
using MeterMap = std::vector<MeterEntry>;
using KeyMap = std::vector<KeyEntry>;

// Replaces the entry at the same key, else inserts in order. A full map refuses a new entry
// (an insertion in the middle would have to give up its last entry); returns whether it was stored.
template <typename Entry, typename KeyOf>
bool InsertMapEntry(std::vector<Entry>& map, const Entry& entry, KeyOf keyOf) {
  auto it = map.begin();
  while (it != map.end() && keyOf(*it) < keyOf(entry)) ++it;
  if (it != map.end() && keyOf(*it) == keyOf(entry)) {
    *it = entry;
    return true;
  }
  if (map.size() >= kMapCapacity) return false;
  map.insert(it, entry);
  return true;
}

}  // namespace davuvi
