// The main window's tools: the panic of a second Stop with its progress box, the output monitor,
// the mode reset dialog, the emergency sound stopper, the Settings dialog and the wave editor
// windows.

#include <QAction>
#include <QApplication>
#include <QLabel>

#include "app/shell/MainWindow.h"
#include "app/shell/MidiSystem.h"
#include "app/shell/ProgramState.h"
#include "app/shell/QtPrompter.h"
#include "app/shell/SettingsDialog.h"
#include "app/tools/ModeResetDialog.h"
#include "app/tools/OutputMonitorWindow.h"
#include "app/waveeditor/WaveEditorWindows.h"
#include "platform/NullAudioBackend.h"
#include "playback/DeviceResets.h"

namespace davuvi::app {

void MainWindow::panic() {
  // A small borderless box on silver, centred on the window, says what is being sent.
  QLabel box(this, Qt::Tool | Qt::FramelessWindowHint);
  box.setObjectName(QStringLiteral("panicProgress"));
  box.setFixedSize(222, 22);
  box.setAutoFillBackground(true);
  QPalette palette = box.palette();
  palette.setColor(QPalette::Window, QColor(192, 192, 192));
  palette.setColor(QPalette::WindowText, Qt::black);
  box.setPalette(palette);
  box.move(mapToGlobal(rect().center()) - QPoint(111, 11));
  Panic(state_.output, [&box](std::string_view text) {
    if (text.empty()) {
      box.hide();
      return;
    }
    box.setText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    box.show();
    box.repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  });
}

void MainWindow::createWaveWindows() {
  // A wave editor window plays through an output of its own, of the kind the Virtual Sampler
  // opened, beside the sampler's: the server mixes the two (JACK: the window's own ports on the
  // program's client; PulseAudio: a second stream). An ALSA device that takes one stream only
  // refuses the window's, which then says so. Without sampler sound the window plays through a
  // silent output, so playback runs and its cursor moves.
  WaveWindowServices services{SystemWaveFiles(),
                              state_.waveTemp,
                              state_.waveCopyBuffer,
                              state_.plugins,
                              state_.waveTransforms,
                              [this]() -> std::unique_ptr<AudioOutput> {
                                if (state_.midi != nullptr && !state_.soundOutputName.empty())
                                  if (auto made = state_.midi->makeSoundOutput(
                                          state_.soundOutputName, SoundOutputUse::WaveEditor))
                                    return made;
                                return std::make_unique<NullAudioBackend>();
                              }};
  waveWindows_ = std::make_unique<WaveEditorWindows>(std::move(services), this);
}

bool MainWindow::openWaveEditor() {
  const auto path =
      prompter_.chooseOpenPath(state_.settings.wave.Directory, QString::fromLatin1(kWaveFilter));
  if (!path) return false;
  // The folder a file was chosen in is where the next dialog opens.
  state_.settings.wave.Directory = path->parent_path().string();
  return waveWindows_->open(*path) != nullptr;
}

void MainWindow::showMonitor() {
  if (monitorWindow_ == nullptr) {
    monitorWindow_ = new OutputMonitorWindow(state_.monitor, this);
    connect(monitorWindow_, &OutputMonitorWindow::visibilityChanged, this,
            [this](bool visible) { action(Command::OutputMonitor)->setChecked(visible); });
  }
  if (monitorWindow_->isVisible()) {
    monitorWindow_->close();
    return;
  }
  monitorWindow_->show();
  monitorWindow_->raise();
}

void MainWindow::showModeReset() {
  ModeResetDialog dialog(state_.output, this);
  dialog.exec();
}

void MainWindow::emergencyStop() {
  EmergencyActions actions;
  actions.closeToolWindows = [this] {
    if (monitorWindow_ != nullptr) monitorWindow_->close();
  };
  actions.stopPlayback = [this] {
    if (!state_.player->isPlaying()) return false;
    state_.player->stopRun();
    state_.player->wait();
    return true;
  };
  actions.restartSampler = [this] {
    // With a sound output: it is closed and opened again, every voice stopped and every sample
    // loaded anew; the live sampler says so when the output does not reopen.
    if (state_.live) return state_.live->SamplerEmergencyRestart();
    EventOutput::Hold hold(state_.output);
    for (int channel = 0; channel < kMidiChannels; ++channel)
      state_.sampler->voices().stopChannelVoices(channel);
    return std::string();
  };
  actions.reopenMidiOutput = [this] { return state_.reopenMidiOutput(); };
  if (EmergencySoundStopper(state_.output, prompter_, actions) == EmergencyResult::CloseProgram)
    close();
}

void MainWindow::showSettings() {
  if (state_.player->isPlaying()) return;
  SettingsDialog dialog(state_, prompter_, this);
  if (dialog.exec() != QDialog::Accepted) return;
  applySettings();
  updateTitle();
}

}  // namespace davuvi::app
