#include "playback/ModeMessages.h"

namespace davuvi {

std::optional<ModeEntry> ModeMessageTarget(std::string_view description,
                                           std::span<const std::uint8_t> data, DeviceMode current,
                                           DeviceMode powerOn) {
  const auto says = [&](std::string_view words) {
    return description.find(words) != std::string_view::npos;
  };
  const auto exitTo = [&](DeviceMode left) -> std::optional<ModeEntry> {
    if (current != left) return std::nullopt;
    return ModeEntry{powerOn};
  };
  if (says("XG mode")) return ModeEntry{DeviceMode::XG};
  if (says("GS mode")) {
    if (data.size() > 8 && data[8] == 0x42) return exitTo(DeviceMode::GS);
    return ModeEntry{DeviceMode::GS};
  }
  if (says("GM mode")) {
    if (data.size() > 3 && data[3] == 2) return exitTo(DeviceMode::GM);
    return ModeEntry{DeviceMode::GM, data.size() > 3 && data[3] == 3};
  }
  return std::nullopt;
}

}  // namespace davuvi
