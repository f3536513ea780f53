#pragma once
// The Song's internal Event type codes, their display names, and the controller and parameter
// tables that fold MIDI controller numbers and NRPN/RPN sequences into the Song's own types.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

namespace davuvi {

namespace EventType {
// Channel types: the low four bits hold the MIDI channel 0..15.
inline constexpr std::uint8_t ChanPrefx = 0x10;
inline constexpr std::uint8_t DrNRPN = 0x20;
inline constexpr std::uint8_t WaveOn = 0x30;
inline constexpr std::uint8_t NRPN = 0x50;
inline constexpr std::uint8_t RPN = 0x60;
inline constexpr std::uint8_t NoteOn = 0x90;
inline constexpr std::uint8_t PoliPress = 0xA0;
inline constexpr std::uint8_t ContrChg = 0xB0;
inline constexpr std::uint8_t ProgChg = 0xC0;
inline constexpr std::uint8_t ChanPress = 0xD0;
inline constexpr std::uint8_t PitchBend = 0xE0;
// Song-wide types: the whole byte is the code.
inline constexpr std::uint8_t Sysex = 0x40;
inline constexpr std::uint8_t Lyric = 0x70;
inline constexpr std::uint8_t Marker = 0x71;
inline constexpr std::uint8_t InstrName = 0x72;
inline constexpr std::uint8_t Text = 0x73;
inline constexpr std::uint8_t CuePoint = 0x74;
// Marks the end while walking a track; never stored.
inline constexpr std::uint8_t EndMarker = 0xFF;
}  // namespace EventType

// True for the codes whose low four bits are a channel.
constexpr bool IsChannelStatus(std::uint8_t status) {
  const std::uint8_t high = status & 0xF0;
  return high != 0x40 && high != 0x70 && high != 0x00 && high != 0x80 && high != 0xF0;
}
// The type code without its channel.
constexpr std::uint8_t TypeOf(std::uint8_t status) {
  return IsChannelStatus(status) ? static_cast<std::uint8_t>(status & 0xF0) : status;
}
constexpr bool IsTextType(std::uint8_t status) {
  return status >= 0x70 && status <= 0x74;
}

// The display names, in the order the editors list them.
inline constexpr std::array<std::uint8_t, 17> kEventTypeOrder = {
    EventType::NoteOn,    EventType::PoliPress, EventType::ContrChg, EventType::ProgChg,
    EventType::ChanPress, EventType::NRPN,      EventType::RPN,      EventType::PitchBend,
    EventType::DrNRPN,    EventType::WaveOn,    EventType::Sysex,    EventType::Lyric,
    EventType::Marker,    EventType::InstrName, EventType::Text,     EventType::CuePoint,
    EventType::ChanPrefx};

// "NoteOn", "ContrChg", ...; empty for a code that is not a Song type.
std::string_view EventTypeName(std::uint8_t status);
// The code of a display name, if it is one.
std::optional<std::uint8_t> EventTypeFromName(std::string_view name);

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

// The value every Event other than a DrNRPN carries in data3.
inline constexpr std::uint8_t kDefaultData3 = 27;
// The length stored on channel Events other than NoteOn (and on ChanPrefx).
inline constexpr std::uint32_t kChannelEventLength = 9999;
// The length stored on Sysex, WaveOn (before its file value) and text Events.
inline constexpr std::uint32_t kOtherEventLength = 120;

}  // namespace davuvi
