#include "playback/LatencyShift.h"

#include <algorithm>
#include <cmath>

#include "song/Song.h"

namespace davuvi {
namespace {

bool IsSamplerEvent(const Event& event, bool anyRouted, const ShiftSettings& settings,
                    const ShiftSources& sources) {
  const std::uint8_t type = event.type();
  if (type == EventType::Sysex)
    return anyRouted && settings.midiLatencyMs < settings.samplerLatencyMs;
  if (!IsChannelStatus(event.status) || type == EventType::ChanPrefx) return false;
  return sources.isRouted && sources.isRouted(event.channel());
}

// ms converted to ticks at the tempo in force at tick.
double MsToTicksAt(const Song& song, std::uint32_t tick, double ms) {
  return ms * song.ticksPerQuarter * song.TempoAt(tick) / 60000.0;
}

// Re-inserts each moved Event that now breaks the order behind all Events at or before its new
// tick; the others only take their new tick.
void Reorder(EventArray& events, std::vector<std::uint8_t>& moved) {
  std::size_t i = 0;
  while (i < events.size()) {
    if (!moved[i]) {
      ++i;
      continue;
    }
    moved[i] = 0;
    const bool outOfOrder = i == 0 || i + 1 == events.size() ||
                            events[i].tick < events[i - 1].tick ||
                            events[i].tick > events[i + 1].tick;
    if (!outOfOrder) {
      ++i;
      continue;
    }
    Event event = std::move(events[i]);
    events.erase(events.begin() + static_cast<std::ptrdiff_t>(i));
    moved.erase(moved.begin() + static_cast<std::ptrdiff_t>(i));
    // The Events behind may still wait for their own move, so the array is searched, not halved.
    const auto at = std::find_if(events.begin(), events.end(),
                                 [&](const Event& e) { return e.tick > event.tick; });
    const auto index = static_cast<std::size_t>(at - events.begin());
    events.insert(at, std::move(event));
    moved.insert(moved.begin() + static_cast<std::ptrdiff_t>(index), 0);
    // Re-inserted further on, the Event left its place to the next one.
    if (index <= i) ++i;
  }
}

}  // namespace

std::vector<ShiftedTrack> ShiftedCopies(const Song& song, const ShiftSettings& settings,
                                        const ShiftSources& sources) {
  bool anyRouted = false;
  for (int channel = 0; channel < 16 && sources.isRouted; ++channel)
    anyRouted |= sources.isRouted(channel);
  std::vector<ShiftedTrack> copies;
  for (int slot = 0; slot < kTrackSlots; ++slot) {
    const Track& track = song.track(slot);
    if (track.empty()) continue;
    Track* copy = nullptr;
    std::vector<std::uint8_t> moved;
    for (int i = 0; i < track.eventCount(); ++i) {
      const Event& event = track[i];
      double ticks = 0;
      if (sources.anchorMs) ticks += MsToTicksAt(song, event.tick, sources.anchorMs(event));
      if (!settings.render) {
        const int latency = IsSamplerEvent(event, anyRouted, settings, sources)
                                ? settings.samplerLatencyMs
                                : settings.midiLatencyMs;
        if (latency > 0) ticks += MsToTicksAt(song, event.tick, latency);
      }
      const auto earlier = static_cast<std::int64_t>(ticks);
      if (earlier <= 0) continue;
      const auto newTick =
          static_cast<std::uint32_t>(std::max<std::int64_t>(std::int64_t{event.tick} - earlier, 0));
      if (newTick == event.tick) continue;
      if (copy == nullptr) {
        copies.push_back({slot, std::make_unique<Track>(track)});
        copy = copies.back().track.get();
        moved.assign(static_cast<std::size_t>(track.eventCount()), 0);
      }
      (*copy)[i].tick = newTick;
      moved[static_cast<std::size_t>(i)] = 1;
    }
    if (copy != nullptr) Reorder(copy->mutableEvents(), moved);
  }
  return copies;
}

}  // namespace davuvi
