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
  // A default record when the .fvi is missing, not a .fvi or stale; its loop and anchor are
  // dropped when they do not lie on frames inside the data the file holds.
  FviContents fvi;
  WavHeader header;
  std::uint32_t dataLength = 0;  // RIFF chunk length - 36
  std::uint32_t heldLength = 0;  // what of it the file holds, in whole frames: what plays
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
// pre-scan's), a name found there is answered at once and a new result is stored when there is
// room; a full cache only costs the opening again.
WaveInfoResult OpenWaveInfo(std::string_view name, const std::filesystem::path& currentDirectory,
                            WaveInfoCache* cache = nullptr);

// The texts of a failed open.
std::string CantOpenWaveText(std::string_view name, const std::filesystem::path& currentDirectory);
std::string CantUseWaveText(std::string_view name);
// The text of a .wav the sampler cannot play (a problem other than None).
std::string WavProblemText(WavProblem problem, std::string_view name);

// Keeps the .fvi's values where the sampler can use them: relative volume -100..1000 percent,
// key 0..127, a tempo above 0; a loop or anchor that does not lie inside the data held (whole
// frames of dataBytes from byte 44) is dropped, and one that lies between frames is moved to the
// frame before.
void SanitizeFvi(FviContents& fvi, std::uint32_t heldLength, std::uint32_t frameBytes);

}  // namespace davuvi
