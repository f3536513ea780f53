/*
 * Output and error helpers that the commands share, plus song loading that passes the run's
 * settings and prompter on to OpenSong. Errors always carry the tool's "davuvi-cli: " prefix, and
 * UsageError's return value is meant to be used as the command's exit status.
 */
#include "cli/CliSupport.h"

#include "song/SongFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace davuvi::cli {

bool WriteToStdout(std::string_view text) {
  // Text still buffered by stdio must come out before these bytes, because they go straight to the
  // file descriptor.
  std::fflush(stdout);
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    // write may take fewer bytes than it was given, so the loop moves past what was written and
    // tries again. An interrupted call (EINTR) is retried.
    const ssize_t written = ::write(STDOUT_FILENO, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      PrintError(std::string("can't write to standard output: ") + std::strerror(errno));
      return false;
    }
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  return true;
}

void PrintError(std::string_view text) {
  std::string line = "davuvi-cli: ";
  line.append(text);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

int UsageError(std::string_view reason, const CommandInfo* command) {
  std::string text(reason);
  text += "\nTry 'davuvi-cli ";
  // For example, with the info command the hint reads "Try 'davuvi-cli info --help'."; without a
  // command it points to the tool's own help.
  if (command != nullptr) text.append(command->name).append(" ");
  text += "--help'.";
  PrintError(text);
  return kExitUsage;
}

ReadResult LoadSong(Song& song, const std::filesystem::path& path, CommandContext& context) {
  return OpenSong(song, path, context.settings, context.prompter);
}

}  // namespace davuvi::cli
