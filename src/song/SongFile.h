#pragma once
// Emptying the Song (File New, before reading), and the File Save and Save As flows.

#include <filesystem>
#include <string>

#include "core/Prompter.h"
#include "core/Settings.h"
#include "song/ReadSong.h"
#include "song/Song.h"

namespace davuvi {

// Empties the Song. Unless quiet, unsaved changes are offered for saving first; returns false
// when the user cancelled. Before a read, the Event arrays' memory may be kept for the new Events
// (the reader gives back what it does not use).
enum class EventArrays { Release, KeepForReading };
[[nodiscard]] bool ClearSong(Song& song, bool quiet, Prompter& prompter,
                             EventArrays arrays = EventArrays::Release);

// File New: ClearSong, then no file name, 120 Ticks per quarter.
[[nodiscard]] bool NewSong(Song& song, Prompter& prompter);

// File Open: reads the file and, when it was read, takes its name and path as the Song's.
ReadResult OpenSong(Song& song, const std::filesystem::path& path, Settings& settings,
                    Prompter& prompter);

// File Save: writes to the Song's path, or runs Save As when it has none. On success the file
// name is kept and SongModified cleared.
[[nodiscard]] bool SaveSong(Song& song, Prompter& prompter);
// File Save As: asks for a path, then saves there.
[[nodiscard]] bool SaveSongAs(Song& song, Prompter& prompter);

}  // namespace davuvi
