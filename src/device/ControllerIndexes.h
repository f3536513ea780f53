#pragma once
// The program's own numbering of the MIDI controllers and parameter numbers it knows: the 31
// internal controller indexes with their MIDI controller numbers ("gmtoorv" and "orvtogm"), the
// NRPN, drum NRPN and RPN parameters, and the size of a drum map.

#include <array>
#include <cstdint>

namespace davuvi {

// Internal controller index 0..30 and the MIDI controller number it stands for.
inline constexpr int kControllerCount = 31;
inline constexpr std::array<std::uint8_t, kControllerCount> kControllerNumberOfIndex = {
    0,  1,  2,  4,  5,   7,   8,   10, 11, 64, 65, 66, 67, 69, 84, 91,
    92, 93, 94, 95, 120, 121, 123, 71, 72, 73, 74, 32, 16, 17, 70};
inline constexpr std::uint8_t kNoIndex = 255;

// The internal indexes the program treats as more than a value.
namespace ControllerIndex {
inline constexpr int kBankMsb = 0;
inline constexpr int kMainVolume = 5;
inline constexpr int kBalance = 6;
inline constexpr int kPanorama = 7;
inline constexpr int kExpression = 8;
inline constexpr int kSustain = 9;
inline constexpr int kPortamentoControl = 14;
inline constexpr int kAllSoundsOff = 20;
inline constexpr int kResetAllControllers = 21;
inline constexpr int kAllNotesOff = 22;
inline constexpr int kBankLsb = 27;
}  // namespace ControllerIndex

// Controller number to internal index ("gmtoorv"); kNoIndex when the Song cannot hold it.
constexpr std::uint8_t ControllerIndexOfNumber(std::uint8_t number) {
  for (int i = 0; i < kControllerCount; ++i)
    if (kControllerNumberOfIndex[i] == number) return static_cast<std::uint8_t>(i);
  return kNoIndex;
}
// Internal index to controller number ("orvtogm"); kNoIndex beyond 30.
constexpr std::uint8_t ControllerNumberOfIndex(std::uint8_t index) {
  return index < kControllerCount ? kControllerNumberOfIndex[index] : kNoIndex;
}

// NRPN parameters 0..7 are NRPN MSB 01 with these LSBs; parameter 8 is the NRPN null (7F 7F).
inline constexpr int kNrpnParameterCount = 8;
inline constexpr int kNrpnNull = 8;
inline constexpr std::array<std::uint8_t, kNrpnParameterCount> kNrpnLsbOfParameter = {
    0x08, 0x09, 0x0A, 0x20, 0x21, 0x63, 0x64, 0x66};
inline constexpr std::uint8_t kNrpnMsb = 0x01;

// DrNRPN parameters 0..9 are these NRPN MSBs with the drum key as LSB.
inline constexpr int kDrumNrpnParameterCount = 10;
inline constexpr std::array<std::uint8_t, kDrumNrpnParameterCount> kDrumNrpnMsbOfParameter = {
    0x14, 0x15, 0x16, 0x17, 0x18, 0x1A, 0x1C, 0x1D, 0x1E, 0x1F};

// RPN parameters: 0 pitch-bend sensitivity, 1 the RPN null.
inline constexpr int kRpnPitchBendSensitivity = 0;
inline constexpr int kRpnNull = 1;

// A device's drum sets, and the keys a drum set or an instrument group maps.
inline constexpr int kDrumSets = 3;
inline constexpr int kDrumKeys = 128;

}  // namespace davuvi
