// davuvi-cli render FILE OUT.wav: what the Virtual Sampler plays, rendered into a .wav file as
// the sampler's file writer does it, as fast as the machine allows. The same input gives the same
// file, byte for byte.

#include <array>
#include <memory>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/PlaybackOptions.h"
#include "cli/SignalWatcher.h"
#include "sampler/SongRenderer.h"
#include "song/Song.h"

namespace davuvi::cli {

namespace {

constexpr std::string_view kUsage =
    "Usage: davuvi-cli render FILE OUT.wav [--igr IGR] [--sampler-channels LIST]\n"
    "                         [--from M] [--to M]\n"
    "\n"
    "Renders what the Virtual Sampler plays of the MIDI file FILE into OUT.wav (44.1 kHz,\n"
    "16 bit, stereo): every WaveOn and, with an instrument group, every note of the channels\n"
    "played by the sampler. Nothing is sent to a MIDI device.\n"
    "\n"
    "Options:\n"
    "  --igr IGR                the instrument group; without it the group the song loads\n"
    "                           itself (found beside the song), if any\n"
    "  --sampler-channels LIST  channels played by the sampler, e.g. 1,2,10; without it the\n"
    "                           channels the song switches on itself\n"
    "  --from M, --to M         the first and last measure rendered (default: the whole song)\n"
    "\n"
    "On a terminal the progress is shown on standard error.\n";

constexpr std::array<OptionInfo, 4> kOptions = {
    OptionInfo{"--igr", true}, OptionInfo{"--sampler-channels", true}, OptionInfo{"--from", true},
    OptionInfo{"--to", true}};

class TerminalProgress final : public RenderListener {
 public:
  void renderProgress(int, std::string_view, std::string_view statusText) override {
    ShowProgress(statusText);
  }
  void renderStatus(std::string_view) override {}
};

int RunRender(const CommandArguments& arguments, CommandContext& context) {
  const std::filesystem::path songPath = arguments.positional[0];
  const auto song = std::make_unique<Song>();
  const ReadResult read = LoadSong(*song, songPath, context);
  if (!read.ok) return kExitFailed;

  std::string error;
  const auto range = ChoosePlayRange(*song, arguments, error);
  if (!range) return UsageError(error, &RenderCommand());
  const auto routed = ChooseSamplerChannels(arguments, read.actions, error);
  if (!routed) return UsageError(error, &RenderCommand());

  std::shared_ptr<const InstrumentGroup> group;
  if (!LoadSamplerGroup(arguments, songPath, read.actions, context, group)) return kExitFailed;

  RenderSetup setup;
  for (std::size_t channel = 0; channel < 16; ++channel) setup.routed[channel] = (*routed)[channel];
  setup.songDirectory = std::filesystem::absolute(songPath).parent_path();
  setup.output = arguments.positional[1];
  setup.endTick = range->endTick;
  TerminalProgress progress;

  // The render plays the song as play does, through the same output path, with no device and no
  // waiting: only the Virtual Sampler hears it.
  SongRenderer renderer(*song, std::move(group), setup, context.settings, &progress);
  // A signal stops the render as Stop does, so the file is completed with its lengths.
  const SignalWatcher signals([&renderer] { renderer.stop(); });
  const RenderOutcome outcome = renderer.run(range->startTick);
  EndProgress();

  if (!outcome.waveOnError.empty()) PrintError(outcome.waveOnError);
  if (!outcome.somethingToRender) {
    PrintError(outcome.message.empty() ? std::string(kNothingToRender) : outcome.message);
    return kExitFailed;
  }
  if (!outcome.result.ok) {
    PrintError(outcome.result.error);
    return kExitFailed;
  }
  return signals.exitStatus(kExitDone);
}

}  // namespace

const CommandInfo& RenderCommand() {
  static const CommandInfo info{.name = "render",
                                .synopsis = "render FILE OUT.wav",
                                .summary = "render what the Virtual Sampler plays into a .wav file",
                                .usage = kUsage,
                                .options = kOptions,
                                .minArguments = 2,
                                .maxArguments = 2,
                                .run = RunRender};
  return info;
}

}  // namespace davuvi::cli
