#pragma once
// The part-mode ("use for rythm") messages: what they do to a device, and how they are built.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "device/SysexKind.h"
#include "playback/DeviceState.h"

namespace davuvi {

// Applies a part-mode message (data without F0, of the kind) to the record: the channel of the
// part it names becomes the drum part (or normal part) the message sets, with the bank a device
// then pre-selects. Gives the channel whose drum part changed, or -1.
int ApplyPartModeMessage(DeviceState& state, const SysexKind& kind,
                         std::span<const std::uint8_t> data);

// The message, with F0, that makes channel (0..15) drum part value (0 normal part) in mode.
std::vector<std::uint8_t> PartModeMessage(DeviceMode mode, int channel, int value);

// The sum that makes address, data and checksum a multiple of 128.
std::uint8_t RolandChecksum(std::span<const std::uint8_t> addressAndData);

}  // namespace davuvi
