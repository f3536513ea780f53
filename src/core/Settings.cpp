/*
 * Builds the default settings with paths taken from the data folder, and converts one setting
 * value to and from its stored text. Callers of ForEachSetting call these for each field, using
 * the kind it passes. The bool kinds differ: YesNo uses "j"/"n", Flag uses numbers.
 */
#include "core/Settings.h"

#include <charconv>
#include <system_error>

namespace davuvi {

Settings DefaultSettings(const std::filesystem::path& dataDir) {
  Settings settings;
  // The sampler's wave output folder and the wave editor's folder both start at this one folder.
  const std::string instrumentGroups = (dataDir / "igr" / "free").string();
  settings.audio.Waveoutpathname = instrumentGroups;
  settings.wave.Directory = instrumentGroups;
  settings.midi.Directory = (dataDir / "midi").string();
  return settings;
}

std::string FormatSetting(SettingKind kind, bool value) {
  // Flag bools are stored as numbers.
  if (kind == SettingKind::YesNo) return value ? "j" : "n";
  return value ? "1" : "0";
}

std::string FormatSetting(SettingKind /*kind*/, int value) {
  return std::to_string(value);
}

std::string FormatSetting(SettingKind /*kind*/, const std::string& value) {
  return value;
}

namespace {

// A whole decimal number with an optional sign, nothing before or after it.
bool ParseNumber(std::string_view text, int& value) {
  // from_chars rejects a leading '+', so it is stripped here; "+-5" is still refused, because
  // from_chars would otherwise accept "-5".
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  if (text.empty()) return false;
  int parsed = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, parsed);
  // Text out of int range or with extra characters, e.g. "12a" or " 12", is refused and value
  // stays unchanged.
  if (error != std::errc() || stop != end) return false;
  value = parsed;
  return true;
}

}  // namespace

bool ParseSetting(SettingKind kind, std::string_view text, bool& value) {
  if (kind == SettingKind::YesNo) {
    // Only exactly "j" means yes; "J", "1" or empty text all read as no.
    value = text == "j";
    return true;
  }
  int number = 0;
  if (!ParseNumber(text, number)) return false;
  // Any nonzero number means on, e.g. "2" or "-1".
  value = number != 0;
  return true;
}

bool ParseSetting(SettingKind /*kind*/, std::string_view text, int& value) {
  return ParseNumber(text, value);
}

bool ParseSetting(SettingKind /*kind*/, std::string_view text, std::string& value) {
  value = text;
  return true;
}

}  // namespace davuvi
