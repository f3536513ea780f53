#pragma once
// The three mode-reset messages, as sent (with F0).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "device/DeviceMode.h"
#include "device/SysexKind.h"

namespace davuvi {

inline constexpr std::array<std::uint8_t, 6> kGmSystemOn = {0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
inline constexpr std::array<std::uint8_t, 6> kGm2SystemOn = {0xF0, 0x7E, 0x7F, 0x09, 0x03, 0xF7};
inline constexpr std::array<std::uint8_t, 11> kGsReset = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40,
                                                          0x00, 0x7F, 0x00, 0x41, 0xF7};
inline constexpr std::array<std::uint8_t, 9> kXgSystemOn = {0xF0, 0x43, 0x10, 0x4C, 0x00,
                                                            0x00, 0x7E, 0x00, 0xF7};

// The reset message that puts a device into mode (GM2 System On for GM with gm2), with F0.
constexpr std::span<const std::uint8_t> ModeResetMessage(DeviceMode mode, bool gm2 = false) {
  switch (mode) {
    case DeviceMode::GS:
      return kGsReset;
    case DeviceMode::XG:
      return kXgSystemOn;
    default:
      return gm2 ? std::span<const std::uint8_t>(kGm2SystemOn) : kGmSystemOn;
  }
}

// How long a device needs after the reset before it takes the next message.
constexpr int ModeResetWaitMs(DeviceMode mode) {
  return mode == DeviceMode::XG ? 50 : 200;
}

// A mode a device enters; gm2 when a GM2 System On put it into GM mode.
struct ModeEntry {
  DeviceMode mode = DeviceMode::GM;
  bool gm2 = false;
  friend bool operator==(const ModeEntry&, const ModeEntry&) = default;
};

// The mode a device enters on a Sysex of the kind, being in mode current: an XG System On enters
// XG; a GS mode message enters GS, except the GS exit (data[8] = 42), which returns a GS device to
// powerOn; a GM mode message likewise with GM System Off (data[3] = 2), and a GM2 System On
// (data[3] = 3) enters GM with gm2. Nothing for other messages and for an exit from a mode the
// device is not in.
std::optional<ModeEntry> ModeMessageTarget(const SysexKind& kind,
                                           std::span<const std::uint8_t> data, DeviceMode current,
                                           DeviceMode powerOn);

// A message that resets the device to a mode: XG System On, GS reset, GM or GM2 System On (not
// the exit messages, which keep what the song set up).
bool IsModeReset(const SysexKind& kind, std::span<const std::uint8_t> data);

}  // namespace davuvi
