/*
 * Works out the track view's cells and master marks in stages that must run in this order.
 * scanTrack records each track's instrument-changing Event indexes and its mode. buildTimeline
 * merges those into play order and simulates every channel's instruments. walkTrack groups a
 * track's Events by measure into TrackBars, with codes and names read from that timeline.
 * buildMasterMarks and findMeasureCount then handle the maps and the song length. compute runs
 * every stage for all tracks; update rescans only the named tracks and rewalks each row from the
 * earliest measure it or one of its channels changed. Names are interned in names_, which bars
 * index.
 */
#include "views/TrackViewModel.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdio>
#include <limits>

#include "device/SysexDescriber.h"
#include "playback/DeviceState.h"
#include "song/SongCharacter.h"
#include "views/CellCode.h"

namespace davuvi {
namespace {

// A popup stays one short line even over a measure full of lyrics.
constexpr std::size_t kLongestMarkText = 60;
// The largest Measure stands for "nothing from here", so every real measure compares below it in
// the min and >= tests of update.
constexpr Measure kNoMeasure = std::numeric_limits<Measure>::max();

DeviceMode WiderMode(DeviceMode a, DeviceMode b) {
  // XG outranks GS, and GS outranks GM; buildTimeline folds every track's character into one song
  // mode with this.
  if (a == DeviceMode::XG || b == DeviceMode::XG) return DeviceMode::XG;
  if (a == DeviceMode::GS || b == DeviceMode::GS) return DeviceMode::GS;
  return DeviceMode::GM;
}

void AddMark(std::vector<MasterMark>& marks, Measure measure, std::string text) {
  // Only the last mark is compared, so changes in one measure are joined only when they arrive one
  // after another.
  if (!marks.empty() && marks.back().measure == measure) {
    marks.back().text += ", " + text;
    return;
  }
  marks.push_back({measure, std::move(text)});
}

// The cell being gathered while a track's Events are walked.
struct CellWalk {
  Measure measure = kNoMeasure;
  bool any = false;
  std::uint16_t channelMask = 0;
  // Only entries whose bit is set in channelMask are meaningful; start() does not clear them.
  std::array<std::uint32_t, kMidiChannels> firstTicks{};  // per channel in channelMask
  std::string text;

  void start(Measure m) {
    measure = m;
    any = false;
    channelMask = 0;
    text.clear();
  }
  void note(const Event& event) {
    any = true;
    if (IsChannelStatus(event.status)) {
      const int channel = event.channel();
      const auto bit = static_cast<std::uint16_t>(1u << channel);
      // Only a channel's first Event in the measure records its tick; later Events on that channel
      // change nothing.
      if ((channelMask & bit) != 0) return;
      channelMask = static_cast<std::uint16_t>(channelMask | bit);
      firstTicks[static_cast<std::size_t>(channel)] = event.tick;
    } else if (IsTextType(event.status) && text.size() < kLongestMarkText) {
      if (!text.empty()) text += ' ';
      text += event.text();
      if (text.size() > kLongestMarkText) text.resize(kLongestMarkText);
    }
  }
};

}  // namespace

std::string KeyName(int key, bool major) {
  static constexpr std::array<const char*, 15> kMajor = {
      "Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C", "G", "D", "A", "E", "B", "F#", "C#"};
  static constexpr std::array<const char*, 15> kMinor = {
      "Ab", "Eb", "Bb", "F", "C", "G", "D", "A", "E", "B", "F#", "C#", "G#", "D#", "A#"};
  // Keys outside -7..7 are clamped, giving index 0..14. For example, key 1 major is index 8, "G
  // major"; key -3 minor is index 4, "C minor".
  const auto at = static_cast<std::size_t>(std::clamp(key, -7, 7) + 7);
  return std::string(major ? kMajor[at] : kMinor[at]) + (major ? " major" : " minor");
}

std::string TempoText(double bpm) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3f", bpm);
  std::string text = buffer;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text + " bpm";
}

void TrackViewModel::compute(const Song& song) {
  // Every row must be scanned before buildTimeline reads all their instrumentEvents and
  // characters, and walkTrack reads the finished timeline.
  for (int slot = 0; slot < kTrackSlots; ++slot) scanTrack(song, slot);
  buildTimeline(song);
  for (int slot = 0; slot < kTrackSlots; ++slot) walkTrack(song, slot, 0);
  buildMasterMarks(song);
  findMeasureCount();
}

