#pragma once
// The Settings dialog: its eight tabs show the running settings; OK copies them back, and what
// takes effect at once (devices, output options, sampler options) is applied.

#include <QDialog>

namespace davuvi::app {

class ProgramState;

class SettingsDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit SettingsDialog(ProgramState& state, QWidget* parent = nullptr);

 private:
  ProgramState& state_;
};

}  // namespace davuvi::app
