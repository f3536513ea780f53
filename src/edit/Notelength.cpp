/*
 * Sets the length of NoteOn and WaveOn candidates. The length is either a grid entry's text, read
 * through LeadingInteger, or the wave-end entry placed after the grid entries. CheckNotelength
 * refuses a negative length before the range checks, and RunNotelength writes the one length to
 * every matching Event.
 */
#include "edit/Notelength.h"

#include <algorithm>

#include "song/Song.h"

namespace davuvi {

std::array<std::string, kGridEntries + 1> NotelengthEntries(std::int32_t ticksPerQuarter) {
  std::array<std::string, kGridEntries + 1> entries;
  const auto grid = GridEntries(ticksPerQuarter);
  std::copy(grid.begin(), grid.end(), entries.begin());
  // The last slot holds the wave-end entry, after the kGridEntries grid texts.
  entries.back() = std::string(kWaveEndEntry);
  return entries;
}

NotelengthOptions DefaultNotelengthOptions(std::int32_t ticksPerQuarter) {
  // The default is the second grid entry.
  return {GridEntries(ticksPerQuarter)[1]};
}

RangeCheck CheckNotelength(const Song& song, const NotelengthOptions& options,
                           std::string_view fromText, std::string_view thruText, bool testRunning) {
  if (testRunning) return Failure(FieldError{std::string(kFirstStopTestMode), "", EditField::None});
  if (options.length != kWaveEndEntry && LeadingInteger(options.length) < 0)
    return Failure(FieldError{"Number of ticks must be at least 0", "", EditField::Other});
  return CheckEditRange(song, fromText, thruText);
}

bool RunNotelength(Song& song, const Selection& selection, const EditRange& range,
                   const EventFilter& filter, const NotelengthOptions& options,
                   EditListener* listener) {
  EditRun run(song, listener, kNotelengthProgress);
  run.touchTracks(selection);
  const bool waveEnd = options.length == kWaveEndEntry;
  // The check refuses a negative length; should one come here anyway, it counts as 0.
  const std::uint32_t length =
      waveEnd ? kWaveEndLength
              : static_cast<std::uint32_t>(std::max(LeadingInteger(options.length), 0));
  bool changed = false;

  const int last = std::min(selection.lastTrack, kTrackSlots - 1);
  for (int slot = std::max(selection.firstTrack, 0); slot <= last; ++slot) {
    for (Event& event : song.track(slot).mutableEvents()) {
      const std::uint8_t type = event.type();
      // With the wave-end entry only WaveOn Events change; otherwise both NoteOn and WaveOn do.
      if (type != EventType::WaveOn && (waveEnd || type != EventType::NoteOn)) continue;
      if (!IsCandidate(event, range, filter)) continue;
      // Only the length changes, never the tick, so the track stays in order without a merge.
      event.length = length;
      changed = true;
    }
  }
  run.changed(changed);
  return changed;
}

}  // namespace davuvi
