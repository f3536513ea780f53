/*
 * Chooses the dialog's default channels from per-channel Event counts, and rewrites the channel
 * nibble of matching channel Events in the selected tracks. The counts include only channel-status
 * Events. RunChannelChange alters an Event only when it is on the source channel and is a
 * candidate for the range and filter, and it recomputes channel labels only after a change.
 */
#include "edit/ChannelChange.h"

#include <array>

#include "song/Song.h"

namespace davuvi {
namespace {

using ChannelCounts = std::array<long long, 16>;

// Events per channel; text and Sysex Events have none.
void CountChannels(const Song& song, int firstTrack, int lastTrack, ChannelCounts& counts) {
  for (int slot = firstTrack; slot <= lastTrack; ++slot)
    for (const Event& event : song.track(slot).events())
      if (IsChannelStatus(event.status)) ++counts[static_cast<std::size_t>(event.channel())];
}

}  // namespace

ChannelChangeOptions ChannelChangeDefaults(const Song& song, const Selection& selection) {
  ChannelCounts counts{};
  CountChannels(song, selection.firstTrack, selection.lastTrack, counts);
  // Ties go to the lowest channel, since only a strictly larger or smaller count replaces the
  // current pick. Counts of 10 on channel 0, 2 on channel 3 and 10 on channel 9 give source 3 and
  // destination 0.
  int most = -1, fewest = -1;
  for (int channel = 0; channel < 16; ++channel) {
    const long long n = counts[static_cast<std::size_t>(channel)];
    if (n == 0) continue;
    if (most < 0 || n > counts[static_cast<std::size_t>(most)]) most = channel;
    if (fewest < 0 || n < counts[static_cast<std::size_t>(fewest)]) fewest = channel;
  }
  // With no channel Events in the selection, the defaults are channel 0 to channel 0.
  if (most < 0) return {0, 0};
  ChannelChangeOptions options{fewest, most};
  // Equal counts on every used channel also end up with source equal to destination: 5 on channel
  // 2 and 5 on channel 7 give 2 to 2.
  if (options.source != options.destination) return options;
  // One channel in the selection: offer the first channel nothing in the Song uses.
  ChannelCounts all{};
  CountChannels(song, 0, kTrackSlots - 1, all);
  // If every channel is used somewhere in the Song, the destination stays equal to the source.
  for (int channel = 0; channel < 16; ++channel) {
    if (all[static_cast<std::size_t>(channel)] == 0) {
      options.destination = channel;
      break;
    }
  }
  return options;
}

FieldCheck CheckChannelChange(const ChannelChangeOptions& options) {
  const auto real = [](int channel) { return channel >= 0 && channel <= 15; };
  if (!real(options.source) || !real(options.destination))
    return Failure(FieldError{std::string(kUnknownChannel), "", EditField::Other});
  return {};
}

bool RunChannelChange(Song& song, const Selection& selection, const EditRange& range,
                      const EventFilter& filter, const ChannelChangeOptions& options,
                      EditListener* listener) {
  EditRun run(song, listener, "Changing channel...");
  run.touchTracks(selection);
  // Only the low nibble is replaced and the message type in the high nibble is kept, so a note on
  // 0x92 moved to channel 5 becomes 0x95.
  const auto destination = static_cast<std::uint8_t>(options.destination & 0x0F);
  for (int slot = selection.firstTrack; slot <= selection.lastTrack; ++slot) {
    for (Event& event : song.track(slot).mutableEvents()) {
      if (!IsChannelStatus(event.status) || event.channel() != options.source) continue;
      if (!IsCandidate(event, range, filter)) continue;
      const auto status = static_cast<std::uint8_t>((event.status & 0xF0) | destination);
      // An unchanged status does not count as a change, so equal source and destination make the
      // run return false.
      run.changed(status != event.status);
      event.status = status;
    }
  }
  if (run.anythingChanged())
    RecomputeChannelLabels(song, selection.firstTrack, selection.lastTrack);
  return run.anythingChanged();
}

}  // namespace davuvi
