#pragma once
// Reads a Standard MIDI File (format 0 or 1) into the Song, folding controller sequences into the
// Song's own Event types and pairing NoteOffs with their NoteOns.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "core/Prompter.h"
#include "core/Settings.h"
#include "device/DeviceMode.h"
#include "device/MixerControls.h"
#include "song/Song.h"

namespace davuvi {

struct ReadOptions {
  // Restoring an undo snapshot: no save question, no label update, no questions or notices.
  bool quiet = false;
  // The built-in tune: read from memory; a channel prefix for channel 16 ends the reading.
  bool imageMode = false;
};

enum class SamplerSwitch : std::uint8_t { Unset, On, Off };

// What the song's command text events and the file's shape ask the desktop program to do once
// the Song is loaded; the reader itself touches no window and no sampler.
struct LoadActions {
  bool splitChannels = false;  // a format-0 file: split its one track by channel
  bool activateSampler = false;
  bool closeSampler = false;
  std::array<SamplerSwitch, 16> samplerChannels{};
  std::string instrumentGroup;              // a bare file name inside the program's igr folder
  std::optional<KnobAssignment> knobTypes;  // chosen when knob types are set automatically
};

struct ReadResult {
  bool ok = false;  // a Song was read
  int format = 1;
  DeviceMode character = DeviceMode::GM;
  LoadActions actions;
};

ReadResult ReadSong(Song& song, const std::filesystem::path& path, ReadOptions options,
                    Settings& settings, Prompter& prompter);

// The same from a file image in memory (the built-in tune, undo snapshots, tests).
ReadResult ReadSongImage(Song& song, std::span<const std::uint8_t> image, ReadOptions options,
                         Settings& settings, Prompter& prompter);

// Message texts of the header checks.
inline constexpr std::string_view kOpenCaption = "Open midi file";
inline constexpr std::string_view kNotFormat01Message =
    "Midi file not of format 0 or 1.\nThose files are not supported yet.";
inline constexpr std::string_view kSmpteMessage =
    "Midi files uses SMTPE delta time units.\nThose files are not supported yet.";
inline constexpr std::string_view kZeroDivisionMessage =
    "Midi file has 0 ticks per quarter note.\nThose files are not supported.";
inline constexpr std::string_view kNoHeaderMessage =
    "Midi file too short for a header.\nThis is not a midi file.";
inline constexpr std::string_view kNotMidiMessage =
    "No midi file header found.\nThis is not a midi file.";

}  // namespace davuvi
