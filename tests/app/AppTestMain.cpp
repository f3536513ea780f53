// Runs the windows' tests inside one QApplication on the offscreen platform, so they need no
// display. The platform's options may be given in QT_QPA_PLATFORM ("offscreen:configfile=..."
// for screens of another size or pixel ratio).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QStringLiteral("offscreen")))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
