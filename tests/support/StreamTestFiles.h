#pragma once
// Small .wav files written by the sampler's stream tests into a folder of their own.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "sampler/WavFormat.h"

namespace davuvi::test {

// A folder of its own for one test, removed afterwards.
class StreamTempDir {
 public:
  StreamTempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "davuvi-streams-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~StreamTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  StreamTempDir(const StreamTempDir&) = delete;
  StreamTempDir& operator=(const StreamTempDir&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// Writes a 44100 Hz 16-bit .wav; samples interleaved left/right when stereo.
inline std::string WriteTestWav(const std::filesystem::path& path, int channels,
                                const std::vector<std::int16_t>& samples) {
  const auto dataLength = static_cast<std::uint32_t>(samples.size() * 2);
  const auto header =
      EncodeWavHeader(MakeWavHeader(static_cast<std::uint16_t>(channels), dataLength));
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header.data()), header.size());
  for (std::int16_t sample : samples) {
    const char bytes[2] = {static_cast<char>(sample & 0xFF),
                           static_cast<char>((sample >> 8) & 0xFF)};
    out.write(bytes, 2);
  }
  return path.string();
}

inline std::vector<std::uint8_t> ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace davuvi::test
