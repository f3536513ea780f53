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
  const int end = std::min(eventCount(), first + count);
  events_.erase(events_.begin() + first, events_.begin() + end);
  fit();
}

void Track::clear() {
  std::vector<Event>().swap(events_);
}

void Track::fit() {
  // Keep slack below a quarter of the Events so a read Song stays compact.
  if (events_.empty()) {
    std::vector<Event>().swap(events_);
  } else if (events_.capacity() > events_.size() + events_.size() / 4 + kBlock) {
    events_.shrink_to_fit();
  }
}

}  // namespace davuvi
