/*
 * Converts between Ticks, measure/beat/tick positions and milliseconds by walking the meter and
 * tempo maps from their first entry on each call, so the results rely on the maps being in
 * ascending order. Meter entries are keyed by measure; tempo and key entries are keyed by Tick.
 * InsertMeter therefore turns its Tick into a measure before storing it. Every map edit goes
 * through InsertMapEntry and, unless told to wait, rebuilds the master ruler. Measure arithmetic
 * is done in 64 bits and held at 2^62, so far measures cannot overflow.
 */
#include "song/Song.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace davuvi {

std::string MbtText(const Mbt& position, int measureDigits) {
  char text[48];
  // Measure and beat print 1-based. %0* pads the measure to measureDigits but never cuts a longer
  // one, so {0, 0, 5} gives "0001:01:005".
  std::snprintf(text, sizeof text, "%0*lld:%02d:%03d", measureDigits,
                static_cast<long long>(position.measure + 1), position.beat + 1, position.tick);
  return text;
}

Song::Song() {
  ResetMaps();
}

int Song::trackCount() const {
  // Scans downward, so the first used slot found is the highest. Unused slots below it still
  // count.
  for (int slot = kTrackSlots - 1; slot >= 0; --slot)
    if (track(slot).used()) return slot + 1;
  return 0;
}

std::size_t Song::eventCount() const {
  std::size_t count = 0;
  for (const Track& t : tracks) count += t.events().size();
  return count;
}

std::int32_t Song::TicksPerBeat(std::int32_t denominator) const {
  // 4 x ticksPerQuarter / denominator, truncated: 8 gives ticksPerQuarter / 2, 32 gives / 8.
  // A beat never shrinks to 0 Ticks, which would make every position conversion divide by zero.
  if (denominator <= 0) denominator = 4;
  const std::int64_t ticks = 4LL * ticksPerQuarter / denominator;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(ticks, 1, 1 << 30));
}

Mbt Song::TickToMbt(std::uint32_t tick) const {
  const std::int64_t t = tick;
  std::int64_t measure = 0;
  std::int64_t accumulated = 0;
  std::int64_t segmentStart = 0;
  std::int64_t ticksPerMeasure = 0;
  // With an empty meter map, ticksPerMeasure stays 0, so every Tick falls in measure 0 and is
  // counted in quarters.
  std::int64_t ticksPerBeat = ticksPerQuarter > 0 ? ticksPerQuarter : 1;
  const std::size_t entries = std::min(meterMap.size(), kMapCapacity);
  bool inEarlierMeter = false;
  for (std::size_t i = 0; i < entries; ++i) {
    const MeterEntry& entry = meterMap[i];
    // Adds the Ticks from the previous entry's measure to this one at the previous meter. For the
    // first entry ticksPerMeasure is 0, so nothing is added.
    accumulated += (entry.measure - measure) * ticksPerMeasure;
    // This entry starts after the Tick, so the Tick lies in the previous meter, whose values are
    // still held in measure, segmentStart and ticksPerMeasure.
    if (accumulated > t) {
      inEarlierMeter = true;
      break;
    }
    measure = entry.measure;
    segmentStart = accumulated;
    ticksPerBeat = TicksPerBeat(entry.denominator);
    ticksPerMeasure = std::max<std::int64_t>(1, entry.numerator * ticksPerBeat);
  }
  // The last meter goes on to the end of the song.
  if (ticksPerMeasure > 0 && (inEarlierMeter || t >= segmentStart)) {
    // For 4/4 at 120 Ticks per quarter a measure is 480 Ticks. Tick 1000 gives 2 whole measures
    // and accumulated 960, and the 40 left give beat 0, tick 40.
    const std::int64_t measures = (t - segmentStart) / ticksPerMeasure;
    measure += measures;
    accumulated = segmentStart + measures * ticksPerMeasure;
  }
  // A Tick on the first Tick of a measure has beat and tick 0.
  if (accumulated >= t) return {measure, 0, 0};
  return {measure, static_cast<std::int32_t>((t - accumulated) / ticksPerBeat),
          static_cast<std::int32_t>((t - accumulated) % ticksPerBeat)};
}

namespace {
// Far past the largest Tick the sums stop growing, so they never overflow; up to there they are
// exact.
constexpr std::int64_t kBeyondTicks = std::int64_t{1} << 62;

std::int64_t AddMeasures(std::int64_t tick, Measure measures, std::int64_t ticksPerMeasure) {
  // Compares measures with the room left below 2^62 by dividing, so an overflowing product is
  // never formed.
  if (ticksPerMeasure > 0 && measures > (kBeyondTicks - tick) / ticksPerMeasure)
    return kBeyondTicks;
  return std::min(kBeyondTicks, tick + measures * ticksPerMeasure);
}
}  // namespace

