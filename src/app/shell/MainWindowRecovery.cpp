// The main window's part in restoring a song kept for recovery.

#include <QFileInfo>

#include "app/shell/MainWindow.h"
#include "app/shell/ProgramState.h"
#include "app/shell/QtPrompter.h"
#include "song/ReadSong.h"

namespace davuvi::app {

bool MainWindow::restoreSong(const QString& keptPath, const QString& originalPath) {
  if (state_.player->isPlaying()) return false;
  Song& song = *state_.song;
  const ReadResult read = ReadSong(song, keptPath.toStdString(), {}, state_.settings, prompter_);
  showNewSong();
  if (!read.ok) return false;
  // The song comes back as it was: under its own name, its changes still unsaved.
  song.filePath = originalPath.toStdString();
  song.fileName =
      originalPath.isEmpty() ? std::string() : QFileInfo(originalPath).fileName().toStdString();
  song.songModified = true;
  updateTitle();
  return true;
}

}  // namespace davuvi::app