void TrackViewModel::update(const Song& song, std::uint32_t fromTick, const TrackSet& tracks) {
  for (int slot = 0; slot < kTrackSlots; ++slot)
    if (tracks.test(static_cast<std::size_t>(slot))) scanTrack(song, slot);
  // The old timeline is kept only to find where each channel's instruments now differ.
  const InstrumentTimeline before = std::move(timeline_);
  buildTimeline(song);
  // Where each channel's instruments changed, as a measure.
  std::array<Measure, kMidiChannels> altered{};
  for (int channel = 0; channel < kMidiChannels; ++channel) {
    const auto difference = timeline_.firstDifference(before, channel);
    // A first difference at a tick in measure 5 makes that channel altered from 5. No difference
    // leaves kNoMeasure, which never lowers a start.
    altered[static_cast<std::size_t>(channel)] =
        difference ? song.TickToMeasure(*difference) : kNoMeasure;
  }
  const Measure fromMeasure = song.TickToMeasure(fromTick);
  for (int slot = 0; slot < kTrackSlots; ++slot) {
    // Unedited tracks start at kNoMeasure and are rewalked only if an altered channel lowers the
    // start.
    Measure start = tracks.test(static_cast<std::size_t>(slot)) ? fromMeasure : kNoMeasure;
    for (int channel = 0; channel < kMidiChannels; ++channel) {
      const Measure from = altered[static_cast<std::size_t>(channel)];
      if (from >= start) continue;
      for (const TrackBar& bar : rows_[static_cast<std::size_t>(slot)].bars) {
        // The bars are still the old ones, in measure order. The first bar using the channel that
        // reaches from gives the earliest measure to redo: from itself if the bar spans it,
        // otherwise the bar's first. Later bars could only start later, hence the break.
        if (bar.last < from || (bar.channels & (1u << channel)) == 0) continue;
        start = std::min(start, std::max(bar.first, from));
        break;
      }
    }
    // Rows with no start keep their bars untouched.
    if (start != kNoMeasure) walkTrack(song, slot, start);
  }
  buildMasterMarks(song);
  findMeasureCount();
}

void TrackViewModel::scanTrack(const Song& song, int slot) {
  Row& row = rows_[static_cast<std::size_t>(slot)];
  row.instrumentEvents.clear();
  SongCharacterTracker character;
  const EventArray& events = song.track(slot).events();
  for (std::size_t i = 0; i < events.size(); ++i) {
    const Event& event = events[i];
    if (event.type() == EventType::Sysex)
      character.NoteSysex(DescribeSysex(event.sysexData()).text);
    else
      character.Note(event);
    // These indexes stay valid only until the track's Events change, so update rescans every track
    // named as edited.
    if (ChangesInstruments(event)) row.instrumentEvents.push_back(static_cast<int>(i));
  }
  row.character = character.Result();
}

void TrackViewModel::buildTimeline(const Song& song) {
  std::vector<EventRef> events;
  // Reset and widened by every row, so a single XG track makes songMode_ XG.
  songMode_ = DeviceMode::GM;
  for (int slot = 0; slot < kTrackSlots; ++slot) {
    const Row& row = rows_[static_cast<std::size_t>(slot)];
    songMode_ = WiderMode(songMode_, row.character);
    const EventArray& shown = song.track(slot).events();
    for (const int index : row.instrumentEvents)
      events.push_back({shown[static_cast<std::size_t>(index)].tick, slot, index});
  }
  // Play order: by tick, then track, then position in the track.
  std::sort(events.begin(), events.end());
  // EventRef compares tick, then slot, then index, so the sort above yields this play order.
  timeline_.build(song, events, songMode_, powerOnMode_);
}

void TrackViewModel::walkTrack(const Song& song, int slot, Measure from) {
  Row& row = rows_[static_cast<std::size_t>(slot)];
  std::vector<TrackBar>& bars = row.bars;
  while (!bars.empty() && bars.back().first >= from) bars.pop_back();
  if (!bars.empty() && bars.back().last >= from) bars.back().last = from - 1;
  while (!row.markTexts.empty() && row.markTexts.back().first >= from) row.markTexts.pop_back();

  const std::int64_t firstTick = song.MeasureToTick(from);
  // When from's tick does not fit a tick value, the row keeps only what lies before from.
  if (!FitsInTicks(firstTick)) return;
  const EventArray& events = song.track(slot).events();
  // The binary search takes the track's Events to be in tick order.
  auto event = std::lower_bound(events.begin(), events.end(), static_cast<std::uint32_t>(firstTick),
                                [](const Event& e, std::uint32_t tick) { return e.tick < tick; });

  CellWalk cell;
  const auto finish = [&] {
    if (!cell.any) return;
    TrackBar bar{cell.measure, cell.measure, 0, cell.channelMask, CellCode::MarksOnly};
    const int channels = std::popcount(cell.channelMask);
    if (channels == 0) {
      // A cell without channel Events shows its texts, or the Sysex type name when it had no text.
      row.markTexts.emplace_back(cell.measure, cell.text.empty()
                                                   ? std::string(EventTypeName(EventType::Sysex))
                                                   : cell.text);
    } else if (channels == 1) {
      const int channel = std::countr_zero(cell.channelMask);
      // The instrument is taken at the tick of the channel's first Event in this measure, so an
      // instrument change later in the same measure does not show.
      const PlayedInstrument& played =
          timeline_.at(channel, cell.firstTicks[static_cast<std::size_t>(channel)]);
      bar.code = static_cast<std::uint8_t>(played.code);
      bar.name = intern(played.name);
    } else {
      // Each channel with what it plays when its first Event of the measure sounds.
      std::string names;
      for (int channel = 0; channel < kMidiChannels; ++channel) {
        if ((cell.channelMask & (1u << channel)) == 0) continue;
        if (!names.empty()) names += '\n';
        names += std::to_string(channel + 1) + ": " +
                 timeline_.at(channel, cell.firstTicks[static_cast<std::size_t>(channel)]).name;
      }
      bar.code = static_cast<std::uint8_t>(CellCode::SeveralChannels);
      bar.name = intern(names);
    }
    // A bar grows only into the directly following measure with the same code and name, and the
    // channel bits are merged. An empty measure between two cells keeps them apart.
    if (!bars.empty() && bars.back().last + 1 == bar.first && bars.back().code == bar.code &&
        bars.back().name == bar.name) {
      bars.back().last = bar.last;
      bars.back().channels = static_cast<std::uint16_t>(bars.back().channels | bar.channels);
    } else {
      bars.push_back(bar);
    }
  };

  std::int64_t nextStart = firstTick;
  for (; event != events.end(); ++event) {
    // A cell starts at the measure of the next Event, so empty measures produce no cell and take
    // no room.
    if (event->tick >= nextStart) {
      finish();
      const Measure measure = song.TickToMeasure(event->tick);
      cell.start(measure);
      nextStart = song.MeasureToTick(measure + 1);
    }
    cell.note(*event);
  }
  finish();
}

