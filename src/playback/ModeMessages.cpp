#include "playback/ModeMessages.h"

namespace davuvi {

std::optional<DeviceMode> ModeMessageTarget(std::string_view description,
                                            std::span<const std::uint8_t> data, DeviceMode current,
                                            DeviceMode powerOn) {
  const auto says = [&](std::string_view words) {
    return description.find(words) != std::string_view::npos;
  };
  if (says("XG mode")) return DeviceMode::XG;
  if (says("GS mode")) {
    if (data.size() > 8 && data[8] == 0x42)
      return current == DeviceMode::GS ? std::optional(powerOn) : std::nullopt;
    return DeviceMode::GS;
  }
  if (says("GM mode")) {
    if (data.size() > 3 && data[3] == 2)
      return current == DeviceMode::GM ? std::optional(powerOn) : std::nullopt;
    return DeviceMode::GM;
  }
  return std::nullopt;
}

}  // namespace davuvi
