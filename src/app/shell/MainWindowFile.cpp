// The main window's File commands, drag and drop, the recent files and Help.

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>

#include "app/shell/AppSettingsStore.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ProgramState.h"
#include "app/shell/QtPrompter.h"
#include "app/tools/OutputMonitorWindow.h"
#include "app/waveeditor/WaveEditorWindows.h"
#include "song/SongFile.h"
#include "song/WriteSong.h"

namespace davuvi::app {
namespace {

// A file MIDI Davuvi opens when it is dropped on the window.
bool IsSongFile(const QString& path) {
  // The suffix is lower-cased, so "MID" and "Kar" match as well; only .mid and .kar count.
  const QString suffix = QFileInfo(path).suffix().toLower();
  return suffix == QLatin1String("mid") || suffix == QLatin1String("kar");
}

// Returns the first dropped local file with a song suffix; other URLs are skipped, and an empty
// string means there is none.
QString DroppedSong(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return {};
  for (const QUrl& url : data->urls())
    if (url.isLocalFile() && IsSongFile(url.toLocalFile())) return url.toLocalFile();
  return {};
}

}  // namespace

bool MainWindow::newSong() {
  if (state_.player->isPlaying()) return false;
  // NewSong can decline through the prompter; the undo levels are then kept along with the old
  // Song.
  if (!NewSong(*state_.song, prompter_)) return false;
  // Clearing the undo levels keeps steps taken on the old Song from being applied to the new one.
  state_.edit.undo().clear_undo();
  showNewSong();
  updateTitle();
  showStatus(QStringLiteral("Ready."));
  return true;
}

bool MainWindow::openSong() {
  if (state_.player->isPlaying()) return false;
  const auto path =
      prompter_.chooseOpenPath(state_.settings.midi.Directory, QString::fromLatin1(kOpenFilter));
  // A cancelled dialog gives no path; then nothing opens and the folder is not updated.
  if (!path) return false;
  // The folder a file was chosen in is where the next dialog opens.
  state_.settings.midi.Directory = path->parent_path().string();
  return openFile(QString::fromStdString(path->string()));
}

bool MainWindow::openFile(const QString& path) {
  if (state_.player->isPlaying()) return false;
  showStatus(QStringLiteral("Reading midi file..."));
  // The wait cursor covers only the read, so any message shown afterwards has the normal cursor.
  QApplication::setOverrideCursor(Qt::WaitCursor);
  const ReadResult read = OpenSong(*state_.song, path.toStdString(), state_.settings, prompter_);
  QApplication::restoreOverrideCursor();
  showStatus(QStringLiteral("Ready."));
  if (!read.ok) {
    // A failed read may have cleared the Song the view showed.
    showNewSong();
    return false;
  }
  state_.edit.undo().clear_undo();
  showNewSong();
  addRecentFile(QFileInfo(path).absoluteFilePath());
  updateTitle();
  // A file of one track is split by channel once it shows.
  if (read.actions.splitChannels)
    QMetaObject::invokeMethod(
        this, [this] { trigger(Command::SplitChannels); }, Qt::QueuedConnection);
  return true;
}

bool MainWindow::save() {
  if (state_.player->isPlaying()) return false;
  const bool hadName = !state_.song->fileName.empty();
  if (!SaveSong(*state_.song, prompter_)) return false;
  // The folder is updated only when the Song had no file name before, that is, when this save gave
  // it its path.
  if (!hadName)
    state_.settings.midi.Directory =
        std::filesystem::path(state_.song->filePath).parent_path().string();
  addRecentFile(QString::fromStdString(state_.song->filePath));
  updateTitle();
  return true;
}

bool MainWindow::saveAs() {
  if (state_.player->isPlaying()) return false;
  if (!SaveSongAs(*state_.song, prompter_)) return false;
  state_.settings.midi.Directory =
      std::filesystem::path(state_.song->filePath).parent_path().string();
  addRecentFile(QString::fromStdString(state_.song->filePath));
  updateTitle();
  return true;
}

bool MainWindow::saveAsPath(const QString& path) {
  if (state_.player->isPlaying()) return false;
  Song& song = *state_.song;
  // A failed write leaves the Song's name, path and changed flag as they were.
  if (!WriteSong(song, path.toStdString(), prompter_)) return false;
  // The name is the last part of the path; the recent list gets the absolute path, not the path as
  // given.
  song.fileName = QFileInfo(path).fileName().toStdString();
  song.filePath = path.toStdString();
  song.songModified = false;
  addRecentFile(QFileInfo(path).absoluteFilePath());
  updateTitle();
  return true;
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (state_.player->isPlaying()) {
    // The window closes once the run has stopped.
    state_.player->setAfterStop(AfterStopAction::Close);
    state_.player->stopRun();
    event->ignore();
    return;
  }
  // ClearSong may ask about unsaved changes; declining keeps the window open and the title is
  // refreshed.
  if (!ClearSong(*state_.song, /*quiet=*/false, prompter_)) {
    event->ignore();
    updateTitle();
    return;
  }
  // Every wave editor window closes, each asking about its changed wave info; one whose
  // operation still runs keeps the program open.
  if (!waveWindows_->closeAll()) {
    event->ignore();
    return;
  }
  if (monitorWindow_ != nullptr) monitorWindow_->close();
  event->accept();
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  // The drag is accepted only for a song file while nothing plays; otherwise the drop is refused.
  if (!DroppedSong(event->mimeData()).isEmpty() && !state_.player->isPlaying())
    event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  const QString path = DroppedSong(event->mimeData());
  // Checked again because playback can start between the drag entering and the drop.
  if (path.isEmpty() || state_.player->isPlaying()) return;
  event->acceptProposedAction();
  openFile(path);
}

void MainWindow::addRecentFile(const QString& path) {
  QStringList& files = state_.recentFiles;
  // Removing the path before prepending it keeps each path in the list once. With a count of 4,
  // adding a to [b, a, c, d] gives [a, b, c, d], and then adding e gives [e, a, b, c].
  files.removeAll(path);
  files.prepend(path);
  while (files.size() > kRecentFileCount) files.removeLast();
  updateRecentFiles();
}

void MainWindow::updateRecentFiles() {
  const QStringList& files = state_.recentFiles;
  for (int i = 0; i < recentActions_.size(); ++i) {
    QAction* recent = recentActions_[i];
    // Menu entries beyond the list's length are hidden; each shown entry keeps its full path as
    // its data.
    recent->setVisible(i < files.size());
    if (i >= files.size()) continue;
    // "&1 name": the number is the mnemonic; the whole path is the hint.
    recent->setText(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(files[i]).fileName()));
    recent->setData(files[i]);
    recent->setStatusTip(QStringLiteral("Open ") + files[i]);
  }
  // The separator is shown only while there is at least one recent file.
  recentSeparator_->setVisible(!files.isEmpty());
}

void MainWindow::showHelp() {
  const std::filesystem::path manual = state_.dataDir / "manual" / "index.html";
  // The manual under the data folder opens in the desktop's handler for local HTML files.
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(manual.string())));
}

void MainWindow::showAbout() {
  QMessageBox box(QMessageBox::Information, QStringLiteral("About MIDI Davuvi"),
                  QStringLiteral("MIDI Davuvi %1\n\nA MIDI sequencer with its own software "
                                 "sampler, the Virtual Sampler.\n\nZizivar Applications")
                      .arg(QStringLiteral(DAVUVI_VERSION)),
                  QMessageBox::Ok, this);
  // Plain text, so the version and the text are never read as markup.
  box.setTextFormat(Qt::PlainText);
  box.setIconPixmap(QIcon(QStringLiteral(":/icons/midi-davuvi.svg")).pixmap(64, 64));
  box.exec();
}

}  // namespace davuvi::app
