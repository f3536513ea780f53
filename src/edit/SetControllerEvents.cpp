#include "edit/SetControllerEvents.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "edit/ChannelChange.h"
#include "song/Song.h"

namespace davuvi {

Status CheckSetEventsSelection(const Selection& selection) {
  if (selection.firstTrack != selection.lastTrack)
    return Failure(std::string(kSetEventsNeedsOneTrack));
  return {};
}

FieldCheck CheckSetEvents(const SetEventsOptions& options) {
  // The count is checked because it sizes what is inserted: zero would divide the range by
  // nothing, and a mistyped huge number would fill the memory.
  if (options.count < 1 || options.count > kMaxSetEvents)
    return Failure(FieldError{std::string(kEventCountOutOfRange), "", EditField::Other});
  if (options.channel < 0 || options.channel > 15)
    return Failure(FieldError{std::string(kUnknownChannel), "", EditField::Other});
  return CheckControllerTarget(options.target);
}

bool RunSetControllerEvents(Song& song, const Selection& selection, const EditRange& range,
                            const SetEventsOptions& options, EditListener* listener) {
  EditRun run(song, listener, "Setting controller events...");
  if (options.count < 1) return false;
  Track& track = song.track(selection.firstTrack);
  if (listener) listener->trackEdited(selection.firstTrack);

  const std::uint8_t status =
      static_cast<std::uint8_t>(InfoOf(options.target.type).type | (options.channel & 0x0F));
  const bool drum = options.target.type == ValueEventType::DrumNrpn;
  const double step = (static_cast<double>(range.thru) - range.from + 1) / options.count;
  double x = range.from;
  std::vector<Event> added;
  added.reserve(static_cast<std::size_t>(options.count));
  for (int n = 0; n < options.count; ++n) {
    const auto tick = static_cast<std::uint32_t>(std::min<double>(x, range.thru));
    x += step;
    Event event = MakeChannelEvent(tick, status, static_cast<std::uint8_t>(options.target.index),
                                   64, kOtherEventLength);
    // Only a drum parameter names a key; every other Event keeps the usual data3.
    if (drum) event.data3 = static_cast<std::uint8_t>(options.target.drumKey);
    added.push_back(std::move(event));
  }

  // Each new Event goes after every Event at or before its tick, the earlier new ones included:
  // one merge that takes the track's own Events first on equal ticks.
  EventArray& events = track.mutableEvents();
  EventArray merged;
  merged.reserve(events.size() + added.size());
  std::merge(std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()),
             std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
             std::back_inserter(merged),
             [](const Event& a, const Event& b) { return a.tick < b.tick; });
  events.swap(merged);
  run.changed();
  return true;
}

}  // namespace davuvi
