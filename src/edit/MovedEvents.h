#pragma once
// Putting a track back in order after an edit function gave some of its Events new ticks. The
// dialogs' operations move one Event at a time, from the first to the last: each is taken out and
// inserted again after the Events already at its new tick. Doing that literally shifts the array
// once per Event; this gives the same order in one pass.

#include <cstddef>
#include <vector>

#include "song/Track.h"

namespace davuvi {

// Merges the moved Events (in the order they were moved) behind the kept ones, which fill
// events[0, kept) in tick order: at every tick first the kept Events, then the moved ones.
void MergeMovedEvents(EventArray& events, std::size_t kept, std::vector<Event>& moved);

// Walks the Events from first to last; place(event) gives an Event its new tick and returns
// true when it moved. The Events that did not move must keep their ticks. The order afterwards is
// the one that taking out each moved Event and inserting it again after all Events whose tick is
// less than or equal to its new tick would give. Returns whether any Event moved.
template <typename Place>
bool MoveEventsInOrder(EventArray& events, Place place) {
  std::vector<Event> moved;
  std::size_t kept = 0;
  for (std::size_t index = 0; index < events.size(); ++index) {
    if (place(events[index])) {
      moved.push_back(std::move(events[index]));
    } else {
      if (kept != index) events[kept] = std::move(events[index]);
      ++kept;
    }
  }
  if (moved.empty()) return false;
  MergeMovedEvents(events, kept, moved);
  return true;
}

}  // namespace davuvi
