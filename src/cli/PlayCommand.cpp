// davuvi-cli play FILE: play a song through a MIDI output device (or into a capture file), in
// real time or on the virtual clock, with the output monitor on standard output.

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>
#include <string>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/OutputSetup.h"
#include "cli/PlaybackOptions.h"
#include "cli/SignalWatcher.h"
#include "cli/SoundOutput.h"
#include "platform/CaptureMidiBackend.h"
#include "platform/MidiDevices.h"
#include "platform/SoundOutputs.h"
#include "playback/EventOutput.h"
#include "playback/Player.h"
#include "playback/PlayerClock.h"
#include "song/Song.h"

namespace davuvi::cli {

namespace {

// Runs the play command. Every option is checked before the song is read: API, port listing, FILE,
// device mode, loop and audio. It then loads the song, works out the play range and the sampler
// channels, and builds the monitor, the sleeper, the event output, the signal handling, the output
// port, an optional live sampler and the Player. It runs the Player on this thread. Afterwards it
// lets the sampler's voices fade, prints the last monitor line, reports any stop the sampler
// caused, and writes the capture file. A signal reaches whichever Player exists through
// SignalTarget.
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
    "  --sampler-channels LIST  channels played by the Virtual Sampler, e.g. 1,2,10; without it\n"
    "                           (but with --igr) the channels the song switches on itself\n"
    "  --igr FILE               the instrument group of the Virtual Sampler; without it the\n"
    "                           group the song loads itself (found beside the song), if any\n"
    "  --audio pulse|alsa|jack|none  the Virtual Sampler's sound output, 44.1 kHz stereo; jack\n"
    "                           shares the MIDI client's frame clock, pulse and alsa ask for\n"
    "                           10 ms periods, none plays silently; without it: the first of\n"
    "                           jack, pulse, alsa that opens. What the output granted is shown\n"
    "                           on standard error. With --virtual-clock the sampler is silent.\n";

// The bool marks an option that takes a value, such as --api ALSA.
constexpr std::array<OptionInfo, 13> kOptions = {OptionInfo{"--list-ports", false},
                                                 OptionInfo{"--api", true},
                                                 OptionInfo{"--port", true},
                                                 OptionInfo{"--from", true},
                                                 OptionInfo{"--to", true},
                                                 OptionInfo{"--loop", true},
                                                 OptionInfo{"--virtual-clock", false},
                                                 OptionInfo{"--monitor", false},
                                                 OptionInfo{"--capture", true},
                                                 OptionInfo{"--device-mode", true},
                                                 OptionInfo{"--sampler-channels", true},
                                                 OptionInfo{"--igr", true},
                                                 OptionInfo{"--audio", true}};

// "jack:" followed by "  INDEX  NAME" lines, or one line saying why there is nothing to list.
std::string PortListing(MidiDevices& devices, MidiApi api) {
  // The result starts with the API's name, so listings for several APIs can be concatenated.
  std::string out(MidiApiName(api));
  const MidiPortList list = devices.ports(api, MidiDirection::Output);
  if (!list.available()) return out + ": unavailable: " + list.unavailable + "\n";
  if (list.names.empty()) return out + ": no output ports\n";
  out += ":\n";
  for (std::size_t i = 0; i < list.names.size(); ++i)
    out += "  " + std::to_string(i) + "  " + list.names[i] + "\n";
  return out;
}

// Prints the monitor's lines as they are completed; a running-status mark completes a line
// again, so a line is printed once the next one begins.
class MonitorPrinter {
 public:
  // A line with the same index as the pending one replaces it, as when a running-status mark
  // completes it again. A new index prints the pending line first. For example, line(3, a), then
  // line(3, a2), then line(4, b) prints only a2 until the next flush.
  void line(std::size_t index, const std::string& text) {
    if (pending_ && index != index_) flush();
    index_ = index;
    text_ = text;
    pending_ = true;
  }
  // The last line is only pending until this call, so the run's end must call it.
  void flush() {
    if (pending_) WriteToStdout(text_ + "\n");
    pending_ = false;
  }

 private:
  std::size_t index_ = 0;
  std::string text_;
  bool pending_ = false;
};

// The sampler's side while its sound output is not there: channels are routed (their messages go
// to the sampler, not the device) and nothing sounds.
class SilentSampler final : public SamplerOutput {
 public:
  explicit SilentSampler(std::array<bool, 16> routed) : routed_(routed) {}
  // channel is used directly as an index into the 16 routed flags.
  bool isRouted(int channel) const override { return routed_[static_cast<std::size_t>(channel)]; }
  void SamplerNoteOn(int, int, int, bool) override {}
  void SamplerNoteOff(int, int, std::uint32_t) override {}
  void SamplerPitchWheelChanged(int) override {}
  void SamplerVolumeChanged(int) override {}
  void SamplerPanChanged(int) override {}
  void SamplerAllSoundsOff(int) override {}
  void UpdateSamplerContent() override {}
  void SamplerModeReset() override {}

