/*
 * Keeps a Track's Event array in tick order and its memory bounded. insertSorted places an Event
 * after those of equal tick, and remove erases a range clamped to the array and then calls fit.
 */
#include "song/Track.h"

#include <algorithm>

namespace davuvi {

int Track::insertSorted(Event event) {
  const auto position =
      std::upper_bound(events_.begin(), events_.end(), event.tick,
                       [](std::uint32_t tick, const Event& other) { return tick < other.tick; });
  const auto inserted = events_.insert(position, std::move(event));
  return static_cast<int>(inserted - events_.begin());
}

void Track::remove(int first, int count) {
  if (first < 0 || count <= 0 || first >= eventCount()) return;
  // A range past the end is cut short: with 10 Events, remove(8, 5) erases indexes 8 and 9.
  const int end = std::min(eventCount(), first + count);
  events_.erase(events_.begin() + first, events_.begin() + end);
  fit();
}

void Track::clear() {
  EventArray().swap(events_);
}

void Track::fit() {
  // Growth at most doubles the array; after removals it is kept within that bound too.
  if (events_.empty()) {
    EventArray().swap(events_);
  } else if (events_.capacity() > 2 * events_.size() + kBlock) {
    events_.shrink_to_fit();
  }
}

}  // namespace davuvi
