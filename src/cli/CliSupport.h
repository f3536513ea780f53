#pragma once
// Helpers the commands share: writing their output and reading the song they work on.

#include <filesystem>
#include <string_view>

#include "cli/Command.h"
#include "song/ReadSong.h"
#include "song/Song.h"

namespace davuvi::cli {

// The highest measure number the command line takes: a song with one Tick per measure has this
// many.
inline constexpr std::int64_t kMeasureLimit = kLargestTick + 1;

// Writes all of text to standard output; false (with a message on standard error) when it could
// not be written.
bool WriteToStdout(std::string_view text);

// A message of the tool itself (not of the core) on standard error: "davuvi-cli: text".
void PrintError(std::string_view text);

// A wrong command line: the reason and where to find the right form; returns kExitUsage.
int UsageError(std::string_view reason, const CommandInfo* command);

// Reads path into song as the desktop program's File Open does; the reader's messages go through
// the context's prompter. result.ok tells whether a Song was read.
ReadResult LoadSong(Song& song, const std::filesystem::path& path, CommandContext& context);

}  // namespace davuvi::cli
