// Feeds arbitrary text to the settings file reader. The settings read from any file, saved into
// that file and read again, are the same settings; saving once more changes nothing. Any text
// stored as a value reads back as itself.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/IniSettingsStore.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::filesystem::path dataDir = "/data";

  const davuvi::Settings settings = davuvi::SettingsFromIni(text, dataDir);
  const std::string saved = davuvi::SettingsToIni(settings, text);
  if (!(davuvi::SettingsFromIni(saved, dataDir) == settings)) std::abort();
  if (davuvi::SettingsToIni(settings, saved) != saved) std::abort();

  if (davuvi::DecodeIniValue(davuvi::EncodeIniValue(text)) != text) std::abort();
  return 0;
}
