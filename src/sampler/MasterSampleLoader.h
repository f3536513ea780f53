#pragma once
// Loading one sample into memory as a master: the whole sample when it is short and not looped,
// otherwise the first 262144 bytes (filled through the loop when looped) from which streaming
// voices go on.

#include <filesystem>
#include <optional>

#include "sampler/VoiceTable.h"

namespace davuvi {

// Nothing when the .wav cannot be used (missing, unreadable or of another format); the group
// reader has already told the user why.
std::optional<MasterSample> LoadMasterSample(const std::filesystem::path& path);

}  // namespace davuvi
