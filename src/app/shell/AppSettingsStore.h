#pragma once
// The program's settings on disk: an INI file read and written through QSettings, at
// ~/.config/Zizivar Applications/MIDI Davuvi.conf unless told otherwise. Yes/no settings are the
// texts "j" and "n", numbers are decimal, texts are kept as they are; the recent-file list lives in
// its own section. Nothing is written until save() is called, which the program does once, at
// exit, after a complete start-up.

#include <QString>
#include <QStringList>
#include <filesystem>

#include "core/Settings.h"

namespace davuvi::app {

inline constexpr int kRecentFileCount = 4;

class AppSettingsStore {
 public:
  // The settings file of the user ($XDG_CONFIG_HOME or ~/.config).
  static QString DefaultPath();

  explicit AppSettingsStore(QString path = DefaultPath()) : path_(std::move(path)) {}

  const QString& path() const { return path_; }

  // Every setting with its default where the file has no (readable) value; dataDir makes the
  // default folders.
  Settings load(const std::filesystem::path& dataDir) const;
  // The recent files, newest first, at most kRecentFileCount.
  QStringList recentFiles() const;

  // Writes every setting and the recent files; false when the file could not be written.
  bool save(const Settings& settings, const QStringList& recentFiles) const;

 private:
  QString path_;
};

}  // namespace davuvi::app
