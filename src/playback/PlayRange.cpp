/*
 * Works out the tick bounds of a run from the Song. It scans every Track's Events for the last
 * tick at which anything sounds. It then turns measures into ticks with the Song's conversions,
 * holding each result with HeldToTicks.
 */
#include "playback/PlayRange.h"

#include <algorithm>

#include "song/Song.h"

namespace davuvi {
namespace {

// The length a WaveOn carries when it plays its whole wave.
constexpr std::uint32_t kWholeWave = 0xFFFFFFFF;

}  // namespace

std::uint32_t LastSoundingTick(const Song& song, const WaveDuration& waveDuration) {
  std::uint64_t last = 0;
  for (const Track& track : song.tracks) {
    for (const Event& event : track.events()) {
      std::uint64_t end = event.tick;
      if (event.type() == EventType::NoteOn) {
        end += event.length;
      } else if (event.type() == EventType::WaveOn) {
        // A whole-wave WaveOn gets its end in milliseconds: the wave's duration is added to the
        // Event's time, converted back to ticks, and held at 0 if negative. Without a
        // waveDuration, only its tick counts.
        if (event.length != kWholeWave) {
          end += event.length;
        } else if (waveDuration) {
          const double endMs = song.TickToMs(event.tick) + waveDuration(event);
          end = static_cast<std::uint64_t>(std::max<std::int64_t>(song.MsToTick(endMs), 0));
        }
      }
      last = std::max(last, end);
    }
  }
  // Capped one below the largest 32-bit value, so the result never equals kWholeWave.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(last, 0xFFFFFFFEu));
}

std::uint32_t PlayStartTick(const Song& song, std::int64_t cursorMeasure) {
  return HeldToTicks(song.MeasureToTick(cursorMeasure));
}

std::uint32_t MeasureEndTick(const Song& song, std::int64_t measure) {
  // A measure's last tick is the tick before the next measure's first tick.
  return HeldToTicks(song.MeasureToTick(measure + 1) - 1);
}

std::uint32_t PlayEndTick(const Song& song, std::int64_t cursorMeasure,
                          std::optional<MeasureRange> selection, const WaveDuration& waveDuration) {
  if (selection) return MeasureEndTick(song, selection->last);
  const Measure lastMeasure = song.TickToMeasure(LastSoundingTick(song, waveDuration));
  // If the last sound lies in measure 5, a cursor at measure 3 ends the run at the first tick of
  // measure 7. A cursor at measure 9 ends it at measure 9's first tick.
  return HeldToTicks(song.MeasureToTick(std::max(lastMeasure + 2, cursorMeasure)));
}

}  // namespace davuvi
