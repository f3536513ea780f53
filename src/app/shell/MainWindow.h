#pragma once

#include <QMainWindow>

namespace davuvi::app {

// The program's main window: menus, toolbar, the track view in the middle, the status line.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace davuvi::app
