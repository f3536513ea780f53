/*
 * Pastes clipboard slots into consecutive tracks of the Song. PlacementOf turns the target into
 * the first and last target tracks, a start tick, a last allowed tick and a ticks-per-quarter
 * scale. CheckPaste walks the same records RunPaste will place and refuses a tick that does not
 * fit. RunPaste builds the shifted Events for each target track and merges them in. PasteCommand
 * runs the check, then RunPaste inside PerformEdit, and returns where the cursor goes.
 */
#include "edit/ClipboardPaste.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>

#include "edit/Clipboard.h"
#include "edit/EditRun.h"
#include "song/Song.h"

namespace davuvi {
namespace {

constexpr std::uint32_t kWaveEndLength = 0xFFFFFFFF;

bool TickBefore(const Event& a, const Event& b) {
  return a.tick < b.tick;
}

// Puts the pasted Events (in tick order) into the track as if each were inserted in turn after
// every Event at or before its tick: one merge, the track's own Events first on equal ticks.
void MergeIntoTrack(Track& track, EventArray& pasted) {
  EventArray& events = track.mutableEvents();
  const std::size_t own = events.size();
  // Reserving first means the appends below need at most one reallocation.
  events.reserve(own + pasted.size());
  std::move(pasted.begin(), pasted.end(), std::back_inserter(events));
  const auto middle = events.begin() + static_cast<std::ptrdiff_t>(own);
  // Own Events up to and including the first pasted tick are already in place, so the stable merge
  // covers only the tail. With own ticks 0,10,20,30 and pasted ticks 20,25, firstMoved points at
  // 30; merging [30] with [20,25] gives 0,10,20,20,25,30, with the own 20 first. This needs pasted
  // to be non-empty, because middle is dereferenced.
  const auto firstMoved = std::upper_bound(events.begin(), middle, *middle, TickBefore);
  std::inplace_merge(firstMoved, middle, events.end(), TickBefore);
}

// Where a paste puts its records: the first target cell, the last Tick a record may take (the
// Selection's end), and the scaling of ticks between the two Songs' ticks per quarter.
struct Placement {
  int firstTrack = 0;
  int lastTrack = kTrackSlots - 1;
  Measure measure = 0;
  std::int64_t start = 0;
  // With no Selection the limit stays at the maximum, so only FitsInTicks bounds the paste.
  std::int64_t limit = std::numeric_limits<std::int64_t>::max();  // the Selection's last Tick
  std::int64_t songQuarter = 1;
  std::int64_t clipQuarter = 1;
  bool scale = false;

