#include "app/shell/SettingsDialog.h"

#include "app/shell/ProgramState.h"

namespace davuvi::app {

SettingsDialog::SettingsDialog(ProgramState& state, QWidget* parent)
    : QDialog(parent), state_(state) {
  setWindowTitle(QStringLiteral("Settings"));
}

}  // namespace davuvi::app
