#include "app/shell/MainWindow.h"

#include <QStatusBar>

namespace davuvi::app {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setWindowTitle(QStringLiteral("MIDI Davuvi"));
  statusBar()->showMessage(QStringLiteral("Ready."));
}

}  // namespace davuvi::app
