/*
 * Builds the shared playback objects and wires them together. The monitor and the sampler voices
 * follow the Song, and the output feeds the sampler voices and the recorder. The player plays the
 * Song through the output and reports to the bridge. The recorder reads its clock through lambdas
 * that look up player on each call. openSoundOutput replaces player with one that drives the live
 * sampler, so it must come before any run. Input settings are published as an atomically swapped
 * shared snapshot for the input device's thread.
 */
#include "app/shell/ProgramState.h"

#include <algorithm>

#include "app/shell/MidiSystem.h"
#include "platform/SoundOutputs.h"

namespace davuvi::app {

ProgramState::ProgramState(Settings initial, std::filesystem::path data)
    : settings(std::move(initial)), dataDir(std::move(data)) {
  monitor.setSong(song.get());
  sampler = std::make_unique<Sampler>(output, samplerStatus, settings);
  sampler->voices().setSong(song.get());
  output.setSampler(&sampler->voices());
  player = std::make_unique<Player>(*song, output, &bridge);
  // Each lambda reads player at call time, so it follows the Player that openSoundOutput puts in
  // its place.
  recording = std::make_unique<RecordSession>(
      RecordClock{.currentTick = [this] { return player->currentTick(); },
                  .countingIn = [this] { return player->countingIn(); },
                  .startTick = [this] { return player->startTick(); },
                  .tickAt = [this](auto moment) { return player->tickAt(moment); },
                  .requestStop = [this] { player->stopRun(); }});
  output.setRecorder(recording.get());
  // "--" is the label for no track, the same one updateInputSettings uses off the track slots.
  input_.store(std::make_shared<const InputSettings>(InputSettingsFrom(settings, "--")));
}

ProgramState::~ProgramState() {
  // The input device stops calling in before what it calls into goes away.
  midiIn.reset();
  // The run is stopped and waited for so no player thread still uses the output. The run stopper
  // is then cleared so the audio thread cannot call a player that is destroyed before audio.
  player->stopRun();
  player->wait();
  if (audio) audio->setRunStopper({});
  // midiOut is destroyed before output, being declared after it, so output must not keep its
  // pointer.
  output.setPort(nullptr);
}

void ProgramState::useMidiOutput(std::unique_ptr<MidiOutputPort> port) {
  EventOutput::Hold hold(output);
  midiOut = std::move(port);
  midiOutName = midiOut ? QString::fromStdString(midiOut->name()) : QString();
  output.setPort(midiOut.get());
  output.setRunningStatus(settings.general.runningstatus);
  // The setting is clamped to 0..2: 5 becomes 2 and -1 becomes 0.
  output.setPowerOnMode(static_cast<DeviceMode>(std::clamp(settings.hardware.poweronmode, 0, 2)));
  output.deviceOpened();
}

MidiOpenError ProgramState::reopenMidiOutput() {
  // The old device is closed first, so a failed open leaves no output device at all.
  useMidiOutput(nullptr);
  const int index = settings.hardware.outputDevice;
  // No device system, a negative index or the no-output index is not an error: None is returned
  // with no device open.
  if (midi == nullptr || index < 0 || index == kNoMidiOutputIndex) return MidiOpenError::None;
  MidiOpenResult<MidiOutputPort> opened = midi->openOutput(index);
  if (!opened.port) return opened.error;
  useMidiOutput(std::move(opened.port));
  return MidiOpenError::None;
}

std::string ProgramState::openSoundOutput() {
  if (midi == nullptr) return "no devices";
  // ChooseSoundOutput tries the names of kSoundOutputOrder in turn. make builds each output and
  // open starts the audio thread on it. audio is set only when that thread opened without error.
  const SoundOutputMaker make = [this](std::string_view name) {
    return midi->makeSoundOutput(name, SoundOutputUse::Sampler);
  };
  const SoundOutputOpener open = [this](AudioOutput& device) {
    auto thread = std::make_unique<CAudioThread>(sampler->engine(), device);
    std::string error = thread->open();
    if (error.empty()) audio = std::move(thread);
    return error;
  };
  ChosenSoundOutput chosen = ChooseSoundOutput(kSoundOutputOrder, make, open);
  // With no output, soundOutput, live and player stay as they were and the reasons are returned.
  if (!chosen.output) return chosen.reasons;
  soundOutput = std::move(chosen.output);
  soundOutputName = chosen.name;
  live =
      std::make_unique<LiveSampler>(*song, *sampler, *audio, output, samplerStatus, songFolder());
  // The player is replaced here, which is why this must come before any run.
  player = std::make_unique<Player>(*song, output, &bridge, live.get());
  // A run the sampler stops stops as a Stop would, and the window says why: "Out of sync" in
  // the status line; an output that went away there and in a message too, as the sampler stays
  // silent until the emergency sound stopper or the next start opens it again.
  audio->setRunStopper([this](std::string_view message) {
    player->stopRun();
    bridge.status(message);
    // kOutOfSync only reaches the status line. Any other message is also shown as a message.
    if (message != kOutOfSync) bridge.showMessage(message);
  });
  return {};
}

std::filesystem::path ProgramState::songFolder() const {
  std::error_code error;
  // Errors are ignored; on failure the std::filesystem calls give an empty path.
  if (song->filePath.empty()) return std::filesystem::current_path(error);
  return std::filesystem::absolute(song->filePath, error).parent_path();
}

void ProgramState::prepareSamplerRun() {
  if (live) live->setSongDirectory(songFolder());
}

void ProgramState::updateInputSettings(int cursorTrack) {
  // A cursor off the track slots takes input with the "--" label.
  const std::string label =
      IsTrackSlot(cursorTrack) ? song->track(cursorTrack).channelLabel : std::string("--");
  // A new snapshot is swapped in whole. The input thread loads its own pointer per message, so a
  // snapshot stays alive while it is in use.
  input_.store(std::make_shared<const InputSettings>(InputSettingsFrom(settings, label)));
}

MidiInputCallback ProgramState::inputCallback() {
  return
      [this](std::span<const std::uint8_t> bytes, std::chrono::steady_clock::time_point arrival) {
        const std::shared_ptr<const InputSettings> input = input_.load();
        HandleMidiInput(bytes, output, *input, recording->isRecording(), arrival);
      };
}

void ProgramState::applySamplerRouting() {
  // A channel plays on the sampler only while the sampler holds an instrument group.
  const bool loaded = sampler->content().contentLoaded();
  for (int channel = 0; channel < kMidiChannels; ++channel)
    sampler->voices().setRouted(
        channel, loaded && (transientSamplerRouting || settings.audio.samplechannel[channel]));
}

std::filesystem::path BundledGmKit(const std::filesystem::path& dataDir) {
  const std::filesystem::path installed = dataDir / "demokit" / "demo.igr";
  std::error_code error;
  // An error while checking counts as not installed. The build path is returned without being
  // checked.
  if (std::filesystem::is_regular_file(installed, error)) return installed;
  return std::filesystem::path(DAVUVI_BUILD_DEMO_KIT_DIR) / "demo.igr";
}

}  // namespace davuvi::app
