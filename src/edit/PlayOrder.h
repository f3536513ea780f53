#pragma once
// The order in which a run plays a Song's Events: by tick; at one tick track after track from the
// lowest slot; within a track in array order. Functions that reason about what a device holds at
// an Event walk the Song this way.

#include <array>
#include <cstdint>
#include <functional>
#include <queue>
#include <utility>
#include <vector>

#include "song/Song.h"

namespace davuvi {

// Calls visit(slot, index, event) for every Event of the Song in play order.
template <typename Visit>
void ForEachInPlayOrder(const Song& song, Visit&& visit) {
  using Next = std::pair<std::uint32_t, int>;  // tick and slot of a track's next Event
  std::priority_queue<Next, std::vector<Next>, std::greater<>> next;
  std::array<int, kTrackSlots> index{};
  for (int slot = 0; slot < kTrackSlots; ++slot)
    if (!song.track(slot).empty()) next.push({song.track(slot)[0].tick, slot});
  while (!next.empty()) {
    const auto [tick, slot] = next.top();
    next.pop();
    const Track& track = song.track(slot);
    int& i = index[static_cast<std::size_t>(slot)];
    // With one track left there is nothing to merge: play it to its end.
    const bool alone = next.empty();
    for (; i < track.eventCount() && (alone || track[i].tick == tick); ++i)
      visit(slot, i, track[i]);
    if (i < track.eventCount()) next.push({track[i].tick, slot});
  }
}

}  // namespace davuvi
