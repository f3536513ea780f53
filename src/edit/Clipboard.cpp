/*
 * Copies and cuts the Events of the selected tracks that lie in an inclusive tick range and pass
 * the filter. It stores them per source track in the clipboard, with ticks made relative to From
 * and playback state reset. Both paths find the range by binary search on each tick-sorted track.
 * Cutting then compacts the block in place and erases its tail, so Events after Thru keep their
 * ticks. StartFilling runs before any filling, clearing the old contents and recording the track
 * span and ticks per quarter.
 */
#include "edit/Clipboard.h"

#include <algorithm>

#include "edit/EditRun.h"

namespace davuvi {
namespace {

// The Events of a track with From <= tick <= Thru: one block, the track being in tick order.
template <typename Events>
auto RangeBlock(Events& events, const EditRange& range) {
  // Example: ticks 0, 96, 96, 192, 240 with From 96 and Thru 192 give the block 96, 96, 192. The
  // upper bound is searched only from first onward.
  const auto first =
      std::lower_bound(events.begin(), events.end(), range.from,
                       [](const Event& event, std::uint32_t tick) { return event.tick < tick; });
  const auto last =
      std::upper_bound(first, events.end(), range.thru,
                       [](std::uint32_t tick, const Event& event) { return tick < event.tick; });
  return std::pair{first, last};
}

bool Passes(const Event& event, const EventFilter* filter) {
  // A null filter, as RunCutSelection passes, lets every Event in the range through.
  return filter == nullptr || PassesFilter(event, *filter);
}

void StartFilling(MidiClipboard& clipboard, const Song& song, const Selection& selection) {
  clipboard.clear();
  clipboard.ticksPerQuarter = song.ticksPerQuarter;
  clipboard.firstTrack = selection.firstTrack;
  clipboard.lastTrack = selection.lastTrack;
}

// Cut with or without the filter: candidates go to the clipboard (when there is one) in their
// order, the rest of the track closes up behind them without moving in time.
bool CutEvents(Song& song, const Selection& selection, const EditRange& range,
               const EventFilter* filter, MidiClipboard* clipboard, EditListener* listener) {
  EditRun run(song, listener, kCutProgress);
  run.touchTracks(selection);
  if (clipboard) StartFilling(*clipboard, song, selection);
  for (int slot = selection.firstTrack; slot <= selection.lastTrack; ++slot) {
    Track& track = song.track(slot);
    auto [first, last] = RangeBlock(track.mutableEvents(), range);
    EventArray* kept = clipboard ? &clipboard->slots[static_cast<std::size_t>(slot)] : nullptr;
    // write never passes read, so kept Events slide down over the holes left by moved-out ones and
    // keep their order.
    auto write = first;
    for (auto read = first; read != last; ++read) {
      if (Passes(*read, filter)) {
        if (kept) {
          kept->push_back(std::move(*read));
          // Ticks become relative to From: an Event at 480 cut with From 384 is stored at 96.
          kept->back().tick -= range.from;
          kept->back().playback = {};
        }
        continue;
      }
      if (write != read) *write = std::move(*read);
      ++write;
    }
    // When no Event passed, the track is left as it was and is not marked changed.
    if (write == last) continue;
    // Erasing from write to last removes the moved-from leftovers, and Events after the range stay
    // where they are.
    track.mutableEvents().erase(write, last);
    track.fit();
    run.changed();
  }
  return run.anythingChanged();
}

}  // namespace

bool MidiClipboard::holdsEvents() const {
  if (empty()) return false;
  for (int slot = firstTrack; slot <= lastTrack; ++slot)
    if (!slots[static_cast<std::size_t>(slot)].empty()) return true;
  return false;
}

void MidiClipboard::clear() {
  // Every slot, not only those of the last source span, is replaced by a fresh empty array.
  for (EventArray& slot : slots) EventArray().swap(slot);
  firstTrack = lastTrack = -1;
}

std::size_t RunCopy(const Song& song, const Selection& selection, const EditRange& range,
                    const EventFilter& filter, MidiClipboard& clipboard, EditListener* listener) {
  StartFilling(clipboard, song, selection);
  std::size_t copied = 0;
  for (int slot = selection.firstTrack; slot <= selection.lastTrack; ++slot) {
    const auto [first, last] = RangeBlock(song.track(slot).events(), range);
    EventArray& kept = clipboard.slots[static_cast<std::size_t>(slot)];
    // Counting first lets the slot reserve exactly the number of copies the loop appends.
    kept.reserve(static_cast<std::size_t>(
        std::count_if(first, last, [&](const Event& event) { return Passes(event, &filter); })));
    for (auto it = first; it != last; ++it) {
      if (!Passes(*it, &filter)) continue;
      Event& copy = kept.emplace_back(*it);
      copy.tick -= range.from;
      copy.playback = {};
    }
    // StartFilling emptied this slot, so its size is the number of Events just copied.
    copied += kept.size();
  }
  if (listener) listener->finished(copied > 0);
  return copied;
}

bool RunCut(Song& song, const Selection& selection, const EditRange& range,
            const EventFilter& filter, MidiClipboard* clipboard, EditListener* listener) {
  return CutEvents(song, selection, range, &filter, clipboard, listener);
}

bool RunCutSelection(Song& song, const Selection& selection, MidiClipboard& clipboard,
                     EditListener* listener) {
  return CutEvents(song, selection, DefaultEditRange(song, selection), nullptr, &clipboard,
                   listener);
}

}  // namespace davuvi
