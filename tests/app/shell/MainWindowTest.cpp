#include <gtest/gtest.h>

#include <QStatusBar>

#include "app/shell/MainWindow.h"

namespace davuvi::app {
namespace {

TEST(MainWindow, TitleRules) {
  EXPECT_EQ(WindowTitle({}, false), QStringLiteral("MIDI Davuvi " DAVUVI_VERSION));
  EXPECT_EQ(WindowTitle(QStringLiteral("a.mid"), false),
            QStringLiteral("MIDI Davuvi " DAVUVI_VERSION " [a.mid]"));
  EXPECT_EQ(WindowTitle(QStringLiteral("a.mid"), true),
            QStringLiteral("MIDI Davuvi " DAVUVI_VERSION " [a.mid] *"));
}

}  // namespace
}  // namespace davuvi::app
