#pragma once
// Opening a .wav for the sampler: its wave info (the .fvi fields and the header) with the checks
// and texts the user sees when a WaveOn or a master sample cannot be used.

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "sampler/WavFormat.h"
#include "sampler/WaveInfoFile.h"

namespace davuvi {

// The .fvi fields together with the .wav header.
struct WaveInfo {
  FviContents fvi;  // a default record when the .fvi is missing, not a .fvi or stale
  WavHeader header;
  std::uint32_t dataLength = 0;  // RIFF chunk length - 36
  std::filesystem::path path;    // where the .wav was found
};

struct WaveInfoResult {
  bool ok = false;
  std::string error;  // the text shown to the user when !ok
  WaveInfo info;
};

// The wave infos of one playback's pre-scan, so that a file used by many WaveOns is opened once.
class WaveInfoCache {
 public:
  static constexpr int kEntries = 100;

  // Forgets every entry (at the start of a playback).
  void clear();
  const WaveInfo* find(std::string_view name) const;
  // Keeps the info in a free entry; does nothing when all 100 are used.
  void store(std::string_view name, const WaveInfo& info);

 private:
  struct Entry {
    std::string name;
    WaveInfo info;
    bool used = false;
  };
  std::array<Entry, kEntries> entries_;
};

// Where a WaveOn's file name is looked for: as it is when it is absolute, otherwise in the
// current directory (the folder of the MIDI file last opened or saved).
std::filesystem::path WaveOnFilePath(std::string_view name,
                                     const std::filesystem::path& currentDirectory);

// The wave info of name, a WaveOn file name or a master sample's path. With a cache (the
// pre-scan's), a name found there is answered at once and a new result is stored.
WaveInfoResult OpenWaveInfo(std::string_view name, const std::filesystem::path& currentDirectory,
                            WaveInfoCache* cache = nullptr);

// The texts of a failed open.
std::string CantOpenWaveText(std::string_view name, const std::filesystem::path& currentDirectory);
std::string CantUseWaveText(std::string_view name);

}  // namespace davuvi
