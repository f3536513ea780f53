/*
 * Tracks which instrument each MIDI channel holds across a Song. build replays the Events through
 * a DeviceState from its power-on state. After the last Event of each tick, every channel whose
 * instrument changed gets a (tick, PlayedInstrument) entry, and every channel starts with one at
 * tick 0. at returns the entry in force at a tick, and firstDifference finds where two timelines
 * part for a channel.
 */
#include "views/InstrumentTimeline.h"

#include <algorithm>
#include <cassert>

#include "device/InstrumentCatalogue.h"
#include "playback/Chase.h"
#include "playback/DeviceState.h"
#include "views/CellCode.h"

namespace davuvi {

// Every Sysex counts, whatever it holds, as do program changes and the two bank-select
// controllers.
bool ChangesInstruments(const Event& event) {
  switch (event.type()) {
    case EventType::Sysex:
    case EventType::ProgChg:
      return true;
    case EventType::ContrChg:
      return event.data1 == ControllerIndex::kBankMsb || event.data1 == ControllerIndex::kBankLsb;
    default:
      return false;
  }
}

namespace {

ChannelInstrument ChannelInstrumentOf(const DeviceState& state, int channel) {
  const auto at = static_cast<std::size_t>(channel);
  ChannelInstrument instrument;
  instrument.mode = state.deviceMode();
  // A channel with a drum part shows that part's kit; a part number above kDrumSets uses the last
  // set.
  if (const int part = state.drumPart[at]; part > 0) {
    const auto set = static_cast<std::size_t>(std::min(part, kDrumSets) - 1);
    instrument.drumPart = true;
    instrument.program = state.kitProgram[set];
    // Under XG the kit's bank MSB is 126 for an SFX kit and 127 otherwise; other modes leave the
    // bank fields untouched.
    if (state.isXg()) instrument.bankMsb = state.sfxKit[set] != 0 ? 126 : 127;
  } else {
    instrument.program = state.program[at];
    instrument.bankMsb = state.activeBankMsb[at];
    instrument.bankLsb = state.activeBankLsb[at];
  }
  return instrument;
}

int CodeOf(const ChannelInstrument& instrument) {
  switch (KindOf(instrument)) {
    case InstrumentKind::DrumKit:
      return CellCode::DrumKit;
    case InstrumentKind::XgSfxVoice:
      return CellCode::SfxVoice;
    case InstrumentKind::XgSfxKit:
      return CellCode::SfxKit;
    case InstrumentKind::Melodic:
      break;
  }
  // Melodic programs map to codes 1..128 after clamping: program 0 gives 1.
  return std::clamp(instrument.program, 0, 127) + 1;
}

bool SameInstrument(const ChannelInstrument& a, const ChannelInstrument& b) {
  return a.mode == b.mode && a.bankMsb == b.bankMsb && a.bankLsb == b.bankLsb &&
         a.program == b.program && a.drumPart == b.drumPart;
}

}  // namespace

PlayedInstrument InstrumentOf(const DeviceState& state, int channel) {
  const ChannelInstrument instrument = ChannelInstrumentOf(state, channel);
  return {CodeOf(instrument), InstrumentName(instrument)};
}

void InstrumentTimeline::build(const Song& song, std::span<const EventRef> events,
                               DeviceMode startMode, DeviceMode powerOnMode) {
  DeviceState state = PowerOnDeviceState(startMode);
  std::vector<ChannelInstrument> last(kMidiChannels);
  channels_.assign(kMidiChannels, {});
  for (int channel = 0; channel < kMidiChannels; ++channel) {
    last[static_cast<std::size_t>(channel)] = ChannelInstrumentOf(state, channel);
    channels_[static_cast<std::size_t>(channel)].push_back({0, InstrumentOf(state, channel)});
  }
  // After all Events of one tick have played, each channel whose instrument changed gets an entry.
  const auto noteTick = [&](std::uint32_t tick) {
    for (int channel = 0; channel < kMidiChannels; ++channel) {
      const auto at = static_cast<std::size_t>(channel);
      const ChannelInstrument now = ChannelInstrumentOf(state, channel);
      if (SameInstrument(now, last[at])) continue;
      last[at] = now;
      std::vector<Entry>& entries = channels_[at];
      PlayedInstrument played{CodeOf(now), InstrumentName(now)};
      // An entry can already stand at this tick, such as the start entry when Events at tick 0
      // change the instrument; it is overwritten instead of followed.
      if (entries.back().tick == tick) {
        entries.back().instrument = std::move(played);
        // Back to what the entry before said: the change never showed.
        if (entries.size() > 1 &&
            entries[entries.size() - 2].instrument == entries.back().instrument)
          entries.pop_back();
      } else if (!(entries.back().instrument == played)) {
        // last has moved on even when code and name match the last entry, so a change that does
        // not show adds no entry.
        entries.push_back({tick, std::move(played)});
      }
    }
  };
  for (std::size_t i = 0; i < events.size(); ++i) {
    const EventRef& ref = events[i];
    SimulateEvent(state, song.track(ref.slot).events()[static_cast<std::size_t>(ref.index)],
                  powerOnMode);
    // The Events must come grouped by tick: a tick is closed when the next Event has another tick
    // or none follows.
    if (i + 1 == events.size() || events[i + 1].tick != ref.tick) noteTick(ref.tick);
  }
}

const PlayedInstrument& InstrumentTimeline::at(int channel, std::uint32_t tick) const {
  assert(channel >= 0 && channel < kMidiChannels && !channels_.empty());
  const std::vector<Entry>& entries = channels_[static_cast<std::size_t>(channel)];
  // upper_bound finds the first entry after tick, and the one before it is in force. Each
  // channel's tick-0 entry makes sure that one exists.
  const auto after = std::upper_bound(entries.begin(), entries.end(), tick,
                                      [](std::uint32_t t, const Entry& e) { return t < e.tick; });
  return std::prev(after)->instrument;
}

std::optional<std::uint32_t> InstrumentTimeline::firstDifference(const InstrumentTimeline& other,
                                                                 int channel) const {
  // A timeline not yet built counts as differing from the start.
  if (channels_.empty() || other.channels_.empty()) return 0;
  const auto& a = channels_[static_cast<std::size_t>(channel)];
  const auto& b = other.channels_[static_cast<std::size_t>(channel)];
  // Both lists never repeat an instrument in consecutive entries, so the first entry that differs
  // marks where they part.
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i)
    if (a[i].tick != b[i].tick || !(a[i].instrument == b[i].instrument))
      return std::min(a[i].tick, b[i].tick);
  // One list is a prefix of the other, so they part at the first extra entry: [(0,P1),(100,P5)]
  // against [(0,P1)] gives 100.
  if (a.size() != b.size()) return a.size() > common ? a[common].tick : b[common].tick;
  return std::nullopt;
}

}  // namespace davuvi
