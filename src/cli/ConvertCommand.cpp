// davuvi-cli convert IN OUT: read a MIDI file and save it as the desktop program saves songs.

#include <memory>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "song/WriteSong.h"

namespace davuvi::cli {

namespace {

constexpr std::string_view kUsage =
    "Usage: davuvi-cli convert IN OUT\n"
    "\n"
    "Reads the MIDI file IN and saves the song as the format-1 MIDI file OUT, as the desktop\n"
    "program saves it. Notices of the reader (such as the one about format-0 files) are shown\n"
    "on standard error. OUT is replaced as a whole, or left as it was when saving fails.\n";

int RunConvert(const CommandArguments& arguments, CommandContext& context) {
  const auto song = std::make_unique<Song>();
  if (!LoadSong(*song, arguments.positional[0], context).ok) return kExitFailed;
  // A failed save asks Retry/Cancel; the tool's answer is Cancel, after the message was shown.
  if (!WriteSong(*song, arguments.positional[1], context.prompter)) return kExitFailed;
  return kExitDone;
}

}  // namespace

const CommandInfo& ConvertCommand() {
  static const CommandInfo info{.name = "convert",
                                .synopsis = "convert IN OUT",
                                .summary = "save a MIDI file as a format-1 file",
                                .usage = kUsage,
                                .options = {},
                                .minArguments = 2,
                                .maxArguments = 2,
                                .run = RunConvert};
  return info;
}

}  // namespace davuvi::cli
