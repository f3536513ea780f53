/*
 * Keeps, for each of 16 channels, the values, program, drum parameters and NoteOn starts that
 * Events have set. play sorts each Event by type into set, note, drumParameter or program, which
 * compare it with the stored state and update it. Note starts and drum values are dropped by epoch
 * counters rather than cleared. Raising a channel's noteEpoch ends all of its note starts at once.
 * Raising drumEpoch_ forgets the drum values of every channel.
 */
#include "edit/DoubleTracker.h"

#include <algorithm>

#include "song/Event.h"

namespace davuvi {
DoubleTracker::DoubleTracker() : channels_(16) {
  for (int channel = 0; channel < 16; ++channel) forgetValues(channel);
}

void DoubleTracker::forgetValues(int channel) {
  Values& values = channels_[static_cast<std::size_t>(channel)].values;
  values.controllers.fill(kUnknown);
  values.nrpn.fill(kUnknown);
  values.bendRange = values.pressure = values.bend = kUnknown;
  values.program = Program{};
}

DoubleKind DoubleTracker::set(int channel, std::int16_t& slot, std::int32_t value) {
  // An equal value is a double: nothing is stored, and the channel's note starts stay.
  if (slot == value) return DoubleKind::SameValue;
  slot = static_cast<std::int16_t>(value);
  // A changed value is a change of sound, so a NoteOn after it must not count as a double.
  endNoteStarts(channel);
  return DoubleKind::None;
}

DoubleKind DoubleTracker::note(int channel, const Event& event) {
  Channel& state = channels_[static_cast<std::size_t>(channel)];
  // Keys above 127 change no state and are never doubles.
  if (event.data1 > 127) return DoubleKind::None;
  // A length of 0 still sounds for one tick.
  const std::uint32_t length = std::max<std::uint32_t>(event.length, 1);
  NoteStart& start = state.notes[event.data1];
  // A stored start counts only when its epoch is current and its tick matches; otherwise it is
  // overwritten.
  if (start.epoch == state.noteEpoch && start.tick == event.tick) {
    // For example, a start at tick 100 with length 240: a second note of 480 is a double, while
    // one of 120 is kept and sets shortest to 120.
    if (length >= start.shortest) return DoubleKind::SameNote;
    start.shortest = length;
    return DoubleKind::None;
  }
  start = {event.tick, length, state.noteEpoch};
  return DoubleKind::None;
}

DoubleKind DoubleTracker::drumParameter(int channel, const Event& event) {
  // An out-of-range parameter or key is never a double, but it still ends the channel's note
  // starts.
  if (event.data1 >= kDrumNrpnParameterCount || event.data3 > 127) {
    endNoteStarts(channel);
    return DoubleKind::None;
  }
  DrumValue& value = channels_[static_cast<std::size_t>(channel)].drum[event.data1][event.data3];
  if (value.epoch == drumEpoch_ && value.value == event.data2) return DoubleKind::SameValue;
  value = {event.data2, drumEpoch_};
  // Every channel, the editing one included, loses its known program and its note starts. Only the
  // other channels also forget this drum parameter.
  for (int other = 0; other < 16; ++other) {
    Channel& state = channels_[static_cast<std::size_t>(other)];
    if (other != channel) state.drum[event.data1][event.data3].value = kUnknown;
    // The next program change resets the map again; a changed map sounds on every channel
    // that plays it.
    state.values.program.known = false;
    endNoteStarts(other);
  }
  return DoubleKind::None;
}

DoubleKind DoubleTracker::program(int channel, const Event& event) {
  Values& values = channels_[static_cast<std::size_t>(channel)].values;
  // Bank controllers count too, so the same program number after a bank change is not a double.
  const Program now{event.data1, values.controllers[ControllerIndex::kBankMsb],
                    values.controllers[ControllerIndex::kBankLsb], true};
  const Program& was = values.program;
  if (was.known && was.program == now.program && was.bankMsb == now.bankMsb &&
      was.bankLsb == now.bankLsb)
    return DoubleKind::SameProgram;
  values.program = now;
  // Any program change makes every drum value of every channel unknown.
  ++drumEpoch_;
  endNoteStarts(channel);
  return DoubleKind::None;
}

DoubleKind DoubleTracker::play(const Event& event) {
  const std::uint8_t type = event.type();
  if (type == EventType::Sysex) {
    for (int channel = 0; channel < 16; ++channel) {
      forgetValues(channel);
      endNoteStarts(channel);
    }
    ++drumEpoch_;
    return DoubleKind::None;
  }
  if (!IsChannelStatus(event.status)) return DoubleKind::None;
  const int channel = event.channel();
  Values& values = channels_[static_cast<std::size_t>(channel)].values;
  const int index = event.data1;
  switch (type) {
    case EventType::NoteOn:
      return note(channel, event);
    case EventType::ContrChg:
      // Reset All Controllers is also in the list below, so after forgetting it breaks out and
      // ends the note starts.
      if (index == ControllerIndex::kResetAllControllers) forgetValues(channel);
      if (index >= kControllerCount || index == ControllerIndex::kPortamentoControl ||
          index == ControllerIndex::kAllSoundsOff ||
          index == ControllerIndex::kResetAllControllers || index == ControllerIndex::kAllNotesOff)
        break;
      return set(channel, values.controllers[static_cast<std::size_t>(index)], event.data2);
    case EventType::NRPN:
      if (index >= kNrpnParameterCount) break;
      return set(channel, values.nrpn[static_cast<std::size_t>(index)], event.data2);
    case EventType::RPN:
      if (index != kRpnPitchBendSensitivity) break;
      return set(channel, values.bendRange, event.data2);
    case EventType::DrNRPN:
      return drumParameter(channel, event);
    case EventType::ProgChg:
      return program(channel, event);
    case EventType::ChanPress:
      return set(channel, values.pressure, event.data1);
    case EventType::PitchBend:
      // The same 14-bit join as pitch bend words: data1 is the low 7 bits.
      return set(channel, values.bend, event.data1 | (event.data2 << 7));
    default:
      break;
  }
  // Reached by commands, out-of-range indexes and other channel types: never a double, but each
  // one ends the note starts.
  endNoteStarts(channel);
  return DoubleKind::None;
}

}  // namespace davuvi
