/*
 * Decides which mode a mode Sysex puts a device into, using the SysexKind flags first and then one
 * data byte to tell an exit from an entry.
 */
#include "playback/ModeMessages.h"

namespace davuvi {

namespace {

// The size check guards the index, so a message too short to carry the byte counts as an entry,
// not an exit.
bool IsGsExit(std::span<const std::uint8_t> data) {
  return data.size() > 8 && data[8] == 0x42;
}

bool IsGmSystemOff(std::span<const std::uint8_t> data) {
  return data.size() > 3 && data[3] == 2;
}

}  // namespace

std::optional<ModeEntry> ModeMessageTarget(const SysexKind& kind,
                                           std::span<const std::uint8_t> data, DeviceMode current,
                                           DeviceMode powerOn) {
  // An exit counts only from the mode it leaves. For example, GM System Off sent while the device
  // is in GS yields nothing.
  const auto exitTo = [&](DeviceMode left) -> std::optional<ModeEntry> {
    if (current != left) return std::nullopt;
    return ModeEntry{powerOn};
  };
  if (kind.xgMode) return ModeEntry{DeviceMode::XG};
  if (kind.gsMode) {
    if (IsGsExit(data)) return exitTo(DeviceMode::GS);
    return ModeEntry{DeviceMode::GS};
  }
  if (kind.gmMode) {
    if (IsGmSystemOff(data)) return exitTo(DeviceMode::GM);
    return ModeEntry{DeviceMode::GM, data.size() > 3 && data[3] == 3};
  }
  return std::nullopt;
}

bool IsModeReset(const SysexKind& kind, std::span<const std::uint8_t> data) {
  return kind.xgMode || (kind.gsMode && !IsGsExit(data)) || (kind.gmMode && !IsGmSystemOff(data));
}

}  // namespace davuvi
