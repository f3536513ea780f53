// davuvi-cli record FILE OUT.mid: plays FILE and records what arrives from a MIDI input device
// into a track, as the Record command does, so that recording can be scripted and tested.

#include <array>
#include <atomic>
#include <memory>

#include "cli/CliSupport.h"
#include "cli/Commands.h"
#include "cli/OutputSetup.h"
#include "cli/PlaybackOptions.h"
#include "cli/SignalWatcher.h"
#include "platform/MidiDevices.h"
#include "playback/EventOutput.h"
#include "playback/Player.h"
#include "playback/PlayerClock.h"
#include "playback/Recording.h"
#include "song/Song.h"
#include "song/WriteSong.h"

namespace davuvi::cli {

namespace {

constexpr std::string_view kUsage =
    "Usage: davuvi-cli record FILE OUT.mid --port INDEX|NAME --measures N [options]\n"
    "\n"
    "Plays the MIDI file FILE from measure --from (default 1) after a one-measure count-in, and\n"
    "records what arrives from the MIDI input device --port during N measures into a track;\n"
    "then saves the song with the take as OUT.mid.\n"
    "\n"
    "Options:\n"
    "  --port INDEX|NAME        the MIDI input device (see play --list-ports for the APIs)\n"
    "  --api alsa|jack          the MIDI API; without it: JACK when a server runs, else ALSA\n"
    "  --out-port INDEX|NAME|none  the output device the song plays through (default none)\n"
    "  --measures N             how many measures are recorded after the count-in\n"
    "  --track T                the track (1..256) that takes the recorded events (default 1)\n"
    "  --from M                 the measure recording starts at\n"
    "\n"
    "MIDI Thru, the keyboard split and the metronome follow the settings.\n";

// --to is not listed for record, although ChoosePlayRange reads it.
constexpr std::array<OptionInfo, 6> kOptions = {
    OptionInfo{"--port", true},     OptionInfo{"--api", true},   OptionInfo{"--out-port", true},
    OptionInfo{"--measures", true}, OptionInfo{"--track", true}, OptionInfo{"--from", true}};

// Stops the run once the recorded measures have passed.
class StopAfter final : public PlayerListener {
 public:
  // Set once the Player is built, since the Player takes this listener first; until then position
  // does nothing.
  Player* player = nullptr;
  // The first tick past the recorded measures.
  std::uint32_t stopTick = 0;
  void position(std::uint32_t tick) override {
    // Ticks of the count-in are ignored so the count-in does not use up recorded time; stop is
    // asked for on the first position at or past stopTick, and again on any later one.
    if (player != nullptr && !player->countingIn() && tick >= stopTick) player->stop();
  }
  // Player messages go to standard error.
  void showMessage(std::string_view text) override { PrintError(text); }
};

template <class Port, class Open>
MidiOpenResult<Port> OpenByText(const std::string& text, Open&& open) {
  // ParseCount rejects 0, so "0" is checked by hand to open the first device by index; text such
  // as "70000" or a device name is opened as a name.
  if (const auto index = ParseCount(text); index || text == "0") return open(index ? *index : 0);
  return open(std::string_view(text));
}

// Checks every option before loading anything, builds the player, the output and the devices in
// the order their threads need, runs the take on this thread, and saves the song even when a
// signal ended it.
int RunRecord(const CommandArguments& arguments, CommandContext& context) {
  const std::string* portText = arguments.value("--port");
  const std::string* measuresText = arguments.value("--measures");
  if (portText == nullptr) return UsageError("record needs --port", &RecordCommand());
  if (measuresText == nullptr) return UsageError("record needs --measures", &RecordCommand());
  const auto measures = ParseMeasure(*measuresText);
  if (!measures) return UsageError("--measures takes a number from 1", &RecordCommand());
  // A 0-based slot: the default is the first track.
  int track = 0;
  if (const std::string* text = arguments.value("--track")) {
    const auto number = ParseCount(*text);
    // ParseCount's own limit is 65535, so the track cap of kTrackSlots is checked here; --track
    // 256 gives slot 255.
    if (!number || *number > kTrackSlots)
      return UsageError("--track takes 1..256", &RecordCommand());
    track = *number - 1;
  }
  // Left empty without --api, so that the devices choose one later.
  std::optional<MidiApi> api;
  if (const std::string* name = arguments.value("--api")) {
    api = ParseMidiApi(*name);
    if (!api) return UsageError("--api takes alsa or jack, not '" + *name + "'", &RecordCommand());
  }

  const auto song = std::make_unique<Song>();
  // A failed load ends the command before any device is touched.
  if (!LoadSong(*song, arguments.positional[0], context).ok) return kExitFailed;
  std::string error;
  // Only the start tick is used; the length of the take comes from --measures.
  const auto range = ChoosePlayRange(*song, arguments, error);
  if (!range) return UsageError(error, &RecordCommand());

  OutputMonitor monitor;
  ThreadSleeper sleeper;
  EventOutput output(monitor, sleeper);
  StopAfter stopper;
  Player player(*song, output, &stopper);
  // The Player reports positions to stopper, and stopper needs the Player back to stop it.
  stopper.player = &player;
  const auto startMeasure = song->TickToMeasure(range->startTick);
  // With startMeasure 2 and --measures 4, stopTick is the tick of measure 6, passed through
  // HeldToTicks.
  stopper.stopTick = HeldToTicks(song->MeasureToTick(startMeasure + *measures));
  // Before the devices start threads of their own.
  const SignalWatcher signals([&player] { player.stopRun(); });

  MidiDevices devices;
  if (!api) {
    const MidiApiChoice choice = devices.chooseApi();
    // When no API is usable, its reasons are printed, and the exit status becomes 128 + the signal
    // if one has already come.
    if (!choice.api) {
      for (const std::string& reason : choice.reasons) PrintError(reason);
      PrintError(MidiInputOpenFailureText(MidiOpenError::OutOfRange, MidiInputOpenMoment::StartUp));
      return signals.exitStatus(kExitFailed);
    }
    api = choice.api;
  }
  OutputRequest outRequest;
  outRequest.port = arguments.value("--out-port");
  // Without --out-port the song plays through no device; the output uses the same API as the
  // input.
  outRequest.firstPortByDefault = false;
  outRequest.api = api;
  const OpenedOutput outPort = OpenOutput(outRequest, devices, output, context.settings);
  if (outPort.failed) return signals.exitStatus(kExitFailed);
  // The session reads the Player only through these callbacks, which hold player by reference;
  // session is declared after player, so it is destroyed first.
  RecordSession session({.currentTick = [&] { return player.currentTick(); },
                         .countingIn = [&] { return player.countingIn(); },
                         .startTick = [&] { return player.startTick(); },
                         .tickAt = [&](auto moment) { return player.tickAt(moment); },
                         .requestStop = [&] { player.stop(); }});
  output.setRecorder(&session);
  // Thru and split settings are taken with the channel label of the record track.
  const InputSettings input = InputSettingsFrom(context.settings, song->track(track).channelLabel);
  // Gates the input callback: messages that arrive before the run begins or after it ends are
  // dropped.
  std::atomic<bool> taking{false};

  auto opened = OpenByText<MidiInputPort>(*portText, [&](auto which) {
    return devices.openInput(
        *api, which,
        [&](std::span<const std::uint8_t> bytes, std::chrono::steady_clock::time_point arrival) {
          // Called with each message's bytes and arrival time; nothing is handled while taking is
          // false.
          if (taking.load()) HandleMidiInput(bytes, output, input, true, arrival);
        });
  });
  // A port that does not open ends the command before anything plays.
  if (!opened.port) {
    PrintError(MidiInputOpenFailureText(opened.error, MidiInputOpenMoment::StartUp));
    return signals.exitStatus(kExitFailed);
  }
  SteadyPlayerClock clock;
  // Set just before runHere, which blocks this thread until the run stops through StopAfter, Stop
  // or a signal.
  taking.store(true);
  player.runHere({.kind = RunKind::Record, .startTick = range->startTick, .recordTrack = track},
                 PlayerSettingsFrom(context.settings), clock, &session);
  taking.store(false);
  // The port is released after taking is cleared and before the song is written.
  opened.port.reset();
  // MIDI Thru hands input to the player; what found its queue full for a whole second is lost.
  if (const std::uint64_t dropped = output.droppedMessages(); dropped > 0)
    PrintError(std::to_string(dropped) +
               " messages from the MIDI input could not be passed on to the output in time.");
  // A signal ends the take as Stop does; what was recorded is saved.
  if (!WriteSong(*song, arguments.positional[1], context.prompter)) return kExitFailed;
  // A signal that ended the take gives 128 + its number, after the take was saved.
  return signals.exitStatus(kExitDone);
}

}  // namespace

// A function-local static, built on the first call and returned by reference.
const CommandInfo& RecordCommand() {
  static const CommandInfo info{.name = "record",
                                .synopsis = "record FILE OUT.mid",
                                .summary = "play a song and record from a MIDI input device",
                                .usage = kUsage,
                                .options = kOptions,
                                .minArguments = 2,
                                .maxArguments = 2,
                                .run = RunRecord};
  return info;
}

}  // namespace davuvi::cli
