#pragma once
// Reads and writes the settings in the INI file that the desktop program also opens with QSettings
// (~/.config/Zizivar Applications/MIDI Davuvi.conf), and applies `--set Section/key=value`.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/Settings.h"

namespace davuvi {

// $XDG_CONFIG_HOME (when set to an absolute path) or ~/.config, then
// "Zizivar Applications/MIDI Davuvi.conf".
std::filesystem::path DefaultSettingsPath();

// The settings stored in file. A missing or unreadable file, a missing key and a value that cannot
// be read for its key all give the default (see DefaultSettings(dataDir)).
Settings LoadSettings(const std::filesystem::path& file, const std::filesystem::path& dataDir);
// The same from the text of a settings file.
Settings SettingsFromIni(std::string_view text, const std::filesystem::path& dataDir);

// The text of a settings file that holds every setting, with the entries of existing (the file's
// text so far) that are not settings of this struct kept.
std::string SettingsToIni(const Settings& settings, std::string_view existing);

// Writes every setting to file, creating its folder. Keys and sections of the file that are not
// settings of this struct (the desktop program's own entries) are kept. The file is replaced
// atomically: written to a temporary file in the same folder, flushed, then renamed over it.
// Returns false with a message in *error (when error is not null) if anything fails; the old file
// is then left as it was.
bool SaveSettings(const Settings& settings, const std::filesystem::path& file, std::string* error);

// Sets one setting from the command line's "Section/key=value" (e.g. "Karaoke/songtexttrack=3",
// "Mixer/selectedtype@0=7"). The value is the stored form: j or n for yes/no settings, 1 or 0 for
// the event filter's switches, a whole number, or any text. Returns false with a message in *error
// for a malformed argument, an unknown key or an unreadable value; settings is then unchanged.
bool ApplySettingOverride(Settings& settings, std::string_view sectionSlashKeyEqualsValue,
                          std::string* error);

// The codec for keys and values, in the form QSettings writes and reads (see the .cpp). Texts are
// UTF-8.
std::string EncodeIniKey(std::string_view key);
std::string DecodeIniKey(std::string_view text);
std::string EncodeIniValue(std::string_view value);
// Nothing when the text is not one string: a list (an unquoted comma) or a stored non-text value
// such as "@Invalid()".
std::optional<std::string> DecodeIniValue(std::string_view text);

}  // namespace davuvi
