/*
 * Keeps the Settings and the recent-file list in an INI file at path_ through QSettings. load
 * starts from the defaults and lets each stored string replace one field, walking every field
 * through ForEachSetting. save writes each field back as text. recentFiles and save share the
 * numbered File1, File2 … keys of one section.
 */
#include "app/shell/AppSettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <string>
#include <type_traits>

#include "platform/IniSettingsStore.h"

namespace davuvi::app {
namespace {

constexpr const char* kRecentSection = "Recent File List";

// QSettings reads "section/key" as a key inside a group; the lengths are passed because a
// string_view need not end in a null.
QString KeyOf(std::string_view section, std::string_view key) {
  return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + '/' +
         QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace

QString AppSettingsStore::DefaultPath() {
  return QString::fromStdString(DefaultSettingsPath().string());
}

Settings AppSettingsStore::load(const std::filesystem::path& dataDir) const {
  Settings settings = DefaultSettings(dataDir);
  const QSettings file(path_, QSettings::IniFormat);
  ForEachSetting(
      settings, [&](std::string_view section, std::string_view key, SettingKind kind, auto& field) {
        const QVariant stored = file.value(KeyOf(section, key));
        // A key absent from the file leaves the default in place.
        if (!stored.isValid()) return;
        // A list or another stored type is no value of ours: the default stays.
        if (stored.typeId() != QMetaType::QString) return;
        const QByteArray text = stored.toString().toUtf8();
        ParseSetting(
            kind, std::string_view(text.constData(), static_cast<std::size_t>(text.size())), field);
      });
  return settings;
}

QStringList AppSettingsStore::recentFiles() const {
  const QSettings file(path_, QSettings::IniFormat);
  QStringList files;
  // Keys are numbered from 1, and empty or missing entries are skipped, so the list closes up any
  // gaps.
  for (int i = 1; i <= kRecentFileCount; ++i) {
    const QString name =
        file.value(QStringLiteral("%1/File%2").arg(kRecentSection).arg(i)).toString();
    if (!name.isEmpty()) files << name;
  }
  return files;
}

bool AppSettingsStore::save(const Settings& settings, const QStringList& recentFiles) const {
  // The folder of the file is made first, so a first save to a new path has somewhere to go.
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSettings file(path_, QSettings::IniFormat);
  ForEachSetting(settings, [&](std::string_view section, std::string_view key, SettingKind kind,
                               const auto& field) {
    const std::string text = FormatSetting(kind, field);
    file.setValue(KeyOf(section, key), QString::fromStdString(text));
  });
  // Removing the whole section first drops old entries past the new count: five stored and three
  // saved would otherwise leave File4 and File5.
  file.remove(kRecentSection);
  for (int i = 0; i < recentFiles.size() && i < kRecentFileCount; ++i)
    file.setValue(QStringLiteral("%1/File%2").arg(kRecentSection).arg(i + 1), recentFiles[i]);
  // Syncing now makes status() report the outcome of this write.
  file.sync();
  return file.status() == QSettings::NoError;
}

}  // namespace davuvi::app
