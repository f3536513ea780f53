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

struct WriteResult {
  bool ok = false;
  std::string error;  // why the file could not be written
};

// Writes the image to a temporary file beside the target, flushes it to disk and renames it over
// the target, so a failed save never destroys the previous file.
WriteResult WriteFileAtomically(const std::filesystem::path& path,
                                std::span<const std::uint8_t> bytes);

// Saves the Song to path. An open or write failure asks "Retry/Cancel"; returns false when the
// user gave up.
bool WriteSong(const Song& song, const std::filesystem::path& path, Prompter& prompter);

inline constexpr std::string_view kSaveCaption = "MIDI file save";
inline constexpr std::string_view kCantWriteMessage = "Can't open MIDI file for writing";

}  // namespace davuvi
