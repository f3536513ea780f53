#pragma once
// The Settings dialog: eight tabs over a copy of the running settings. OK copies them back and
// applies what takes effect at once: the MIDI devices, running status, the power-on mode, how
// MIDI input is taken, the Song's copyright and ticks per quarter note. Cancel changes nothing.

#include <QDialog>
#include <QString>

#include "core/Prompter.h"
#include "core/Settings.h"

class QListWidget;
class QPlainTextEdit;
class QSpinBox;
class QTabWidget;

namespace davuvi::app {

class ProgramState;

// The name of a key as the settings show it: "C0" for key 0 ... "E5" for key 64.
QString NoteName(int key);
// The system the program runs on, in place of a Windows version: the Qt and kernel versions.
QString SystemText();

class SettingsDialog final : public QDialog {
  Q_OBJECT

 public:
  SettingsDialog(ProgramState& state, Prompter& prompter, QWidget* parent = nullptr);

  QTabWidget* tabs() const { return tabs_; }
  void accept() override;

 private:
  QWidget* generalTab();
  QWidget* karaokeTab();
  QWidget* waveEditorTab();
  QWidget* audioTab();
  QWidget* recordTab();
  QWidget* devicesTab();
  QWidget* copyrightTab();
  QWidget* mixerTab();
  void applyDevices(int output, int input);

  ProgramState& state_;
  Prompter& prompter_;
  Settings edited_;
  QTabWidget* tabs_ = nullptr;
  QListWidget* outputs_ = nullptr;
  QListWidget* inputs_ = nullptr;
  QPlainTextEdit* copyright_ = nullptr;
  QSpinBox* ticksPerQuarter_ = nullptr;
  int outputCount_ = 0;
};

}  // namespace davuvi::app