  std::int64_t scaled(std::int64_t value) const {
    // The multiplication comes before the truncating division. For example, clip 480 and song 960
    // turn tick 240 into 480.
    return scale ? value * songQuarter / clipQuarter : value;
  }
  // The target track of a clipboard slot, or -1 past the last one allowed.
  int targetOf(const MidiClipboard& clipboard, int source) const {
    // Keeps the clipboard's track offsets. For example, clipboard.firstTrack 3, firstTrack 10 and
    // source 5 give slot 12.
    const int slot = firstTrack + (source - clipboard.firstTrack);
    return slot > lastTrack ? -1 : slot;
  }
};

Placement PlacementOf(const Song& song, const MidiClipboard& clipboard, const PasteTarget& target) {
  Placement placement;
  placement.firstTrack = target.cursorTrack;
  placement.measure = target.cursorMeasure;
  if (const Selection* selection = target.selection ? &*target.selection : nullptr) {
    placement.firstTrack = selection->firstTrack;
    placement.measure = selection->firstMeasure;
    placement.lastTrack = std::min(selection->lastTrack, kTrackSlots - 1);
    // One tick before the measure after the Selection, which is the Selection's last Tick.
    placement.limit = song.MeasureToTick(selection->lastMeasure + 1) - 1;
  }
  placement.start = song.MeasureToTick(placement.measure);
  placement.songQuarter = song.ticksPerQuarter;
  placement.clipQuarter = clipboard.ticksPerQuarter;
  // A clipboard ticksPerQuarter of 0 or less turns scaling off, which also avoids dividing by
  // zero.
  placement.scale = placement.clipQuarter > 0 && placement.clipQuarter != placement.songQuarter;
  return placement;
}

}  // namespace

Status CheckPaste(const Song& song, const MidiClipboard& clipboard, const PasteTarget& target) {
  if (clipboard.empty()) return {};
  const Placement placement = PlacementOf(song, clipboard, target);
  for (int source = clipboard.firstTrack; source <= clipboard.lastTrack; ++source) {
    // Targets grow with source, so once one lies past lastTrack, all later ones do too.
    if (placement.targetOf(clipboard, source) < 0) break;
    for (const Event& record : clipboard.slots[static_cast<std::size_t>(source)]) {
      const std::int64_t tick = placement.start + placement.scaled(record.tick);
      // Scaling keeps the records' tick order, so the later records of this slot are past the
      // limit as well.
      if (tick > placement.limit) break;
      if (!FitsInTicks(tick)) return Failure(std::string(kBeyondSongEnd));
    }
  }
  return {};
}

PasteResult RunPaste(Song& song, const MidiClipboard& clipboard, const PasteTarget& target,
                     EditListener* listener) {
  PasteResult result;
  result.cursorTrack = target.cursorTrack;
  result.cursorMeasure = target.cursorMeasure;
  // With an empty clipboard, ran stays false and the cursor is unchanged.
  if (clipboard.empty()) return result;
  result.ran = true;

  assert(CheckPaste(song, clipboard, target).ok());
  const Placement placement = PlacementOf(song, clipboard, target);
  result.cursorTrack = placement.firstTrack;
  result.cursorMeasure = placement.measure;
  const bool selected = target.selection.has_value();

  EditRun run(song, listener, kPasteProgress);
  std::int64_t latest = 0;
  for (int source = clipboard.firstTrack; source <= clipboard.lastTrack; ++source) {
    const int slot = placement.targetOf(clipboard, source);
    if (slot < 0) break;
    const EventArray& records = clipboard.slots[static_cast<std::size_t>(source)];
    EventArray pasted;
    for (const Event& record : records) {
      const std::int64_t tick = placement.start + placement.scaled(record.tick);
      // The rest of the slot lies beyond the Selection.
      if (tick > placement.limit) break;
      Event& event = pasted.emplace_back(record);
      event.tick = static_cast<std::uint32_t>(tick);
      // Lengths scale with the same ratio. A length equal to kWaveEndLength is kept as is, and a
      // scaled length is capped one below it, so scaling never produces that value.
      if (placement.scale && event.length != kWaveEndLength)
        event.length = static_cast<std::uint32_t>(
            std::min<std::int64_t>(placement.scaled(event.length), kWaveEndLength - 1));
    }
    // Skipping empty slots also keeps MergeIntoTrack's precondition of a non-empty paste.
    if (pasted.empty()) continue;
    if (listener) listener->trackEdited(slot);
    // pasted is in tick order, so back() holds this slot's largest tick.
    latest = std::max<std::int64_t>(latest, pasted.back().tick);
    result.pasted += pasted.size();
    MergeIntoTrack(song.track(slot), pasted);
  }
  run.changed(result.pasted > 0);
  if (!selected && result.pasted > 0) {
    const Measure next = song.TickToMbt(static_cast<std::uint32_t>(latest)).measure + 1;
    // The cursor moves to the measure after the latest pasted Event only when that measure is
    // below kRulerLength.
    if (next < kRulerLength) result.cursorMeasure = next;
  }
  return result;
}

Result<PasteResult> PasteCommand(EditContext& context, const MidiClipboard& clipboard,
                                 const PasteTarget& target) {
  // An empty clipboard takes no check and no undo level.
  if (clipboard.empty()) return RunPaste(context.song, clipboard, target, context.listener);
  if (Status check = CheckPaste(context.song, clipboard, target); !check)
    return Failure(check.error());
  PasteResult result;
  PerformEdit(context, kPasteLabel, [&] {
    result = RunPaste(context.song, clipboard, target, context.listener);
    // The lambda's result tells PerformEdit whether anything changed.
    return result.pasted > 0;
  });
  return result;
}

}  // namespace davuvi