Result<std::uint32_t> Song::MbtToTick(Measure measure, std::int32_t beat, std::int32_t tick) const {
  if (measure < 0) return Failure("measure minimum is 1");
  if (beat < 0) return Failure("beat minimum is 1");
  if (tick < 0) return Failure("tick minimum is 0");

  // Beat and tick are checked against the meter in force at that measure. In 3/4 at 120 Ticks per
  // quarter, beat may be 0 to 2 and tick 0 to 119.
  const MeasureStart start = StartOf(measure);
  if (beat > start.numerator - 1)
    return Failure("beat maximum is " + std::to_string(start.numerator));
  if (tick > start.ticksPerBeat - 1)
    return Failure("tick maximum is " + std::to_string(start.ticksPerBeat - 1));
  const std::int64_t position = start.tick + std::int64_t{beat} * start.ticksPerBeat + tick;
  // A measure far past the end gets a start held at 2^62, so it is refused here too.
  if (!FitsInTicks(position))
    return Failure("measure maximum is " + std::to_string(TickToMeasure(kLargestTick) + 1));
  return static_cast<std::uint32_t>(position);
}

Song::MeasureStart Song::StartOf(Measure measure) const {
  MeasureStart start;
  start.ticksPerBeat = ticksPerQuarter > 0 ? ticksPerQuarter : 1;
  Measure reached = 0;
  std::int64_t ticksPerMeasure = 0;
  const std::size_t entries = std::min(meterMap.size(), kMapCapacity);
  for (std::size_t i = 0; i < entries; ++i) {
    const MeterEntry& entry = meterMap[i];
    // Stops at the last entry at or before the measure. The measures from that entry up to the
    // asked one are added after the loop at that entry's meter.
    if (entry.measure > measure) break;
    start.tick = AddMeasures(start.tick, entry.measure - reached, ticksPerMeasure);
    reached = entry.measure;
    start.numerator = entry.numerator;
    start.ticksPerBeat = TicksPerBeat(entry.denominator);
    ticksPerMeasure = std::int64_t{entry.numerator} * start.ticksPerBeat;
    if (entry.measure == measure) break;
  }
  start.tick = AddMeasures(start.tick, measure - reached, ticksPerMeasure);
  return start;
}

std::int64_t Song::MeasureToTick(Measure measure) const {
  // Negative measures are held to measure 0.
  return StartOf(std::max<Measure>(measure, 0)).tick;
}

Measure Song::TickToMeasure(std::uint32_t tick) const {
  return TickToMbt(tick).measure;
}

double Song::TickToMs(std::int64_t tick) const {
  const double quarter = ticksPerQuarter > 0 ? ticksPerQuarter : 1;
  // With no tempo map, 120 bpm applies. At 120 Ticks per quarter one Tick is 60000 / 14400, about
  // 4.17 ms.
  if (tempoMap.empty()) return static_cast<double>(tick) * 60000.0 / (quarter * 120.0);
  // Negative Ticks are timed at the first tempo.
  if (tick < 0) return static_cast<double>(tick) * 60000.0 / (quarter * tempoMap.front().bpm);
  double ms = 0.0;
  // Sums each tempo segment up to the Tick. With 120 bpm at 0, 60 bpm at 480 and 120 Ticks per
  // quarter, Tick 600 is 2000 ms plus 120 Ticks at 60 bpm (1000 ms), giving 3000 ms.
  for (std::size_t i = 0; i < tempoMap.size(); ++i) {
    // The first segment starts at Tick 0 whatever the first entry's Tick, so the first tempo also
    // covers any Ticks before it.
    const std::int64_t start = i == 0 ? 0 : tempoMap[i].tick;
    const bool last = i + 1 == tempoMap.size();
    const std::int64_t end = last ? tick : std::min<std::int64_t>(tick, tempoMap[i + 1].tick);
    if (end > start) ms += static_cast<double>(end - start) * 60000.0 / (quarter * tempoMap[i].bpm);
    // Stops once the Tick lies within this segment. The last segment has no end.
    if (last || tick <= tempoMap[i + 1].tick) break;
  }
  return ms;
}

