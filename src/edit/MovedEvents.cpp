#include "edit/MovedEvents.h"

#include <algorithm>

namespace davuvi {

void MergeMovedEvents(EventArray& events, std::size_t kept, std::vector<Event>& moved) {
  const auto byTick = [](const Event& a, const Event& b) { return a.tick < b.tick; };
  // Targets that grow with the old tick (rounding, a constant offset) arrive in order already;
  // otherwise equal targets keep the order in which their Events moved.
  if (!std::is_sorted(moved.begin(), moved.end(), byTick))
    std::stable_sort(moved.begin(), moved.end(), byTick);

  // From the back into the slots the moved Events left: on equal ticks the moved Event goes
  // behind the kept one.
  std::size_t left = moved.size();
  std::size_t out = kept + left;
  while (left > 0) {
    if (kept > 0 && events[kept - 1].tick > moved[left - 1].tick)
      events[--out] = std::move(events[--kept]);
    else
      events[--out] = std::move(moved[--left]);
  }
  moved.clear();
}

}  // namespace davuvi
