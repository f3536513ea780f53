/*
 * Turns one controller message at a time into at most one Song Event, keeping per-channel state
 * between calls. Selection messages (CC 98/99, CC 100/101) return nothing and set the channel's
 * pending parameter. Data entry and increment or decrement then produce Events for it. Null
 * selections produce their null Events at once. Any other controller is renumbered to the Song's
 * controller index or dropped. The pending parameter is cleared by StartTrack. The remembered NRPN
 * MSB and pitch-bend sensitivity outlive it.
 */
#include "song/ControllerFolding.h"

#include <algorithm>

#include "song/EventTypes.h"

namespace davuvi {

namespace {
// data3 defaults to kDefaultData3, so only DrNRPN results carry a drum key there.
FoldedController Folded(std::uint8_t type, std::uint8_t data1, std::uint8_t data2,
                        std::uint8_t data3 = kDefaultData3) {
  return {type, data1, data2, data3};
}
}  // namespace

std::optional<FoldedController> ControllerFolder::Fold(int channel, std::uint8_t number,
                                                       std::uint8_t value) {
  Pending& pending = pending_[static_cast<std::size_t>(channel)];
  ChannelMemory& memory = memory_[static_cast<std::size_t>(channel)];

  switch (number) {
    // The MSB is never checked: CC 100 with value 0 selects pitch-bend sensitivity whatever CC 101
    // said.
    case 101:  // RPN MSB: only pitch-bend sensitivity and the null are held, both by their LSB
      return std::nullopt;
    case 100:
      if (value == 0) {
        pending = {Pending::PitchBendSensitivity};
        return std::nullopt;
      }
      // Any other LSB clears the selection; 127 also gives the RPN null Event.
      pending = {};
      if (value == 127) return Folded(EventType::RPN, kRpnNull, 0);
      return std::nullopt;
    case 99:
      memory.nrpnMsb = value;
      return std::nullopt;
    case 98: {
      // Cleared first, so an LSB not found in the tables leaves nothing selected.
      pending = {};
      if (memory.nrpnMsb == 127) return Folded(EventType::NRPN, kNrpnNull, 0);
      if (memory.nrpnMsb == kNrpnMsb) {
        const auto* lsb = std::find(kNrpnLsbOfParameter.begin(), kNrpnLsbOfParameter.end(), value);
        if (lsb != kNrpnLsbOfParameter.end())
          pending = {Pending::Nrpn, static_cast<std::uint8_t>(lsb - kNrpnLsbOfParameter.begin())};
      } else if (memory.nrpnMsb >= 0) {
        const auto* msb = std::find(kDrumNrpnMsbOfParameter.begin(), kDrumNrpnMsbOfParameter.end(),
                                    memory.nrpnMsb);
        if (msb != kDrumNrpnMsbOfParameter.end())
          pending = {Pending::DrumNrpn,
                     static_cast<std::uint8_t>(msb - kDrumNrpnMsbOfParameter.begin()), value};
      }
      return std::nullopt;
    }
    case 6:
      // The selection stays, so further data entries give further Events.
      switch (pending.kind) {
        case Pending::PitchBendSensitivity:
          // Remembered so that CC 96 and 97 can step from it later.
          memory.pitchBendSensitivity = value;
          return Folded(EventType::RPN, kRpnPitchBendSensitivity, value);
        case Pending::Nrpn:
          return Folded(EventType::NRPN, pending.parameter, value);
        case Pending::DrumNrpn:
          return Folded(EventType::DrNRPN, pending.parameter, value, pending.drumKey);
        case Pending::None:
          break;
      }
      return std::nullopt;
    case 96:
    case 97: {
      // Data increment and decrement step the remembered pitch-bend sensitivity.
      int& sensitivity = memory.pitchBendSensitivity;
      // The CC value is ignored. After data entry 2, CC 96 gives 3 and CC 97 gives 1. Nothing
      // comes before any data entry, or past 127 or below 0.
      if (pending.kind != Pending::PitchBendSensitivity || sensitivity < 0) return std::nullopt;
      if ((number == 96 && sensitivity == 127) || (number == 97 && sensitivity == 0))
        return std::nullopt;
      sensitivity += number == 96 ? 1 : -1;
      return Folded(EventType::RPN, kRpnPitchBendSensitivity,
                    static_cast<std::uint8_t>(sensitivity));
    }
    default: {
      const std::uint8_t index = ControllerIndexOfNumber(number);
      if (index == kNoIndex) return std::nullopt;  // a controller the Song cannot hold
      return Folded(EventType::ContrChg, index, value);
    }
  }
}

}  // namespace davuvi
