#pragma once
// What the output device holds, per channel: mode, controllers, parameters, programs, drum sets
// and drum maps. The same record serves as the device's state (kept by every send) and as the
// song state a playback run simulates up to its start point.

#include <array>
#include <cstdint>
#include <string_view>

#include "core/Settings.h"
#include "device/DeviceMode.h"
#include "song/EventTypes.h"

namespace davuvi {

inline constexpr int kNrpnValues = kNrpnParameterCount + 1;  // the eight parameters and the null
inline constexpr int kRpnValues = 2;
// The channel that is a drum part after every reset (channel 10, counted from 0).
inline constexpr int kRhythmChannel = 9;

template <typename T>
using PerChannel = std::array<T, kMidiChannels>;

struct DeviceState {
  std::int32_t mode = static_cast<std::int32_t>(DeviceMode::GM);
  // 1 when GM mode was entered by a GM2 System On: such a device also takes Bank Select, since
  // GM2 defines banks. Every other mode message clears it.
  std::int32_t gm2 = 0;
  PerChannel<std::array<std::int32_t, kControllerCount>> controllers{};
  PerChannel<std::array<std::int32_t, kNrpnValues>> nrpn{};
  PerChannel<std::int32_t> wheelLsb{};
  PerChannel<std::int32_t> wheelMsb{};
  PerChannel<std::int32_t> program{};
  std::array<std::int32_t, kDrumSets> sfxKit{};
  std::array<std::int32_t, kDrumSets> kitProgram{};
  std::array<std::array<std::array<std::int32_t, kDrumNrpnParameterCount>, kDrumKeys>, kDrumSets>
      drumMap{};
  // 0 melodic, n > 0 drum set n.
  PerChannel<std::int32_t> drumPart{};
  PerChannel<std::array<std::int32_t, kRpnValues>> rpn{};
  PerChannel<std::int32_t> aftertouch{};
  // The last Bank Select seen, and the bank taken over by the last program change.
  PerChannel<std::int32_t> pendingBankMsb{};
  PerChannel<std::int32_t> pendingBankLsb{};
  PerChannel<std::int32_t> activeBankMsb{};
  PerChannel<std::int32_t> activeBankLsb{};
  PerChannel<std::int32_t> activeProgram{};

  DeviceMode deviceMode() const { return static_cast<DeviceMode>(mode); }
  bool isXg() const { return mode == static_cast<std::int32_t>(DeviceMode::XG); }
  bool isGs() const { return mode == static_cast<std::int32_t>(DeviceMode::GS); }
  bool isGm() const { return mode == static_cast<std::int32_t>(DeviceMode::GM); }
  bool takesBankSelect() const { return !isGm() || gm2 != 0; }

  friend bool operator==(const DeviceState&, const DeviceState&) = default;
};

// what: "poweronmode" (every value to what a device in the record's mode holds after switching
// on; n unused), "resetallcontrollermode" (what Reset All Controllers sets on channel n) or
// "resetmap" (drum set n's map to its defaults). False for any other word.
bool ResetDeviceState(DeviceState& state, std::string_view what, int n = 0);

// A record in the given mode with its power-on values.
DeviceState PowerOnDeviceState(DeviceMode mode);

// Controller values after power-on, by internal controller index.
std::int32_t PowerOnControllerValue(int index);

// What a program change does to the record: in XG mode the pre-selected bank decides whether the
// channel becomes a drum part (MSB 126/127) or melodic again; a melodic channel takes the program
// and the bank, a drum part its kit. Gives whether the channel's drum status changed.
bool ApplyProgramChange(DeviceState& state, int channel, int program);

// The default of one drum-map entry for a set that is not an SFX kit.
std::int32_t DefaultDrumMapValue(int key, int parameter);

// True when the record's channel plays a drum set: any set in GS, set 2 or 3 in XG (XG's set 1
// is the melodic channel-10 part a GM song expects).
bool HoldsDrumMap(const DeviceState& state, int channel);

}  // namespace davuvi