std::int64_t Song::MsToTick(double ms) const {
  const double quarter = ticksPerQuarter > 0 ? ticksPerQuarter : 1;
  // A hair of tolerance so that MsToTick(TickToMs(t)) gives t back despite rounding.
  constexpr double kEpsilon = 1e-6;
  if (tempoMap.empty())
    return static_cast<std::int64_t>(std::floor(ms * quarter * 120.0 / 60000.0 + kEpsilon));
  if (ms < 0)
    return static_cast<std::int64_t>(
        std::floor(ms * quarter * tempoMap.front().bpm / 60000.0 + kEpsilon));
  double remaining = ms;
  // Mirrors TickToMs: whole segments are taken off until the remaining time falls inside one. In
  // the example above, 3000 ms uses up the 2000 ms segment, and the 1000 ms left at 0.12 Ticks per
  // ms gives 480 + 120 = 600.
  for (std::size_t i = 0; i < tempoMap.size(); ++i) {
    const std::int64_t start = i == 0 ? 0 : tempoMap[i].tick;
    const double ticksPerMs = quarter * tempoMap[i].bpm / 60000.0;
    if (i + 1 < tempoMap.size()) {
      const double segmentMs = static_cast<double>(tempoMap[i + 1].tick - start) / ticksPerMs;
      if (remaining >= segmentMs) {
        remaining -= segmentMs;
        continue;
      }
    }
    return start + static_cast<std::int64_t>(std::floor(remaining * ticksPerMs + kEpsilon));
  }
  return 0;
}

double Song::TempoAt(std::uint32_t tick) const {
  // Before the first entry, the first entry's bpm applies. An empty map gives 120.
  double bpm = tempoMap.empty() ? 120.0 : tempoMap.front().bpm;
  for (const TempoEntry& entry : tempoMap) {
    if (entry.tick > tick) break;
    bpm = entry.bpm;
  }
  return bpm;
}

bool Song::InsertTempo(std::uint32_t tick, double bpm, Ruler ruler) {
  const bool stored =
      InsertMapEntry(tempoMap, TempoEntry{bpm, tick}, [](const TempoEntry& e) { return e.tick; });
  if (ruler == Ruler::Rebuild) RebuildMasterRuler();
  return stored;
}

bool Song::InsertMeter(std::uint32_t tick, std::int32_t numerator, std::int32_t denominator,
                       Ruler ruler) {
  // The Tick is turned into a measure under the current meters, so a Tick inside a measure places
  // the meter at that measure's start. An entry already at that measure is replaced.
  const MeterEntry entry{numerator, denominator, TickToMbt(tick).measure};
  const bool stored =
      InsertMapEntry(meterMap, entry, [](const MeterEntry& e) { return e.measure; });
  if (ruler == Ruler::Rebuild) RebuildMasterRuler();
  return stored;
}

bool Song::InsertKey(std::uint32_t tick, std::int32_t key, bool major, Ruler ruler) {
  const bool stored =
      InsertMapEntry(keyMap, KeyEntry{major, key, tick}, [](const KeyEntry& e) { return e.tick; });
  if (ruler == Ruler::Rebuild) RebuildMasterRuler();
  return stored;
}

void Song::ResetMaps() {
  // Each map gets one entry at the start: 120 bpm, 4/4, and no sharps or flats, major.
  tempoMap.assign(1, TempoEntry{120.0, 0});
  meterMap.assign(1, MeterEntry{4, 4, 0});
  keyMap.assign(1, KeyEntry{true, 0, 0});
  RebuildMasterRuler();
}

void Song::RebuildMasterRuler() {
  masterRuler.tempo.assign(kRulerLength, ' ');
  masterRuler.meter.assign(kRulerLength, ' ');
  masterRuler.key.assign(kRulerLength, ' ');
  const auto mark = [](std::string& row, std::int64_t measure, char letter) {
    // Entries at measure 600 or later have no place in the ruler and stay unmarked.
    if (measure >= 0 && measure < kRulerLength) row[static_cast<std::size_t>(measure)] = letter;
  };
  for (const TempoEntry& e : tempoMap) mark(masterRuler.tempo, TickToMbt(e.tick).measure, 'T');
  for (const MeterEntry& e : meterMap) mark(masterRuler.meter, e.measure, 'M');
  for (const KeyEntry& e : keyMap) mark(masterRuler.key, TickToMbt(e.tick).measure, 'K');
}

void Song::Empty(bool resetChannelLabels, bool keepEventArrays) {
  copyright.clear();
  for (Track& t : tracks) {
    t.name.clear();
    if (resetChannelLabels) t.channelLabel = "--";
    if (keepEventArrays)
      t.clearKeepingArray();
    else
      t.clear();
  }
  ResetMaps();
}

}  // namespace davuvi
