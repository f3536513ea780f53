#include <gtest/gtest.h>

#include <QStatusBar>

#include "app/shell/MainWindow.h"

namespace davuvi::app {
namespace {

TEST(MainWindow, StartsWithReadyInTheStatusLine) {
  MainWindow window;
  window.show();
  EXPECT_EQ(window.statusBar()->currentMessage(), QStringLiteral("Ready."));
}

}  // namespace
}  // namespace davuvi::app
