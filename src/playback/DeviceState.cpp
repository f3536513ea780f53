/*
 * Builds and changes DeviceState records: the power-on reset, the partial resets that
 * ResetDeviceState selects by word, and the default drum-map values. It also sets how a program
 * change moves a channel between melodic and drum use. ApplyProgramChange takes over the pending
 * bank the record holds and may reset a drum map through ResetDeviceState.
 */
#include "playback/DeviceState.h"

#include <algorithm>

namespace davuvi {
namespace {

// Parameter indices within one drum-map entry.
constexpr int kDrumReverb = 7;
constexpr int kDrumPan = 6;

// Keys whose reverb send is off by default: kicks, hi-hats, low percussion that would smear.
constexpr std::array<int, 12> kDryKeys = {35, 36, 42, 44, 46, 54, 69, 70, 73, 74, 82, 85};

struct KeyPan {
  int key;
  std::int32_t pan;
};
// Pan defaults per key; a key not listed here gets 64.
constexpr std::array<KeyPan, 34> kDefaultKeyPans = {{
    {41, 0},   {51, 0},   {52, 0},   {53, 0},   {54, 0},   {58, 0},   {59, 0},
    {62, 0},   {63, 0},   {67, 0},   {68, 0},   {69, 0},   {70, 0},   {75, 0},
    {78, 0},   {79, 0},   {80, 0},   {81, 0},   {43, 20},  {42, 80},  {44, 80},
    {46, 80},  {48, 80},  {50, 127}, {56, 127}, {60, 127}, {61, 127}, {71, 127},
    {72, 127}, {73, 127}, {74, 127}, {76, 127}, {77, 127}, {83, 127},
}};

void ResetDrumMap(DeviceState& state, int set) {
  // Every entry starts at 64 and an SFX kit keeps that. Any other kit gets the per-key defaults:
  // kDrumPan of key 43 becomes 20, and kDrumReverb of key 35 becomes 0.
  auto& map = state.drumMap[set];
  for (auto& key : map) key.fill(64);
  if (state.sfxKit[set] != 0) return;
  for (int key = 0; key < kDrumKeys; ++key)
    for (int parameter = 0; parameter < kDrumNrpnParameterCount; ++parameter)
      map[key][parameter] = DefaultDrumMapValue(key, parameter);
}

void ResetAllControllers(DeviceState& state, int channel) {
  // Only modulation, expression, sustain, aftertouch and the wheel are reset, the wheel to MSB 64
  // with LSB 0. Other controllers, NRPN, RPN, programs and banks stay as they are.
  auto& slots = state.controllers[channel];
  slots[1] = 0;    // Modulation
  slots[8] = 127;  // Expression
  slots[9] = 0;    // Sust SW
  state.aftertouch[channel] = 0;
  state.wheelLsb[channel] = 0;
  state.wheelMsb[channel] = 64;
}

void ResetToPowerOn(DeviceState& state) {
  // sfxKit is cleared before the maps are reset, because ResetDrumMap reads it. mode and gm2 are
  // left as they are, and isXg below needs mode already set.
  state.sfxKit.fill(0);
  state.kitProgram.fill(0);
  for (int set = 0; set < kDrumSets; ++set) ResetDrumMap(state, set);
  for (int channel = 0; channel < kMidiChannels; ++channel) {
    for (int index = 0; index < kControllerCount; ++index)
      state.controllers[channel][index] = PowerOnControllerValue(index);
    state.aftertouch[channel] = 0;
    state.wheelLsb[channel] = 0;
    state.wheelMsb[channel] = 64;
    // The fill covers the null slot too; both RPN values become 2.
    state.nrpn[channel].fill(64);
    state.rpn[channel].fill(2);
    // Only the rhythm channel starts as a drum part: set 2 in XG, set 1 otherwise.
    state.drumPart[channel] = channel == kRhythmChannel ? (state.isXg() ? 2 : 1) : 0;
    state.program[channel] = 0;
    state.pendingBankMsb[channel] = 0;
    state.pendingBankLsb[channel] = 0;
    state.activeBankMsb[channel] = 0;
    state.activeBankLsb[channel] = 0;
    state.activeProgram[channel] = 0;
  }
}

}  // namespace

std::int32_t PowerOnControllerValue(int index) {
  // These are internal indices, not MIDI controller numbers. Any index not listed powers on at 0.
  switch (index) {
    case 5:
      return 100;  // MainVol
    case 6:        // Balance
    case 7:
      return 64;  // Panorama
    case 8:
      return 127;  // Expression
    case 15:
      return 40;  // Reverb Send Level
    case 23:      // the XG sound controllers
    case 24:
    case 25:
    case 26:
    case 30:
      return 64;
    default:
      return 0;
  }
}

std::int32_t DefaultDrumMapValue(int key, int parameter) {
  // The reverb rule is checked before the pan table; any other parameter gets 64.
  if (parameter == kDrumReverb &&
      std::find(kDryKeys.begin(), kDryKeys.end(), key) != kDryKeys.end())
    return 0;
  if (parameter == kDrumPan)
    for (const KeyPan& entry : kDefaultKeyPans)
      if (entry.key == key) return entry.pan;
  return 64;
}

bool ResetDeviceState(DeviceState& state, std::string_view what, int n) {
  if (what == "poweronmode") {
    ResetToPowerOn(state);
    return true;
  }
  if (what == "resetallcontrollermode") {
    // An out-of-range n changes nothing and gives false.
    if (n < 0 || n >= kMidiChannels) return false;
    ResetAllControllers(state, n);
    return true;
  }
  if (what == "resetmap") {
    if (n < 0 || n >= kDrumSets) return false;
    ResetDrumMap(state, n);
    return true;
  }
  return false;
}

DeviceState PowerOnDeviceState(DeviceMode mode) {
  // mode is set before the reset because the power-on values depend on it, as with the rhythm
  // channel's drum set.
  DeviceState state;
  state.mode = static_cast<std::int32_t>(mode);
  ResetDeviceState(state, "poweronmode");
  return state;
}

bool ApplyProgramChange(DeviceState& state, int channel, int program) {
  const std::int32_t before = state.drumPart[channel];
  // Only XG lets a program change switch drum status. A melodic channel with pending MSB 127
  // becomes drum part 3. A drum part on any channel but the rhythm channel goes melodic when the
  // pending MSB is below 126. In other modes drumPart stays unchanged and false is returned.
  if (state.isXg()) {
    if (before == 0 && state.pendingBankMsb[channel] > 125)
      state.drumPart[channel] = 3;
    else if (before > 0 && channel != kRhythmChannel && state.pendingBankMsb[channel] < 126)
      state.drumPart[channel] = 0;
  }
  if (state.drumPart[channel] == 0) {
    state.activeProgram[channel] = state.program[channel] = program;
    // The pending bank becomes the active bank and is also written to controller slots 0 and 27;
    // the pending values themselves are kept.
    state.activeBankMsb[channel] = state.controllers[channel][0] = state.pendingBankMsb[channel];
    state.activeBankLsb[channel] = state.controllers[channel][27] = state.pendingBankLsb[channel];
  } else {
    const int set = state.drumPart[channel] - 1;
    // sfxKit is set before the map reset, so an XG MSB 126 kit gets a flat map of 64 and any other
    // kit the defaults. Every kit program change drops the set's earlier map changes.
    state.sfxKit[set] = state.isXg() && state.pendingBankMsb[channel] == 126 ? 1 : 0;
    state.kitProgram[set] = program;
    ResetDeviceState(state, "resetmap", set);
  }
  return state.drumPart[channel] != before;
}

bool HoldsDrumMap(const DeviceState& state, int channel) {
  const std::int32_t set = state.drumPart[channel];
  // XG's drumPart 1 does not count, so an XG channel needs set 2 or 3.
  return state.isXg() ? set > 1 : set > 0;
}

}  // namespace davuvi
