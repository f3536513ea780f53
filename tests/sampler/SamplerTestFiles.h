/*
 * Test helpers that give each test a fresh temporary folder, write and read raw bytes or text in
 * it, and build sampler inputs. WriteSample writes a ramp .wav and WriteSine a sine .wav, each
 * beside a .fvi that NewFviFor derives from the same samples, with chosen fields then overwritten.
 * IgrImage builds .igr text. A SamplerFolder must outlive every path taken from it, because its
 * destructor deletes the folder. WriteSample and WriteSine use ASSERT_TRUE, so they need gtest
 * included first and return early from themselves on a failed write.
 */
#pragma once
// Small .wav, .fvi and .igr files written by the sampler tests into a folder of their own.

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "sampler/WavFile.h"
#include "sampler/WaveInfoFile.h"

namespace davuvi::testing {

class SamplerFolder {
 public:
  SamplerFolder() {
    // Process id plus a per-process counter, so two folders in one test or in parallel test
    // processes get different names.
    path_ = std::filesystem::temp_directory_path() /
            ("davuvi-sampler-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(path_);
  }
  // Deletes the folder with everything written into it.
  ~SamplerFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  // Shared by every SamplerFolder in the process and raised once per construction.
  static inline int counter_ = 0;
  std::filesystem::path path_;
};

inline void WriteBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  // trunc replaces any earlier content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}
inline void WriteText(const std::filesystem::path& path, const std::string& text) {
  WriteBytes(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}
inline std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // Reads the whole file; a file that cannot be opened yields an empty vector.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Samples 0, 1, 2 ... (wrapping at 16 bits), so that every byte position is recognisable.
inline std::vector<std::int16_t> Ramp(std::size_t count) {
  std::vector<std::int16_t> samples(count);
  // Values past 32767 wrap: i = 32768 gives -32768.
  for (std::size_t i = 0; i < count; ++i) samples[i] = static_cast<std::int16_t>(i);
  return samples;
}

struct SampleSetup {
  std::int32_t type = 1;  // instrument
  std::int32_t key = 60;
  // A count of int16 values, not frames: with channels 2, 1000 values make 500 frames.
  std::size_t samples = 1000;
  std::uint16_t channels = 1;
  std::int32_t loopStart = -1;
  std::int32_t loopEnd = -1;
  std::int32_t relativeVolume = 0;
};

// A .wav and its current .fvi.
inline void WriteSample(const std::filesystem::path& wavPath, const SampleSetup& setup = {}) {
  const auto samples = Ramp(setup.samples);
  ASSERT_TRUE(WriteWavFile(wavPath, setup.channels, samples).ok());
  // The .fvi is computed from the same samples, so its length identifier matches the .wav just
  // written.
  FviContents fvi = NewFviFor(samples, setup.channels);
  fvi.type = setup.type;
  fvi.key = setup.key;
  fvi.loopStart = setup.loopStart;
  fvi.loopEnd = setup.loopEnd;
  fvi.relativeVolume = setup.relativeVolume;
  ASSERT_TRUE(WriteFviFile(FviPathFor(wavPath), fvi).ok());
}

struct SineSample {
  double hz = 441.0;
  int frames = 44100;
  int type = 1;  // instrument
  int key = 60;
  bool looped = false;
};

// A mono sine of amplitude 16000 and its .fvi; looped over its whole length (a whole number of
// periods) when asked.
inline void WriteSine(const std::filesystem::path& path, const SineSample& setup) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(setup.frames));
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(
        std::lround(16000 * std::sin(2 * std::numbers::pi * setup.hz * double(i) / 44100.0)));
  ASSERT_TRUE(WriteWavFile(path, 1, samples).ok());
  FviContents fvi = NewFviFor(samples, 1);
  fvi.type = setup.type;
  fvi.key = setup.key;
  if (setup.looped) {
    // Loop points count file bytes: 44 is the size of the header WriteWavFile writes, and each
    // mono frame adds 2, so frames 4410 gives loopEnd 8864.
    fvi.loopStart = 44;
    fvi.loopEnd = 44 + 2 * setup.frames;
  }
  ASSERT_TRUE(WriteFviFile(FviPathFor(path), fvi).ok());
}

// An .igr image with the given program and drum entries (the rest empty).
inline std::string IgrImage(const std::vector<std::pair<int, std::string>>& programs,
                            const std::vector<std::pair<int, std::string>>& drums = {}) {
  // Slots 0–127 hold programs and 128–255 drum keys, so program and key must each lie in 0–127.
  std::string entries[256];
  for (const auto& [program, names] : programs) entries[program] = names;
  for (const auto& [key, names] : drums) entries[128 + key] = names;
  std::string image = "rur:igr|";
  for (const auto& entry : entries) image += entry + ";";
  // Each of the 256 slots is followed by ';', and one more ';' ends the image: {{0, "s.wav"}}
  // gives the prefix, "s.wav;", 255 lone ';' and a final ';'.
  return image + ";";
}

}  // namespace davuvi::testing
