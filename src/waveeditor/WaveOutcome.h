#pragma once
// How a wave operation ended. Its messages have already gone through the Prompter.

#include <cstdint>
#include <string_view>

namespace davuvi {

enum class WaveOutcome : std::uint8_t {
  Done,
  Cancelled,  // Cancel pressed, or a question answered No: the file is as it was
  Refused,    // nothing to do, or not allowed (no selection, a wrong address ...)
  Failed,     // a file could not be read or written: the file is as it was
};

inline constexpr std::string_view kWaveNoSelection = "No selection";
// Every block the editor reads or writes has this size.
inline constexpr std::uint32_t kWaveBlockBytes = 131072;

}  // namespace davuvi