 private:
  std::array<bool, 16> routed_;
};

// The player a signal stops, once there is one; the signal watcher comes first.
class SignalTarget {
 public:
  // Runs on the signal watcher's side. The lock keeps it from reading the pointer while Bind is
  // setting or clearing it.
  void stop() {
    std::lock_guard lock(mutex_);
    if (player_ != nullptr) player_->stopRun();
  }
  class Bind {
   public:
    // The Bind is declared after the Player it names, so it is destroyed first and the pointer is
    // cleared before the Player is destroyed.
    Bind(SignalTarget& target, Player& player) : target_(target) { target_.set(&player); }
    ~Bind() { target_.set(nullptr); }
    Bind(const Bind&) = delete;
    Bind& operator=(const Bind&) = delete;

   private:
    SignalTarget& target_;
  };

 private:
  void set(Player* player) {
    std::lock_guard lock(mutex_);
    player_ = player;
  }
  std::mutex mutex_;
  Player* player_ = nullptr;
};

// The virtual clock waits for nothing, the chase's pauses included.
class NoWait final : public Sleeper {
 public:
  void sleepMs(int) override {}
};

// Ends a loop after its passes; shows the run's messages.
class PlayListener final : public PlayerListener {
 public:
  Player* player = nullptr;
  int passes = 1;
  int rewinds = 0;
  // Stops at the rewind whose count reaches passes. With passes 2, the first rewind leaves the
  // count at 1 and play goes on; the second makes it 2 and stops the player. A passes value of 0
  // or 1 stops at the first rewind.
  void rewind() override {
    if (++rewinds >= passes && player) player->stop();
  }
  void showMessage(std::string_view text) override { PrintError(text); }
};

std::optional<DeviceMode> ParseDeviceMode(std::string_view text) {
  if (text == "gm") return DeviceMode::GM;
  if (text == "gs") return DeviceMode::GS;
  if (text == "xg") return DeviceMode::XG;
  return std::nullopt;
}

int RunPlay(const CommandArguments& arguments, CommandContext& context) {
  std::optional<MidiApi> api;
  // The API is parsed first because --list-ports uses it to limit the listing.
  if (const std::string* name = arguments.value("--api")) {
    api = ParseMidiApi(*name);
    if (!api) return UsageError("--api takes alsa or jack, not '" + *name + "'", &PlayCommand());
  }
  if (arguments.has("--list-ports")) {
    if (!arguments.positional.empty())
      return UsageError("--list-ports takes no FILE", &PlayCommand());
    MidiDevices devices;
    std::string out;
    // JACK is listed before ALSA; --api limits the listing to one of them.
    for (const MidiApi each : {MidiApi::Jack, MidiApi::Alsa})
      if (!api || *api == each) out += PortListing(devices, each);
    return WriteToStdout(out) ? kExitDone : kExitFailed;
  }
  if (arguments.positional.empty()) return UsageError("play needs a FILE", &PlayCommand());

  std::optional<DeviceMode> deviceMode;
  if (const std::string* text = arguments.value("--device-mode")) {
    deviceMode = ParseDeviceMode(*text);
    if (!deviceMode)
      return UsageError("--device-mode takes gm, gs or xg, not '" + *text + "'", &PlayCommand());
  }
  int passes = 1;
  if (const std::string* text = arguments.value("--loop")) {
    const auto count = ParseCount(*text);
    if (!count)
      return UsageError("--loop takes a number of passes, not '" + *text + "'", &PlayCommand());
    // The loop's end is the last tick of the range, which needs --to.
    if (!arguments.has("--to")) return UsageError("--loop needs --to", &PlayCommand());
    passes = *count;
  }
  if (const std::string* audio = arguments.value("--audio")) {
    // The audio name is only checked here; the text itself goes to LivePlaySampler.
    if (!ParseSoundOutputName(*audio))
      return UsageError("--audio takes pulse, alsa, jack or none, not '" + *audio + "'",
                        &PlayCommand());
  }

  const auto song = std::make_unique<Song>();
  const ReadResult read = LoadSong(*song, arguments.positional[0], context);
  if (!read.ok) return kExitFailed;
  std::string error;
  const auto range = ChoosePlayRange(*song, arguments, error);
  if (!range) return UsageError(error, &PlayCommand());
  std::array<bool, 16> routed{};
  // Either option turns the Virtual Sampler on.
  const bool withSampler = arguments.has("--sampler-channels") || arguments.has("--igr");
  std::shared_ptr<const InstrumentGroup> group;
  if (withSampler) {
    const auto channels = ChooseSamplerChannels(arguments, read.actions, error);
    if (!channels) return UsageError(error, &PlayCommand());
    routed = *channels;
    if (!LoadSamplerGroup(arguments, arguments.positional[0], read.actions, context, group))
      return kExitFailed;
  }
  const bool virtualClock = arguments.has("--virtual-clock");
  // Only a warning: the channels are still routed away from the device.
  if (withSampler && virtualClock)
    PrintError(
        "With --virtual-clock the Virtual Sampler's channels are routed but silent: no sound "
        "output keeps pace with it.");

  OutputMonitor monitor;
  MonitorPrinter printer;
  if (arguments.has("--monitor")) {
    monitor.setOpen(true);
    monitor.setSong(song.get());
    // The lambda captures printer by reference; printer is declared before monitor and output, so
    // it outlives them.
    monitor.setListener(
        [&](std::size_t index, const std::string& line) { printer.line(index, line); });
  }
  ThreadSleeper realSleeper;
  NoWait noWait;
  // The virtual clock pairs with NoWait, so the chase's pauses take no time either.
  Sleeper& sleeper = virtualClock ? static_cast<Sleeper&>(noWait) : realSleeper;
  EventOutput output(monitor, sleeper);
  SilentSampler silent(routed);
  // The silent sampler is always installed. Without the sampler options routed is all false, so
  // every channel still goes to the device.
  output.setSampler(&silent);
  // Before the devices and the sampler start threads of their own; the player it stops comes
  // later.
  SignalTarget signalTarget;
  const SignalWatcher signals([&signalTarget] { signalTarget.stop(); });
  MidiDevices devices;
  const OpenedOutput opened = OpenOutput({.port = arguments.value("--port"),
                                          .capture = arguments.has("--capture"),
                                          .api = api,
                                          .deviceMode = deviceMode},
                                         devices, output, context.settings);
  // A port that fails to open ends the run before any sampler or player exists.
  if (opened.failed) return signals.exitStatus(kExitFailed);

  // The Virtual Sampler plays the routed channels through its sound output, on the JACK client
  // the MIDI port may share.
  std::unique_ptr<LivePlaySampler> sampler;
  // The live sampler exists only on the real clock; with the virtual clock, routed channels stay
  // with the silent sampler.
  if (withSampler && !virtualClock) {
    sampler = std::make_unique<LivePlaySampler>(*song, arguments.positional[0], output, devices,
                                                context.settings, std::move(group), routed,
                                                arguments.value("--audio"));
    PrintError(sampler->description());
  }
  PlayListener listener;
  listener.passes = passes;
  Player player(*song, output, &listener, sampler ? &sampler->live() : nullptr);
  listener.player = &player;
  // A run the sampler stops ("Out of sync", a sound output that went away) ends with its message.
  std::mutex stopMutex;
  std::string stopMessage;
  if (sampler)
    sampler->audio().setRunStopper([&](std::string_view message) {
      {
        std::lock_guard lock(stopMutex);
        stopMessage = message;
      }
      player.stopRun();
    });
  const SignalTarget::Bind bound(signalTarget, player);

  RunRequest request{.startTick = range->startTick, .endTick = range->endTick};
  if (arguments.has("--loop")) {
    request.kind = RunKind::Loop;
    // In a loop the run returns from the last tick of the range, and PlayListener counts each of
    // those rewinds.
    request.loopEndTick = range->lastTickOfRange;
  }
  const PlayerSettings settings = PlayerSettingsFrom(context.settings);
  std::unique_ptr<PlayerClock> clock;
  if (virtualClock)
    clock = std::make_unique<VirtualPlayerClock>();
  else
    clock = std::make_unique<SteadyPlayerClock>();
  // Returns when the run ends: the range is finished, the loop has made its passes, or a signal or
  // the sampler stopped it.
  player.runHere(request, settings, *clock);
  // What the sampler still plays (releases) is heard out.
  if (sampler) {
    // The stopper is cleared before the wait so the audio side no longer calls into player or
    // stopMessage while voices fade.
    sampler->audio().setRunStopper({});
    // Waits for the sampler's voices for at most 3 seconds.
    sampler->waitForVoices(std::chrono::seconds(3));
    PrintError(sampler->runReport());
  }
  // Prints the monitor line still pending.
  printer.flush();
  {
    std::lock_guard lock(stopMutex);
    if (!stopMessage.empty()) {
      PrintError(stopMessage);
      return signals.exitStatus(kExitFailed);
    }
  }

  if (opened.capture != nullptr) {
    // value("--capture") is non-null here because capture was requested only when the option is
    // present. The file is written only after a run that was not stopped by the sampler.
    const FileWriteResult written = opened.capture->writeFile(*arguments.value("--capture"));
    if (!written) {
      PrintError("Can't write " + *arguments.value("--capture") + ": " + written.error());
      return kExitFailed;
    }
  }
  return signals.exitStatus(kExitDone);
}

}  // namespace

const CommandInfo& PlayCommand() {
  static const CommandInfo info{.name = "play",
                                .synopsis = "play FILE",
                                .summary = "play through a MIDI output device (--list-ports)",
                                .usage = kUsage,
                                .options = kOptions,
                                .minArguments = 0,
                                .maxArguments = 1,
                                .run = RunPlay};
  return info;
}

}  // namespace davuvi::cli
