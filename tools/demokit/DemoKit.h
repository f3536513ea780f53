#pragma once
// The demo instrument kit: synthesised samples for all 128 General MIDI programs and the drum keys
// 35 to 81, their wave-info files, the instrument group that names them, and a short phrase for
// WaveOn events. The same bytes come out on every run.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace davuvi::demokit {

inline constexpr std::string_view kGroupFileName = "demo.igr";
inline constexpr std::string_view kDemoWaveFileName = "demo-wave.wav";

struct KitResult {
  bool ok = false;
  std::string error;        // what failed, when !ok
  int files = 0;            // .wav, .fvi and .igr files written
  std::uint64_t bytes = 0;  // their total size
};

struct KitFile {
  std::string name;  // without folder
  std::vector<std::uint8_t> bytes;
};

// The name of the sample set that plays a program: its samples' names begin with it and "-"
// ("piano-43.wav").
std::string_view ProgramSetName(int program);

// Every file of the kit: each .wav followed by its .fvi, the phrase, and the group last.
std::vector<KitFile> BuildDemoKit();

// Writes the kit into the folder (created when missing), replacing files of the same names.
KitResult WriteDemoKit(const std::filesystem::path& folder);

}  // namespace davuvi::demokit
