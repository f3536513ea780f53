#pragma once
// Loading one sample into memory as a master: all of its frames the file holds, with the guard
// frames the engine's interpolator reads around the start, the end and the loop seam.

#include <filesystem>
#include <optional>

#include "sampler/VoiceTable.h"

namespace davuvi {

// Samples longer than this many bytes of data are not loaded.
inline constexpr std::uint32_t kMaxMasterDataBytes = 1u << 29;

// Nothing when the .wav cannot be used (missing, not a regular file, unreadable or of another
// format); the group reader has already told the user why.
std::optional<MasterSample> LoadMasterSample(const std::filesystem::path& path);

}  // namespace davuvi
