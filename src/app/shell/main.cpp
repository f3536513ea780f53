#include <QApplication>

#include "app/shell/MainWindow.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  davuvi::app::MainWindow window;
  window.show();
  return QApplication::exec();
}
