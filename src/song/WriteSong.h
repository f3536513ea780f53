#pragma once
// Writes the Song as a format-1 Standard MIDI File.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/Prompter.h"
#include "song/Song.h"

namespace davuvi {

// The whole file image of the Song.
std::vector<std::uint8_t> EncodeSong(const Song& song);

// Saves the Song to path, replacing the old file only once the new one is complete on the disk.
// A failure asks "Retry/Cancel"; returns false when the user gave up.
[[nodiscard]] bool WriteSong(const Song& song, const std::filesystem::path& path,
                             Prompter& prompter);

inline constexpr std::string_view kSaveCaption = "MIDI file save";
inline constexpr std::string_view kCantWriteMessage = "Can't open MIDI file for writing";

}  // namespace davuvi
