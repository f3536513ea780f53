// davuvi-cli play FILE: play a song through a MIDI output device. For now it lists the output
// devices (--list-ports); playing itself comes later.

#include <array>
#include <optional>
#include <string>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "platform/MidiDevices.h"

namespace davuvi::cli {

namespace {

constexpr std::string_view kUsage =
    "Usage: davuvi-cli play FILE [options]\n"
    "       davuvi-cli play --list-ports [--api alsa|jack]\n"
    "\n"
    "Plays the MIDI file FILE through a MIDI output device, and through the Virtual Sampler for\n"
    "routed channels.\n"
    "\n"
    "Options:\n"
    "  --list-ports             list the MIDI output devices with their indexes, per API; an\n"
    "                           API that cannot be reached gets one line saying why\n"
    "  --api alsa|jack          the MIDI API; without it: JACK when a server runs, else ALSA\n"
    "  --port INDEX|NAME|none   the output device; none runs without one\n"
    "  --from M, --to M         the first and last measure played\n"
    "  --loop N                 play the measures N times (needs --to)\n"
    "  --virtual-clock          no waiting: song time advances as fast as the program can\n"
    "  --monitor                print the MIDI output monitor's lines\n"
    "  --capture FILE           record what is sent into FILE instead of playing it\n"
    "  --device-mode gm|gs|xg   the device's mode before the run\n"
    "  --sampler-channels LIST  channels played by the Virtual Sampler, e.g. 1,2,10\n"
    "  --igr FILE               the instrument group of the Virtual Sampler\n"
    "  --audio pulse|alsa|jack|none  the Virtual Sampler's sound output\n";

constexpr std::array<OptionSpec, 13> kOptions = {OptionSpec{"--list-ports", false},
                                                 OptionSpec{"--api", true},
                                                 OptionSpec{"--port", true},
                                                 OptionSpec{"--from", true},
                                                 OptionSpec{"--to", true},
                                                 OptionSpec{"--loop", true},
                                                 OptionSpec{"--virtual-clock", false},
                                                 OptionSpec{"--monitor", false},
                                                 OptionSpec{"--capture", true},
                                                 OptionSpec{"--device-mode", true},
                                                 OptionSpec{"--sampler-channels", true},
                                                 OptionSpec{"--igr", true},
                                                 OptionSpec{"--audio", true}};

// "jack:" followed by "  INDEX  NAME" lines, or one line saying why there is nothing to list.
std::string PortListing(MidiDevices& devices, MidiApi api) {
  std::string out(MidiApiName(api));
  const MidiPortList list = devices.ports(api, MidiDirection::Output);
  if (!list.available()) return out + ": unavailable: " + list.unavailable + "\n";
  if (list.names.empty()) return out + ": no output ports\n";
  out += ":\n";
  for (std::size_t i = 0; i < list.names.size(); ++i)
    out += "  " + std::to_string(i) + "  " + list.names[i] + "\n";
  return out;
}

int RunPlay(const CommandArguments& arguments, CommandContext&) {
  std::optional<MidiApi> api;
  if (const std::string* name = arguments.value("--api")) {
    api = ParseMidiApi(*name);
    if (!api) return UsageError("--api takes alsa or jack, not '" + *name + "'", &PlayCommand());
  }
  if (arguments.has("--list-ports")) {
    if (!arguments.positional.empty())
      return UsageError("--list-ports takes no FILE", &PlayCommand());
    MidiDevices devices;
    std::string out;
    for (const MidiApi each : {MidiApi::Jack, MidiApi::Alsa})
      if (!api || *api == each) out += PortListing(devices, each);
    return WriteToStdout(out) ? kExitDone : kExitFailed;
  }
  if (arguments.positional.empty()) return UsageError("play needs a FILE", &PlayCommand());
  PrintError("playing is not built yet");
  return kExitFailed;
}

}  // namespace

const CommandSpec& PlayCommand() {
  static const CommandSpec spec{.name = "play",
                                .synopsis = "play FILE",
                                .summary = "play through a MIDI output device (--list-ports)",
                                .usage = kUsage,
                                .options = kOptions,
                                .minArguments = 0,
                                .maxArguments = 1,
                                .run = RunPlay};
  return spec;
}

}  // namespace davuvi::cli
