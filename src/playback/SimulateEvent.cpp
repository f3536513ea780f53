
/*
 * Applies one Event to a simulated device state, so that the state follows what the device would
 * hold after receiving it. SimulateEvent dispatches on the Event's type; SysEx goes through
 * SimulateSysex, which first lets a mode message switch the mode and only then applies any
 * part-mode message, so that message is applied with the new mode already set. Controller changes
 * pass the Accepts filter before they are stored.
 */
#include "device/SysexKind.h"
#include "playback/Chase.h"
#include "playback/ModeMessages.h"
#include "playback/PartMode.h"
#include "song/Event.h"

namespace davuvi {
namespace {

// The mode and the GM2 flag are set before the power-on reset runs.
void EnterMode(DeviceState& state, const ModeEntry& entry) {
  state.mode = static_cast<std::int32_t>(entry.mode);
  state.gm2 = entry.gm2 ? 1 : 0;
  ResetDeviceState(state, "poweronmode");
}

bool Accepts(const DeviceState& state, int index) {
  // Accepts only indices 1..30. Bank LSB is always refused here, so it is kept only as a pending
  // value. XG-only controllers need an XG mode, and a GM mode keeps just the GM set.
  if (index < 1 || index > 30 || index == ControllerIndex::kBankLsb) return false;
  if (IsXgController(index) && !state.isXg()) return false;
  if (state.isGm()) return IsGmController(index);
  return true;
}

void SimulateSysex(DeviceState& state, std::span<const std::uint8_t> data, DeviceMode powerOn) {
  const SysexKind kind = ClassifySysex(data);
  if (const auto mode = ModeMessageTarget(kind, data, state.deviceMode(), powerOn))
    EnterMode(state, *mode);
  ApplyPartModeMessage(state, kind, data);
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
      // Bank select is stored as pending before the Accepts check, so it is kept even when the
      // controller itself is refused.
      if (state.takesBankSelect() && data1 == ControllerIndex::kBankMsb)
        state.pendingBankMsb[channel] = data2;
      if (state.takesBankSelect() && data1 == ControllerIndex::kBankLsb)
        state.pendingBankLsb[channel] = data2;
      if (!Accepts(state, data1)) break;
      state.controllers[channel][data1] = data2;
      // The value is stored first and the channel's reset runs after it.
      if (data1 == ControllerIndex::kResetAllControllers)
        ResetDeviceState(state, "resetallcontrollermode", channel);
      break;
    case EventType::DrNRPN:
      // Dropped in a GM mode, beyond the parameter count, and in a GS mode for parameters 0..3.
      if (state.isGm() || data1 >= kDrumNrpnParameterCount || (data1 <= 3 && state.isGs())) break;
      if (HoldsDrumMap(state, channel) && event.data3 < kDrumKeys)
        state.drumMap[state.drumPart[channel] - 1][event.data3][data1] = data2;
      break;
    case EventType::NRPN:
      // RPNs are kept in every mode, but NRPNs are not kept in a GM mode.
      if (!state.isGm() && data1 < kNrpnValues) state.nrpn[channel][data1] = data2;
      break;
    case EventType::RPN:
      if (data1 < kRpnValues) state.rpn[channel][data1] = data2;
      break;
    case EventType::ProgChg:
      ApplyProgramChange(state, channel, data1);
      break;
    case EventType::ChanPress:
      state.aftertouch[channel] = data1;
      break;
    case EventType::PitchBend:
      // The two bytes are stored as they came. PitchWheelValue combines them, so 64/0 as MSB/LSB
      // is rest.
      state.wheelLsb[channel] = data1;
      state.wheelMsb[channel] = data2;
      break;
    default:
      break;
  }
}

}  // namespace davuvi
