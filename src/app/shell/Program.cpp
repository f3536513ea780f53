/*
 * Runs the desktop program's start-up in a fixed order: optional splash, screen width check,
 * settings loaded into a new ProgramState, devices opened, main window shown, plugin scan, start
 * notice, recovery files with their offer of earlier copies, then the command-line file. complete_
 * is set only after all of that. finish() therefore writes the settings only for a complete
 * start-up, but it releases the recovery files in either case.
 */
#include "app/shell/Program.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QSplashScreen>
#include <QSvgRenderer>
#include <QTimer>

#include "app/shell/MainWindow.h"
#include "app/shell/ProgramState.h"
#include "app/shell/QtPrompter.h"
#include "app/shell/RecoveryFiles.h"
#include "app/shell/Resources.h"
#include "app/shell/StartUp.h"

namespace davuvi::app {
namespace {

constexpr int kNarrowestScreen = 790;

}  // namespace

QPixmap StartUpPicture() {
  RegisterResources();
  const qreal ratio = qGuiApp->devicePixelRatio();
  // The pixmap is sized in device pixels while the SVG is drawn into the 540 x 323 logical
  // rectangle. At a ratio of 2 that is 1080 x 646 pixels, shown at 540 x 323.
  QPixmap picture(QSize(540, 323) * ratio);
  picture.setDevicePixelRatio(ratio);
  // Parts the SVG leaves unpainted stay see-through.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  QSvgRenderer(QStringLiteral(":/icons/startup.svg")).render(&painter, QRectF(0, 0, 540, 323));
  return picture;
}

Program::Program(ProgramOptions options, WindowPrompter& prompter, DeviceChooser& chooser,
                 MidiSystem& midi)
    : options_(std::move(options)),
      prompter_(prompter),
      chooser_(chooser),
      midi_(midi),
      store_(options_.settingsPath) {}

Program::~Program() {
  // Recovery goes first because it refers to both the window and the state. The window goes next
  // because it refers to the state.
  recovery_.reset();
  window_.reset();
  state_.reset();
}

bool Program::start() {
  if (options_.startUpPicture) {
    splash_ = std::make_unique<QSplashScreen>(StartUpPicture());
    splash_->show();
  }
  const QScreen* screen = QGuiApplication::primaryScreen();
  // With no primary screen the width check is skipped.
  if (screen != nullptr && screen->geometry().width() < kNarrowestScreen) {
    prompter_.showMessage(kScreenTooSmall, kFatalTitle, Icon::Error);
    return false;
  }
  state_ = std::make_unique<ProgramState>(store_.load(options_.dataDir), options_.dataDir);
  state_->recentFiles = store_.recentFiles();
  std::string notice;
  // Returning here leaves complete_ false, so finish() will not overwrite the settings file.
  if (!OpenDevices(*state_, {prompter_, chooser_, midi_}, notice)) return false;

  window_ = std::make_unique<MainWindow>(*state_, prompter_);
  // Only a Qt prompter is moved onto the main window. Its Save As folder is read from the settings
  // each time it is asked.
  if (auto* qtPrompter = dynamic_cast<QtPrompter*>(&prompter_)) {
    qtPrompter->setParent(window_.get());
    qtPrompter->setStartFolder(
        [this] { return QString::fromStdString(state_->settings.midi.Directory); });
  }
  window_->show();
  // The wave editor's plugin list is gathered in the background from here on.
  state_->plugins.scan();
  if (splash_) splash_->finish(window_.get());
  if (!notice.empty()) prompter_.showNotice(notice, kStartNoticeTitle);
  // Made after the window shows, because a restored copy is opened into that window.
  recovery_ = std::make_unique<RecoveryFiles>(StateDirectory(), *state_, *window_);
  recovery_->offerOrphans(prompter_);
  if (!options_.commandLineFile.isEmpty()) {
    // A file named on the command line starts playing at once.
    if (window_->openFile(CommandLineFile(options_.commandLineFile))) window_->play();
  }
  complete_ = true;
  if (options_.quitAfterMs > 0) {
    // The timer is parented to the window, so it is dropped with it. The run is stopped and waited
    // for before the song is saved and the program quits.
    QTimer::singleShot(options_.quitAfterMs, window_.get(), [this] {
      state_->player->stopRun();
      state_->player->wait();
      if (!options_.saveAsPath.isEmpty()) window_->saveAsPath(options_.saveAsPath);
      window_->close();
      QCoreApplication::quit();
    });
  }
  return true;
}

bool Program::finish() {
  if (recovery_) recovery_->release();
  // Recovery files are released even after an early end.
  if (!complete_) return true;
  return store_.save(state_->settings, state_->recentFiles);
}

}  // namespace davuvi::app
