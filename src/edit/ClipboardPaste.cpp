#include "edit/ClipboardPaste.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>

#include "edit/Clipboard.h"
#include "edit/EditRun.h"
#include "edit/UndoRecorder.h"

namespace davuvi {
namespace {

constexpr std::uint32_t kWaveEndLength = 0xFFFFFFFF;
constexpr std::uint64_t kLastTick = std::numeric_limits<std::uint32_t>::max();

bool TickBefore(const Event& a, const Event& b) {
  return a.tick < b.tick;
}

// Puts the pasted Events (in tick order) into the track as if each were inserted in turn after
// every Event at or before its tick: one merge, the track's own Events first on equal ticks.
void MergeIntoTrack(Track& track, EventArray& pasted) {
  EventArray& events = track.mutableEvents();
  const std::size_t own = events.size();
  events.reserve(own + pasted.size());
  std::move(pasted.begin(), pasted.end(), std::back_inserter(events));
  const auto middle = events.begin() + static_cast<std::ptrdiff_t>(own);
  const auto firstMoved = std::upper_bound(events.begin(), middle, *middle, TickBefore);
  std::inplace_merge(firstMoved, middle, events.end(), TickBefore);
}

}  // namespace

PasteResult RunPaste(Song& song, const MidiClipboard& clipboard, const PasteTarget& target,
                     EditListener* listener) {
  PasteResult result;
  result.cursorTrack = target.cursorTrack;
  result.cursorMeasure = target.cursorMeasure;
  if (clipboard.empty()) return result;
  result.ran = true;

  const Selection* selection = target.selection ? &*target.selection : nullptr;
  if (selection) {
    result.cursorTrack = selection->firstTrack;
    result.cursorMeasure = selection->firstMeasure;
  }
  const int lastTrack = selection ? selection->lastTrack : kTrackSlots - 1;
  const std::uint64_t start = song.MeasureToTick(static_cast<std::uint16_t>(result.cursorMeasure));
  const std::uint64_t limit = selection
                                  ? std::uint64_t{song.MeasureToTick(
                                        static_cast<std::uint16_t>(selection->lastMeasure + 1))} -
                                        1
                                  : kLastTick;
  const std::int64_t songQuarter = song.ticksPerQuarter;
  const std::int64_t clipQuarter = clipboard.ticksPerQuarter;
  const bool scale = clipQuarter > 0 && clipQuarter != songQuarter;
  const auto scaled = [&](std::uint64_t value) {
    return scale ? value * static_cast<std::uint64_t>(songQuarter) /
                       static_cast<std::uint64_t>(clipQuarter)
                 : value;
  };

  EditRun run(song, listener, kPasteProgress);
  std::uint64_t latest = 0;
  for (int source = clipboard.firstTrack; source <= clipboard.lastTrack; ++source) {
    const int slot = result.cursorTrack + (source - clipboard.firstTrack);
    if (slot >= kTrackSlots || slot > lastTrack) break;
    const EventArray& records = clipboard.slots[static_cast<std::size_t>(source)];
    EventArray pasted;
    for (const Event& record : records) {
      const std::uint64_t tick = start + scaled(record.tick);
      // The rest of the slot lies beyond the Selection (or beyond the last tick there is).
      if (tick > limit) break;
      Event& event = pasted.emplace_back(record);
      event.tick = static_cast<std::uint32_t>(tick);
      if (scale && event.length != kWaveEndLength)
        event.length = static_cast<std::uint32_t>(std::min(scaled(event.length), kLastTick - 1));
    }
    if (pasted.empty()) continue;
    if (listener) listener->trackEdited(slot);
    latest = std::max<std::uint64_t>(latest, pasted.back().tick);
    result.pasted += pasted.size();
    MergeIntoTrack(song.track(slot), pasted);
  }
  run.changed(result.pasted > 0);
  if (!selection && result.pasted > 0) {
    const int next = song.TickToMbt(static_cast<std::uint32_t>(latest)).measure + 1;
    if (next < kRulerLength) result.cursorMeasure = next;
  }
  return result;
}

PasteResult PasteCommand(Song& song, UndoRecorder& undo, const MidiClipboard& clipboard,
                         const PasteTarget& target, EditListener* listener) {
  if (clipboard.empty()) return RunPaste(song, clipboard, target, listener);
  undo.record_undo(kPasteLabel);
  return RunPaste(song, clipboard, target, listener);
}

}  // namespace davuvi
