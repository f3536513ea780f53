#include "app/shell/StartUp.h"

#include <QDir>
#include <cstdlib>
#include <fstream>

#include "app/shell/MidiSystem.h"
#include "app/shell/ProgramState.h"
#include "playback/MidiOpenFailure.h"
#include "sampler/ReadInstrumentGroup.h"

namespace davuvi::app {
namespace {

constexpr const char* kProtocolFile = "ravuviz.txt";

// Answers nothing and shows nothing: for reading the bundled kit, whose absence is no news.
class QuietPrompter final : public Prompter {
 public:
  void showMessage(std::string_view, std::string_view, Icon) override {}
  Answer ask(std::string_view, std::string_view, Buttons, Icon) override { return Answer::Cancel; }
  std::optional<std::filesystem::path> chooseSavePath(std::string_view) override {
    return std::nullopt;
  }
};

bool CreateEmptyFile(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  return static_cast<bool>(file);
}

}  // namespace

std::filesystem::path StateDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  std::filesystem::path base;
  if (state != nullptr && std::filesystem::path(state).is_absolute()) {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    base = std::filesystem::path(home != nullptr ? home : "/tmp") / ".local" / "state";
  }
  return base / "MIDI Davuvi";
}

std::optional<std::string> OpenSamplerAudioOutput(ProgramState& state) {
  std::string reasons = state.openSoundOutput();
  if (reasons.empty()) return std::nullopt;
  return reasons;
}

bool OpenMidiOutput(ProgramState& state, const StartUpServices& services,
                    std::vector<std::string>& notices) {
  int& index = state.settings.hardware.outputDevice;
  const std::vector<std::string> names = services.midi.outputNames();
  if (names.empty() && index != kNoMidiOutputIndex) {
    // A machine without MIDI ports is common: the program plays through the Virtual Sampler. The
    // stored choice stays, so a device that appears later is offered again.
    notices.emplace_back(kNoMidiNotice);
    state.useMidiOutput(nullptr);
    return true;
  }
  if (index != kNoMidiOutputIndex && index >= static_cast<int>(names.size())) index = -1;
  while (true) {
    if (index == -1) {
      const std::optional<int> chosen = services.chooser.chooseOutput(names);
      if (!chosen) return false;
      index = *chosen;
    }
    if (index == kNoMidiOutputIndex) {
      state.useMidiOutput(nullptr);
      return true;
    }
    MidiOpenResult<MidiOutputPort> opened = services.midi.openOutput(index);
    if (opened.port) {
      state.useMidiOutput(std::move(opened.port));
      return true;
    }
    services.prompter.showMessage(MidiOutputOpenFailureText(opened.error), kMidiOutOpenTitle,
                                  Icon::Error);
    index = -1;
  }
}

bool OpenMidiInput(ProgramState& state, const StartUpServices& services) {
  int& index = state.settings.hardware.inputDevice;
  const std::vector<std::string> names = services.midi.inputNames();
  const int none = static_cast<int>(names.size());
  // Without any input device there is nothing to choose: no input, and the stored choice stays.
  if (names.empty()) return true;
  if (index > none) index = -1;
  while (true) {
    if (index == -1) {
      const std::optional<int> chosen = services.chooser.chooseInput(names);
      if (!chosen) return false;
      index = *chosen;
    }
    if (index == none) return true;
    MidiOpenResult<MidiInputPort> opened = services.midi.openInput(index, state.inputCallback());
    if (opened.port) {
      state.midiIn = std::move(opened.port);
      return true;
    }
    services.prompter.showMessage(
        MidiInputOpenFailureText(opened.error, MidiInputOpenMoment::StartUp), kMidiInOpenTitle,
        Icon::Error);
    index = -1;
  }
}

bool OpenDevices(ProgramState& state, const StartUpServices& services, std::string& notice) {
  // The protocol file is made empty at every start; nothing depends on it.
  CreateEmptyFile(StateDirectory() / kProtocolFile);
  if (!state.temporaryFolder.isValid() || !CreateEmptyFile(state.waveCopyBuffer.file())) {
    services.prompter.showMessage("Can't create the temporary files of MIDI Davuvi in " +
                                      QDir::tempPath().toStdString() + ".",
                                  kFatalTitle, Icon::Error);
    return false;
  }
  state.midi = &services.midi;
  std::vector<std::string> notices;
  if (!OpenMidiOutput(state, services, notices)) return false;
  if (!OpenMidiInput(state, services)) return false;
  if (OpenSamplerAudioOutput(state)) notices.emplace_back(kNoSoundNotice);
  RouteToSamplerOutOfTheBox(state, services.prompter);
  notice.clear();
  for (const std::string& each : notices) notice += (notice.empty() ? "" : "\n\n") + each;
  return true;
}

void RouteToSamplerOutOfTheBox(ProgramState& state, Prompter& prompter) {
  const Settings& settings = state.settings;
  bool ownChannels = false;
  for (const bool routed : settings.audio.samplechannel) ownChannels |= routed;
  if (!settings.audio.memigrfile.empty()) {
    // The user's own group, as they left it.
    std::error_code error;
    if (std::filesystem::is_regular_file(settings.audio.memigrfile, error))
      state.sampler->content().LoadInstrumentGroup(settings.audio.memigrfile, state.settings,
                                                   prompter);
  } else if (!state.midiOut && !ownChannels) {
    QuietPrompter quiet;
    if (auto group = ReadInstrumentGroup(BundledGmKit(state.dataDir), quiet)) {
      state.sampler->content().useGroup(std::make_shared<const InstrumentGroup>(std::move(*group)));
      state.transientSamplerRouting = true;
    }
  }
  state.applySamplerRouting();
  if (state.sampler->content().contentLoaded()) {
    // The update loads the samples of the channels as the sampler sees them now (programs and
    // routing); the content alone would load those of the last view taken, which is none.
    EventOutput::Hold hold(state.output);
    state.sampler->voices().UpdateSamplerContent();
  }
}

QString CommandLineFile(const QString& argument) {
  if (argument.contains(QStringLiteral(".mid")) || argument.contains(QStringLiteral(".kar")))
    return argument;
  return argument + QStringLiteral(".mid");
}

}  // namespace davuvi::app
