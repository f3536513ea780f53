#pragma once
// The Song's internal Event type codes and their display names. The controller and parameter
// tables they fold MIDI messages into are the device's (ControllerIndexes.h).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "device/ControllerIndexes.h"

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

// The value every Event other than a DrNRPN carries in data3.
inline constexpr std::uint8_t kDefaultData3 = 27;
// The length stored on channel Events other than NoteOn (and on ChanPrefx).
inline constexpr std::uint32_t kChannelEventLength = 9999;
// The length stored on Sysex, WaveOn (before its file value) and text Events.
inline constexpr std::uint32_t kOtherEventLength = 120;

}  // namespace davuvi