void TrackViewModel::buildMasterMarks(const Song& song) {
  tempoMarks_.clear();
  meterMarks_.clear();
  keyMarks_.clear();
  for (const TempoEntry& entry : song.tempoMap)
    AddMark(tempoMarks_, song.TickToMeasure(entry.tick), TempoText(entry.bpm));
  for (const MeterEntry& entry : song.meterMap)
    AddMark(meterMarks_, entry.measure,
            std::to_string(entry.numerator) + "/" + std::to_string(entry.denominator));
  for (const KeyEntry& entry : song.keyMap)
    AddMark(keyMarks_, song.TickToMeasure(entry.tick), KeyName(entry.key, entry.major));
}

void TrackViewModel::findMeasureCount() {
  Measure last = 0;
  for (const Row& row : rows_)
    if (!row.bars.empty()) last = std::max(last, row.bars.back().last);
  for (const auto* marks : {&tempoMarks_, &meterMarks_, &keyMarks_})
    if (!marks->empty()) last = std::max(last, marks->back().measure);
  // Even an empty song has one measure.
  measureCount_ = last + 1;
}

std::uint32_t TrackViewModel::intern(const std::string& text) {
  // Index 0 is the empty string, so name 0 means no name. Texts are never removed, so indexes in
  // existing bars stay valid across updates.
  const auto [at, added] = nameIndex_.try_emplace(text, static_cast<std::uint32_t>(names_.size()));
  if (added) names_.push_back(text);
  return at->second;
}

std::span<const TrackBar> TrackViewModel::bars(int track) const {
  return rows_[static_cast<std::size_t>(track)].bars;
}

std::span<const TrackBar> TrackViewModel::barsIn(int track, Measure first, Measure last) const {
  const std::vector<TrackBar>& all = rows_[static_cast<std::size_t>(track)].bars;
  // Bars are sorted and never overlap: the lower bound finds the first bar ending at or after
  // first, and the upper bound the first bar starting after last.
  const auto begin = std::lower_bound(all.begin(), all.end(), first,
                                      [](const TrackBar& bar, Measure m) { return bar.last < m; });
  const auto end = std::upper_bound(begin, all.end(), last,
                                    [](Measure m, const TrackBar& bar) { return m < bar.first; });
  return {begin, end};
}

const TrackBar* TrackViewModel::barAt(int track, Measure measure) const {
  const auto found = barsIn(track, measure, measure);
  return found.empty() ? nullptr : &found.front();
}

int TrackViewModel::code(int track, Measure measure) const {
  const TrackBar* bar = barAt(track, measure);
  return bar ? bar->code : CellCode::Empty;
}

std::string_view TrackViewModel::instrumentName(int track, Measure measure) const {
  const TrackBar* bar = barAt(track, measure);
  return bar ? names_[bar->name] : std::string_view{};
}

std::string TrackViewModel::hoverText(int track, Measure measure) const {
  const TrackBar* bar = barAt(track, measure);
  if (bar == nullptr) return {};
  // A marks-only bar can span several measures, so its texts are looked up for this exact measure.
  if (bar->code != CellCode::MarksOnly) return names_[bar->name];
  const auto& texts = rows_[static_cast<std::size_t>(track)].markTexts;
  const auto found = std::lower_bound(
      texts.begin(), texts.end(), measure,
      [](const std::pair<Measure, std::string>& t, Measure m) { return t.first < m; });
  return found != texts.end() && found->first == measure ? found->second : std::string();
}

const MasterMark* TrackViewModel::MarkAt(const std::vector<MasterMark>& marks, Measure measure) {
  const auto found =
      std::lower_bound(marks.begin(), marks.end(), measure,
                       [](const MasterMark& mark, Measure m) { return mark.measure < m; });
  return found != marks.end() && found->measure == measure ? &*found : nullptr;
}

}  // namespace davuvi
