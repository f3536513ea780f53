#include <string>

#include "device/SysexDescriber.h"
#include "playback/Chase.h"
#include "playback/PartMode.h"
#include "song/Event.h"

namespace davuvi {
namespace {

void EnterMode(DeviceState& state, DeviceMode mode) {
  state.mode = static_cast<std::int32_t>(mode);
  ResetDeviceState(state, "poweronmode");
}

bool Accepts(const DeviceState& state, int index) {
  if (index < 1 || index > 30 || index == 27) return false;
  if (IsXgController(index) && !state.isXg()) return false;
  if (state.isGm()) return IsGmController(index);
  return true;
}

void SimulateSysex(DeviceState& state, std::span<const std::uint8_t> data, DeviceMode powerOn) {
  const std::string description = DescribeSysex(data).text;
  const auto says = [&](std::string_view words) {
    return description.find(words) != std::string::npos;
  };
  if (says("XG mode")) {
    EnterMode(state, DeviceMode::XG);
  } else if (says("GS mode")) {
    if (data.size() > 8 && data[8] == 0x42) {
      if (state.isGs()) EnterMode(state, powerOn);
    } else {
      EnterMode(state, DeviceMode::GS);
    }
  } else if (says("GM mode")) {
    if (data.size() > 3 && data[3] == 2) {
      if (state.isGm()) EnterMode(state, powerOn);
    } else {
      EnterMode(state, DeviceMode::GM);
    }
  }
  ApplyPartModeMessage(state, description, data);
}

void SimulateProgram(DeviceState& state, int channel, int program) {
  if (state.isXg()) {
    if (state.drumPart[channel] == 0 && state.pendingBankMsb[channel] > 125)
      state.drumPart[channel] = 3;
    else if (state.drumPart[channel] > 0 && channel != kRhythmChannel &&
             state.pendingBankMsb[channel] < 126)
      state.drumPart[channel] = 0;
  }
  if (state.drumPart[channel] == 0) {
    state.activeProgram[channel] = state.program[channel] = program;
    state.activeBankMsb[channel] = state.controllers[channel][0] = state.pendingBankMsb[channel];
    state.activeBankLsb[channel] = state.controllers[channel][27] = state.pendingBankLsb[channel];
    return;
  }
  const int set = state.drumPart[channel] - 1;
  state.sfxKit[set] = state.isXg() && state.pendingBankMsb[channel] == 126 ? 1 : 0;
  state.kitProgram[set] = program;
  ResetDeviceState(state, "resetmap", set);
}

}  // namespace

void SimulateEvent(DeviceState& state, const Event& event, DeviceMode powerOnMode) {
  const int channel = event.channel();
  const int data1 = event.data1, data2 = event.data2;
  switch (event.type()) {
    case EventType::Sysex:
      SimulateSysex(state, event.sysexData(), powerOnMode);
      break;
    case EventType::ContrChg:
      if (!state.isGm() && data1 == 0) state.pendingBankMsb[channel] = data2;
      if (!state.isGm() && data1 == 27) state.pendingBankLsb[channel] = data2;
      if (!Accepts(state, data1)) break;
      state.controllers[channel][data1] = data2;
      if (data1 == 21) ResetDeviceState(state, "resetallcontrollermode", channel);
      break;
    case EventType::DrNRPN:
      if (state.isGm() || data1 >= kDrumNrpnParameterCount || (data1 <= 3 && state.isGs())) break;
      if (HoldsDrumMap(state, channel) && event.data3 < kDrumKeys)
        state.drumMap[state.drumPart[channel] - 1][event.data3][data1] = data2;
      break;
    case EventType::NRPN:
      if (!state.isGm() && data1 < kNrpnValues) state.nrpn[channel][data1] = data2;
      break;
    case EventType::RPN:
      if (data1 < kRpnValues) state.rpn[channel][data1] = data2;
      break;
    case EventType::ProgChg:
      SimulateProgram(state, channel, data1);
      break;
    case EventType::ChanPress:
      state.aftertouch[channel] = data1;
      break;
    case EventType::PitchBend:
      state.wheelLsb[channel] = data1;
      state.wheelMsb[channel] = data2;
      break;
    default:
      break;
  }
}

}  // namespace davuvi
