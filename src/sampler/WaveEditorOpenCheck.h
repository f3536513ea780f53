#pragma once
// The header checks the wave editor makes before it opens a .wav: what refuses the file, what it
// warns about, and the data length it then works with.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace davuvi {

inline constexpr std::string_view kWaveEditorCaption = "Wave editor";

struct WaveEditorOpenCheck {
  bool ok = false;
  std::string error;                  // why the file is not opened, when !ok
  std::vector<std::string> warnings;  // shown in this order; the file is still opened
  std::uint16_t channels = 0;
  std::uint32_t dataLength = 0;  // bytes of samples from offset 44
};

// header: the first bytes of the file (missing bytes count as 0); fileLength: its size.
WaveEditorOpenCheck CheckWaveForEditor(std::span<const std::uint8_t> header,
                                       std::uint64_t fileLength);

}  // namespace davuvi
